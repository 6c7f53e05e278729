#pragma once
// Writing a file so that a crash or a full disk never leaves it half written: the text goes to a
// temporary file of its own beside the target, is forced to the disk, and replaces the target
// by a rename.
#include <string>

namespace platform {

// Writes the whole text to `file` (created or truncated) and forces it to the disk.
bool writeDurably(const std::string& file, const std::string& text);

// Replaces `path` with `text` atomically; creates the folder when it is missing. On failure the
// old file is untouched, the temporary file is removed and `error` names the file and the reason.
bool replaceFileAtomically(const std::string& path, const std::string& text, std::string& error);

}  // namespace platform
