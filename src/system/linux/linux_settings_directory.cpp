#include "system/linux/linux_settings_directory.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace veltrane {
namespace {

constexpr const char* kFolderName = "veltrane/";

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

}  // namespace veltrane
