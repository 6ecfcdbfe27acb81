#include "system/linux/linux_instance_marker.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "system/linux/linux_settings_directory.h"

namespace veltrane {
namespace {

constexpr mode_t kOwnerOnlyDirectory = 0700;
constexpr mode_t kWritableByOthers = S_IWGRP | S_IWOTH;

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

bool Exists(const std::string& path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0;
}

std::string WithoutTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

std::string Lowered(std::string text) {
  if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z') text[0] = static_cast<char>(text[0] + 32);
  return text;
}

InstanceLockFolderResult Refused(const std::string& why) {
  return {std::string(), why};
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

// Why folder is not one that this user alone may write; "" when it is. A link is followed.
std::string OwnFolderRefusal(const std::string& folder, const std::string& what) {
  struct stat status {};
  if (stat(folder.c_str(), &status) != 0)
    return errno == ENOENT
               ? what + " " + folder + " does not exist"
               : what + " " + folder + " cannot be looked at (" + std::strerror(errno) + ")";
  if (!S_ISDIR(status.st_mode)) return what + " " + folder + " is not a folder";
  if (status.st_uid != geteuid()) return what + " " + folder + " belongs to another user";
  if ((status.st_mode & kWritableByOthers) != 0)
    return what + " " + folder + " can be written by other users";
  return std::string();
}

// Whoever may rename an entry on the way could put a folder of their own in place of ours, and
// a lock of theirs in it would keep every start of ours from finding the one that runs.
std::string WayRefusal(const std::string& folder) {
  return Lowered(FolderChainRefusal(folder));
}

std::string LockFileName(const std::string& title) {
  std::string name;
  for (const char c : title) name += FileNameCharacter(c);
  return name + ".lock";
}

InstanceMarkerResult NoSafePlace(const std::string& why) {
  return {InstanceMarkerState::NoSafePlace,
          "There is no safe place for the lock that keeps Veltrane to one instance per user: " +
              why + ". Veltrane does not start without it, so that no plan can fire twice."};
}

}  // namespace

InstanceLockFolderResult InstanceLockFolderOf(const std::string& home, bool make) {
  if (home.empty()) return Refused("the password database names no home folder for you");
  const std::string base = WithoutTrailingSlashes(home);
  // Nothing is made in another user's home (root with a user's HOME never gets here: the home
  // is root's own). The home may be readable by others, as homes often are, but not writable.
  if (std::string why = OwnFolderRefusal(base, "your home folder"); !why.empty())
    return Refused(why);
  if (std::string why = WayRefusal(base); !why.empty()) return Refused(why);
  const std::string config = (base == "/" ? std::string() : base) + "/.config";
  const std::string folder = config + "/veltrane";
  for (const std::string& step : {config, folder}) {
    if (!make && !Exists(step)) return {folder, std::string()};
    if (make && mkdir(step.c_str(), kOwnerOnlyDirectory) != 0 && errno != EEXIST)
      return Refused("the folder " + step + " cannot be made (" + std::strerror(errno) + ")");
    if (std::string why = OwnFolderRefusal(step, "the folder"); !why.empty()) return Refused(why);
  }
  if (std::string why = WayRefusal(folder); !why.empty()) return Refused(why);
  return {folder, std::string()};
}

InstanceLockFolderResult InstanceLockFolder(bool make) {
  if (const char* forced = std::getenv("VELTRANE_LOCK_DIR"); forced != nullptr && *forced) {
    const std::string folder = WithoutTrailingSlashes(forced);
    if (!IsAbsolute(forced))
      return Refused("VELTRANE_LOCK_DIR names " + folder + ", which is not an absolute path");
    if (std::string why = OwnFolderRefusal(folder, "the folder"); !why.empty())
      return Refused("VELTRANE_LOCK_DIR names a place of no use: " + why);
    if (std::string why = WayRefusal(folder); !why.empty())
      return Refused("VELTRANE_LOCK_DIR names a place of no use: " + why);
    return {folder, std::string()};
  }
  return InstanceLockFolderOf(HomeOfRunningUser(), make);
}

LinuxInstanceMarker::~LinuxInstanceMarker() {
  if (fd_ >= 0) close(fd_);
}

bool LinuxInstanceMarker::FindWindowA(const std::string&, const std::string& windowName) {
  // Our own marker excludes every other holder; only others are asked about.
  if (fd_ >= 0) return false;
  const InstanceLockFolderResult place = InstanceLockFolder(false);
  if (place.folder.empty()) return false;
  const std::string path = place.folder + "/" + LockFileName(windowName);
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

InstanceMarkerResult LinuxInstanceMarker::TakeInstanceMarker(const std::string&,
                                                             const std::string& windowName) {
  if (fd_ >= 0) return {};
  const InstanceLockFolderResult place = InstanceLockFolder(true);
  if (!place.refusal.empty()) return NoSafePlace(place.refusal);
  const std::string path = place.folder + "/" + LockFileName(windowName);
  // The file is never removed, so the lock is the only thing two starts race for, and the
  // kernel gives it to exactly one of them. Read access is enough for the lock, and lets a
  // lock file made earlier serve in a home mounted read-only.
  const int fd = open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
  if (fd < 0)
    return NoSafePlace("the lock file " + path + " cannot be opened (" + std::strerror(errno) +
                       ")");
  if (!IsOwnRegularFile(fd)) {
    close(fd);
    return NoSafePlace(path + " is not a file of yours");
  }
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    close(fd);
    if (error == EWOULDBLOCK) return {InstanceMarkerState::HeldByAnother, std::string()};
    // A file system without locks (an NFS mount without its lock service, say) cannot tell two
    // starts apart.
    return NoSafePlace("the lock file " + path + " cannot be locked (" + std::strerror(error) +
                       ")");
  }
  fd_ = fd;
  return {};
}

}  // namespace veltrane
