#include "platform/ui/ui_system.h"

namespace platform {

// The renderer's 2D overlay takes these once it is part of the build.
void presentDrawItems(Engine&, const std::vector<UiDrawItem>&) {}

}  // namespace platform
