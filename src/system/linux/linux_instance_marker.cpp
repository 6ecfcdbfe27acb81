#include "system/linux/linux_instance_marker.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "system/linux/linux_files.h"
#include "system/linux/linux_settings_directory.h"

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
  return status.st_uid == geteuid();
}

bool IsOwnRegularFile(int fd) {
  struct stat status {};
  return fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && OwnedByUs(status);
}

std::string AbsoluteDirectoryFrom(const char* variable) {
  const char* value = std::getenv(variable);
  return value != nullptr && value[0] == '/' ? std::string(value) : std::string();
}

// "" where no folder fits: the run then goes on without a marker.
std::string MarkerPath(const std::string& title) {
  std::string name;
  for (const char c : title) name += FileNameCharacter(c);
  name += ".lock";
  // Only a folder that nobody else may write will do: in a shared one (the temp folder, or a
  // runtime folder opened to all) another user can put something under the marker's name
  // first and so keep every start from finding the one that runs. A runtime directory that
  // is not ours or that we cannot write (left over from another user after su, or gone) is
  // passed over, as the XDG rules ask.
  if (std::string directory = AbsoluteDirectoryFrom("XDG_RUNTIME_DIR");
      !directory.empty() && IsPrivateDirectory(directory) &&
      access(directory.c_str(), W_OK | X_OK) == 0)
    return directory + "/" + name;
  // Else the user's settings folder, made owner-only where it is missing.
  const std::string settings = LinuxSettingsDirectory(std::string());
  if (settings.empty()) return std::string();
  LinuxFiles().CreateDirectoryA(settings);
  if (!IsPrivateDirectory(settings)) return std::string();
  return settings + name;
}

}  // namespace

LinuxInstanceMarker::~LinuxInstanceMarker() {
  if (fd_ >= 0) close(fd_);
}

bool LinuxInstanceMarker::FindWindowA(const std::string&, const std::string& windowName) {
  // Our own marker excludes every other holder; only others are asked about.
  if (fd_ >= 0) return false;
  const std::string path = MarkerPath(windowName);
  if (path.empty()) return false;
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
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
  const std::string path = MarkerPath(windowName);
  if (path.empty()) return;
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
  if (fd < 0) return;
  // Another user's file under our marker's name is refused: this run goes on without a marker.
  if (!IsOwnRegularFile(fd) || flock(fd, LOCK_EX | LOCK_NB) != 0) {
    close(fd);
    return;
  }
  fd_ = fd;
}

}  // namespace veltrane
