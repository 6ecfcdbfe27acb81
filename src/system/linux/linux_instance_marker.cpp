#include "system/linux/linux_instance_marker.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "system/linux/linux_settings_directory.h"

namespace veltrane {
namespace {

constexpr mode_t kOwnerOnlyDirectory = 0700;

// Only these characters of the title reach the file name, so no title can name another
// place than the marker's own directory.
char FileNameCharacter(char c) {
  if (c >= 'A' && c <= 'Z') return static_cast<char>(c - 'A' + 'a');
  if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_') return c;
  return '-';
}

bool IsOwnRegularFile(int fd) {
  struct stat status {};
  return fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_uid == geteuid();
}

bool IsAbsolute(const char* path) {
  return path != nullptr && path[0] == '/';
}

// The home of the running user as the password database has it: HOME may name another
// user's home (root with a user's environment) or be unset (a service).
std::string HomeOfRunningUser() {
  const long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 ||
      found == nullptr || !IsAbsolute(found->pw_dir))
    return std::string();
  return found->pw_dir;
}

// A folder under home, made owner-only where missing and asked for; it must then be ours alone.
bool PrivateFolder(const std::string& path, bool make) {
  if (make && mkdir(path.c_str(), kOwnerOnlyDirectory) != 0 && errno != EEXIST) return false;
  return IsPrivateDirectory(path);
}

// "" where no folder fits: the run then goes on without a marker.
std::string MarkerPath(const std::string& title, bool make) {
  const std::string folder = InstanceLockFolder(make);
  if (folder.empty()) return std::string();
  std::string name;
  for (const char c : title) name += FileNameCharacter(c);
  return folder + "/" + name + ".lock";
}

}  // namespace

std::string InstanceLockFolderOf(const std::string& runtimeFolder, const std::string& home,
                                 bool make) {
  // Only a folder that nobody else may write will do: there another user could put something
  // under the marker's name first and so keep every start from finding the one that runs.
  if (!runtimeFolder.empty() && IsPrivateDirectory(runtimeFolder) &&
      access(runtimeFolder.c_str(), W_OK | X_OK) == 0)
    return runtimeFolder;
  if (home.empty() || home == "/") return std::string();
  // The home must be the user's own: nothing is made in another user's home. It may be
  // readable by others, as homes often are, but not writable.
  if (!IsPrivateDirectory(home)) return std::string();
  const std::string config = home + (home.back() == '/' ? "" : "/") + ".config";
  const std::string folder = config + "/veltrane";
  if (!PrivateFolder(config, make) || !PrivateFolder(folder, make)) return std::string();
  return folder;
}

std::string InstanceLockFolder(bool make) {
  if (const char* forced = std::getenv("VELTRANE_LOCK_DIR"); IsAbsolute(forced))
    return IsPrivateDirectory(forced) ? std::string(forced) : std::string();
  return InstanceLockFolderOf("/run/user/" + std::to_string(geteuid()), HomeOfRunningUser(), make);
}

LinuxInstanceMarker::~LinuxInstanceMarker() {
  if (fd_ >= 0) close(fd_);
}

bool LinuxInstanceMarker::FindWindowA(const std::string&, const std::string& windowName) {
  // Our own marker excludes every other holder; only others are asked about.
  if (fd_ >= 0) return false;
  const std::string path = MarkerPath(windowName, false);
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

bool LinuxInstanceMarker::TakeInstanceMarker(const std::string&, const std::string& windowName) {
  if (fd_ >= 0) return true;
  const std::string path = MarkerPath(windowName, true);
  if (path.empty()) return true;
  // The file is never removed, so the lock is the only thing two starts race for, and the
  // kernel gives it to exactly one of them.
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
  if (fd < 0) return true;
  if (!IsOwnRegularFile(fd)) {
    close(fd);
    return true;
  }
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const bool held = errno == EWOULDBLOCK;
    close(fd);
    return !held;
  }
  fd_ = fd;
  return true;
}

}  // namespace veltrane
