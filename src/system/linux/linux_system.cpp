#include "system/linux/linux_system.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "system/linux/linux_settings_directory.h"

namespace veltrane {

// Linux answers as an NT-family system: the shutdown right is asked of the login manager,
// and the automatic logon of the 9x family does not apply.
bool LinuxSystem::GetVersionExA(OsVersionInfo& info) {
  if (info.dwOSVersionInfoSize != sizeof(OsVersionInfo)) return false;
  utsname name{};
  if (uname(&name) != 0) return false;
  unsigned major = 0, minor = 0, build = 0;
  std::sscanf(name.release, "%u.%u.%u", &major, &minor, &build);
  info.dwMajorVersion = major;
  info.dwMinorVersion = minor;
  info.dwBuildNumber = build;
  info.dwPlatformId = kVER_PLATFORM_WIN32_NT;
  info.szCSDVersion = {};
  return true;
}

std::string LinuxSystem::GetModuleFileNameA() {
  std::string path(4096, '\0');
  const ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
  if (length <= 0) return std::string();
  path.resize(static_cast<std::size_t>(length));
  return path;
}

// Formed anew at each load and save, as the path beside the executable always was.
std::string LinuxSystem::SettingsDirectory() {
  return LinuxSettingsDirectory(ExecutableDirectory(*this));
}

std::string LinuxSystem::SettingsPlaceRefusal(const std::string& directory,
                                              const std::string& fileName) {
  return veltrane::SettingsPlaceRefusal(directory, fileName);
}

}  // namespace veltrane
