#include "platform/data/prefs_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>

namespace platform {

namespace fs = std::filesystem;

namespace {

constexpr int kMaxLinkHops = 40;  // as the kernel allows; a loop ends as "cannot be reached"

std::string errnoText() { return std::strerror(errno); }

fs::path followLinks(const fs::path& start) {
  fs::path p = start;
  for (int hop = 0; hop < kMaxLinkHops; ++hop) {
    std::error_code ec;
    if (!fs::is_symlink(fs::symlink_status(p, ec)) || ec) return p;
    fs::path next = fs::read_symlink(p, ec);
    if (ec) return p;
    p = next.is_absolute() ? next : p.parent_path() / next;
  }
  return p;
}

// A name no other write (of this or another running copy) uses at the same time.
std::string temporaryName(const fs::path& target) {
  static std::atomic<unsigned> counter{0};
  static const unsigned salt = std::random_device{}();
  return "." + target.filename().string() + "." + std::to_string(::getpid()) + "." + std::to_string(salt) + "." +
         std::to_string(counter++) + ".tmp";
}

bool writeAll(int fd, const std::string& text) {
  const char* p = text.data();
  size_t left = text.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    left -= static_cast<size_t>(n);
  }
  return true;
}

// After a rename the folder entry itself must reach the disk too, or a crash can bring back the old file.
void syncFolder(const fs::path& dir) {
  int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

PrefsFileState inspectPrefsFile(const std::string& path) {
  PrefsFileState s;
  s.target = followLinks(path).string();
  struct stat st {};
  if (::stat(s.target.c_str(), &st) != 0) {
    // Nothing there (or a parent folder still to be made): a write will create the file.
    s.kind = (errno == ENOENT || errno == ENOTDIR) ? PrefsFileState::Missing : PrefsFileState::Unreachable;
    s.problem = errnoText();
    return s;
  }
  if (!S_ISREG(st.st_mode)) {
    s.kind = PrefsFileState::NotRegular;
    return s;
  }
  s.kind = PrefsFileState::Regular;
  s.mode = st.st_mode & 07777;
  s.owner = st.st_uid;
  s.group = st.st_gid;
  // Write bits count even for the superuser, whom access() would let through.
  s.writable = (s.mode & 0222) != 0 && ::access(s.target.c_str(), W_OK) == 0;
  return s;
}

bool readRegularFile(const std::string& path, std::string& text, std::string& problem) {
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    problem = errnoText();
    return false;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {  // swapped for something else since it was looked at
    problem = "not a regular file";
    ::close(fd);
    return false;
  }
  text.clear();
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      problem = errnoText();
      ::close(fd);
      return false;
    }
    if (n == 0) break;
    text.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  return true;
}

FileWrite replaceFileAtomically(const PrefsFileState& state, const std::string& text, bool (*beforeRename)(),
                                std::string& problem) {
  const fs::path target = state.target;
  const fs::path dir = target.parent_path();
  std::error_code ec;
  if (!dir.empty()) fs::create_directories(dir, ec);
  const fs::path tmp = dir / temporaryName(target);
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) {
    problem = "cannot create '" + tmp.string() + "': " + errnoText();
    return FileWrite::Failed;
  }
  if (state.kind == PrefsFileState::Regular) {
    // Best effort: the owner can only be kept by the superuser.
    if (::geteuid() == 0 && ::fchown(fd, state.owner, state.group) != 0) {}
    ::fchmod(fd, state.mode);
  }
  bool ok = writeAll(fd, text);
  if (!ok) problem = "cannot write '" + tmp.string() + "': " + errnoText();
  if (ok && ::fsync(fd) != 0) {
    problem = "cannot flush '" + tmp.string() + "': " + errnoText();
    ok = false;
  }
  if (::close(fd) != 0 && ok) {
    problem = "cannot write '" + tmp.string() + "': " + errnoText();
    ok = false;
  }
  if (ok && beforeRename && !beforeRename()) return FileWrite::Abandoned;  // as a crash would leave it
  if (ok && ::rename(tmp.c_str(), target.c_str()) != 0) {
    problem = "cannot replace it: " + errnoText();
    ok = false;
  }
  if (!ok) {
    ::unlink(tmp.c_str());
    return FileWrite::Failed;
  }
  syncFolder(dir);
  return FileWrite::Written;
}

}  // namespace platform
