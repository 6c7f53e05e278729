// The skidline executable: parses the options and starts the engine.
#include "platform/app/runner.h"

int main(int argc, char** argv) { return platform::runMain(argc, argv); }
