#include "system/linux/linux_settings_directory.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace veltrane {
namespace {

constexpr const char* kFolderName = "veltrane/";

// Someone else could swap the plan under our feet or write one for us that fires.
constexpr mode_t kWritableByOthers = S_IWGRP | S_IWOTH;

std::string Refusal(const std::string& what, const std::string& path) {
  struct stat status {};
  // A link is followed: what counts is who owns and may write the place it leads to.
  if (stat(path.c_str(), &status) != 0) return std::string();
  if (status.st_uid != geteuid()) return what + " " + path + " belongs to another user";
  if ((status.st_mode & kWritableByOthers) != 0)
    return what + " " + path + " can be written by other users";
  return std::string();
}

bool IsAbsolute(const char* path) {
  return path != nullptr && path[0] == '/';
}

std::string WithSlash(std::string path) {
  if (path.empty() || path.back() != '/') path += '/';
  return path;
}

std::string HomeFromPasswordDatabase() {
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr)
    return std::string();
  return IsAbsolute(found->pw_dir) ? std::string(found->pw_dir) : std::string();
}

}  // namespace

std::string SettingsDirectoryFrom(const char* xdgConfigHome, const char* home) {
  if (IsAbsolute(xdgConfigHome)) return WithSlash(xdgConfigHome) + kFolderName;
  if (IsAbsolute(home)) return WithSlash(home) + ".config/" + kFolderName;
  return std::string();
}

std::string LinuxSettingsDirectory(const std::string& executableDirectory) {
  const char* xdgConfigHome = std::getenv("XDG_CONFIG_HOME");
  std::string directory = SettingsDirectoryFrom(xdgConfigHome, std::getenv("HOME"));
  if (directory.empty()) {
    const std::string home = HomeFromPasswordDatabase();
    directory = SettingsDirectoryFrom(nullptr, home.empty() ? nullptr : home.c_str());
  }
  return directory.empty() ? executableDirectory : directory;
}

std::string SettingsPlaceRefusal(const std::string& directory, const std::string& fileName) {
  std::string folder = directory;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  std::string refusal = Refusal("The settings folder", folder);
  if (refusal.empty()) refusal = Refusal("The settings file", WithSlash(folder) + fileName);
  return refusal;
}

bool IsPrivateDirectory(const std::string& directory) {
  struct stat status {};
  return stat(directory.c_str(), &status) == 0 && S_ISDIR(status.st_mode) &&
         status.st_uid == geteuid() && (status.st_mode & kWritableByOthers) == 0;
}

}  // namespace veltrane
