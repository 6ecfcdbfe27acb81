#include "system/linux/linux_instance_marker.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace veltrane {
namespace {

// Only these characters of the title reach the file name, so no title can name another
// place than the marker's own directory.
char FileNameCharacter(char c) {
  if (c >= 'A' && c <= 'Z') return static_cast<char>(c - 'A' + 'a');
  if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_') return c;
  return '-';
}

// A marker or its runtime directory counts only when it is this user's: in a shared temp
// folder anybody may put a file under the marker's name and hold it, which would keep every
// start from running.
bool OwnedByUs(const struct stat& status) {
  return status.st_uid == getuid();
}

bool IsOwnDirectory(const std::string& path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode) && OwnedByUs(status);
}

bool IsOwnRegularFile(int fd) {
  struct stat status {};
  return fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && OwnedByUs(status);
}

std::string AbsoluteDirectoryFrom(const char* variable) {
  const char* value = std::getenv(variable);
  return value != nullptr && value[0] == '/' ? std::string(value) : std::string();
}

std::string MarkerPath(const std::string& title) {
  std::string name;
  for (const char c : title) name += FileNameCharacter(c);
  // The runtime directory is the user's own; the shared temp dir needs the user in the name.
  // A runtime directory that is not ours or that we cannot write (left over from another
  // user after su, or gone) is passed over, as the XDG rules ask, so that a marker can always
  // be taken.
  if (std::string directory = AbsoluteDirectoryFrom("XDG_RUNTIME_DIR");
      !directory.empty() && IsOwnDirectory(directory) &&
      access(directory.c_str(), W_OK | X_OK) == 0)
    return directory + "/" + name + ".lock";
  std::string directory = AbsoluteDirectoryFrom("TMPDIR");
  if (directory.empty()) directory = "/tmp";
  return directory + "/" + name + "-" + std::to_string(getuid()) + ".lock";
}

}  // namespace

LinuxInstanceMarker::~LinuxInstanceMarker() {
  if (fd_ >= 0) close(fd_);
}

bool LinuxInstanceMarker::FindWindowA(const std::string&, const std::string& windowName) {
  // Our own marker excludes every other holder; only others are asked about.
  if (fd_ >= 0) return false;
  const int fd =
      open(MarkerPath(windowName).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return false;
  if (!IsOwnRegularFile(fd)) {
    close(fd);
    return false;
  }
  const bool held = flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  close(fd);
  return held;
}

void LinuxInstanceMarker::TakeInstanceMarker(const std::string&, const std::string& windowName) {
  if (fd_ >= 0) return;
  const int fd = open(MarkerPath(windowName).c_str(),
                      O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
  if (fd < 0) return;
  // Another user's file under our marker's name is refused: this run goes on without a marker.
  if (!IsOwnRegularFile(fd) || flock(fd, LOCK_EX | LOCK_NB) != 0) {
    close(fd);
    return;
  }
  fd_ = fd;
}

}  // namespace veltrane
