/*
 * Works out where an administrator's plan may lie and opens one such plan for reading only when
 * root alone can change it. The folder list is pure string work on XDG_CONFIG_DIRS and touches no
 * disk. Opening resolves links first, judges each folder upwards to "/", then opens the resolved
 * path and judges the opened file too. The descriptor leaves wrapped in an ExclusiveFile that
 * refuses writes; a refusal carries a null file and an error code instead.
 */
#include "system/linux/linux_machine_plan.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <utility>

#include "system/linux/linux_files.h"

namespace veltrane {
namespace {

constexpr const char* kDefaultConfigDirs = "/etc/xdg";
constexpr const char* kFolderName = "veltrane/";
constexpr uid_t kRoot = 0;
constexpr mode_t kWritableByOthers = S_IWGRP | S_IWOTH;

// Owns the descriptor from construction on and closes it once, in the destructor.
class PlanFile final : public ExclusiveFile {
 public:
  explicit PlanFile(int fd) : fd_(fd) {}
  ~PlanFile() override { close(fd_); }
  std::size_t ReadFile(std::uint8_t* buffer, std::size_t count) override {
    return ReadFully(fd_, buffer, count);
  }
  // Never written: the plan is the administrator's.
  std::size_t WriteFile(const std::uint8_t*, std::size_t) override { return 0; }
  bool FlushFileBuffers() override { return false; }

 private:
  int fd_;
};

// "" when status shows a place only root can change; else why not.
std::string WhoElseCanWrite(const struct stat& status, const std::string& path) {
  if (status.st_uid != kRoot) return path + " does not belong to root";
  if ((status.st_mode & kWritableByOthers) != 0) return path + " can be written by other users";
  // The mode is not the whole answer where an access list grants more; root may write anyway.
  if (geteuid() != kRoot && faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0)
    return path + " can be written by you";
  return std::string();
}

// "/etc/xdg" gives "/etc", and "/etc" gives "/" because its only slash is at 0. "/" gives itself,
// so a walk upwards has to stop there on its own.
std::string Parent(const std::string& path) {
  const std::size_t cut = path.find_last_of('/');
  return cut == 0 || cut == std::string::npos ? std::string("/") : path.substr(0, cut);
}

}  // namespace

std::vector<std::string> MachinePlanDirectoriesFrom(const char* xdgConfigDirs,
                                                    const std::string& defaultConfigDir) {
  // Trailing slashes go first, so that "/etc/xdg/" and "/etc/xdg" give the same string and the
  // duplicate check below, a plain comparison, catches them. "/" shrinks to "" and gives
  // "/veltrane/".
  const auto planFolder = [](std::string configDir) {
    while (!configDir.empty() && configDir.back() == '/') configDir.pop_back();
    return configDir + "/" + kFolderName;
  };
  std::vector<std::string> directories{planFolder(defaultConfigDir)};
  const std::string list = xdgConfigDirs != nullptr ? xdgConfigDirs : "";
  std::size_t start = 0;
  // With "/a:/b" start runs 0, 3, 6 and the loop ends past size 5. An unset variable gives one
  // empty entry, which is skipped.
  while (start <= list.size()) {
    std::size_t end = list.find(':', start);
    if (end == std::string::npos) end = list.size();
    const std::string entry = list.substr(start, end - start);
    // Relative entries are ignored, as the XDG rules ask.
    if (!entry.empty() && entry.front() == '/') {
      std::string folder = planFolder(entry);
      if (std::find(directories.begin(), directories.end(), folder) == directories.end())
        directories.push_back(std::move(folder));
    }
    start = end + 1;
  }
  return directories;
}

std::vector<std::string> LinuxMachinePlanDirectories() {
  return MachinePlanDirectoriesFrom(std::getenv("XDG_CONFIG_DIRS"), kDefaultConfigDirs);
}

TrustedFileResult OpenLinuxMachinePlan(const std::string& path) {
  // The way as it really runs, links resolved, so that each folder judged is one the open
  // below goes through; none of them can change while root alone may write them.
  char resolved[PATH_MAX];
  if (realpath(path.c_str(), resolved) == nullptr) {
    // A plan that isn't there is reported as not found, without words; any other failure is a
    // refusal with a reason.
    const bool missing = errno == ENOENT || errno == ENOTDIR;
    return {nullptr, missing ? kERROR_FILE_NOT_FOUND : kERROR_ACCESS_DENIED,
            missing ? std::string() : "The machine plan " + path + " cannot be read"};
  }
  const std::string real = resolved;
  for (std::string folder = Parent(real);; folder = Parent(folder)) {
    struct stat status {};
    if (stat(folder.c_str(), &status) != 0)
      return {nullptr, kERROR_ACCESS_DENIED, "The machine plan " + path + " cannot be read"};
    if (std::string why = WhoElseCanWrite(status, folder); !why.empty())
      return {nullptr, kERROR_ACCESS_DENIED, "The machine plan's folder " + why};
    if (folder == "/") break;
  }
  // O_NONBLOCK keeps a FIFO under this name from holding up the open until a writer comes.
  // O_NOFOLLOW fails if the last name, already resolved, has become a link.
  const int fd = open(real.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
  if (fd < 0) {
    const bool missing = errno == ENOENT || errno == ENOTDIR;
    return {nullptr, missing ? kERROR_FILE_NOT_FOUND : kERROR_ACCESS_DENIED,
            missing ? std::string() : "The machine plan " + path + " cannot be read"};
  }
  // Wrapped before the checks, so that each refusal below closes the descriptor.
  auto file = std::make_unique<PlanFile>(fd);
  struct stat status {};
  // Type, owner and mode are read from the descriptor, so they are those of the file that will be
  // read.
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode))
    return {nullptr, kERROR_ACCESS_DENIED, "The machine plan " + path + " is not a file"};
  if (std::string why = WhoElseCanWrite(status, real); !why.empty())
    return {nullptr, kERROR_ACCESS_DENIED, "The machine plan " + why};
  return {std::move(file), kERROR_SUCCESS, std::string()};
}

}  // namespace veltrane
