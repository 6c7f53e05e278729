#pragma once
// The file under the persistent store: what lies at its path, reading it, and replacing it whole.
// Only a regular file is ever read, replaced or set aside; a symbolic link is followed to the file
// it names, so the link itself stays in place.
#include <sys/types.h>

#include <string>

namespace platform {

struct PrefsFileState {
  enum Kind { Missing, Regular, NotRegular, Unreachable };
  Kind kind = Missing;
  std::string target;  // the path once symbolic links are followed
  mode_t mode = 0;     // permission bits of a regular file
  uid_t owner = 0;
  gid_t group = 0;
  bool writable = false;  // a regular file that may be written over
  std::string problem;    // why an unreachable path could not be looked at
};

// Follows symbolic links from `path` (a dangling one names the file a write creates) and looks at
// what is there, without opening it.
PrefsFileState inspectPrefsFile(const std::string& path);

// Reads a regular file whole; false with `problem` when it cannot be opened or is not (or no longer)
// a regular file. Never blocks on a pipe or a device.
bool readRegularFile(const std::string& path, std::string& text, std::string& problem);

// Replaces `state.target` by `text`: a temporary file of its own in the same folder, written,
// forced to the disk and renamed over the target, with the old file's mode and owner. `beforeRename`
// (a test seam) may abandon the write as a crash would. `problem` tells why a write failed.
enum class FileWrite { Written, Failed, Abandoned };
FileWrite replaceFileAtomically(const PrefsFileState& state, const std::string& text, bool (*beforeRename)(),
                                std::string& problem);

}  // namespace platform
