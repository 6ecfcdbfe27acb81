#include "system/win32/win32_system.h"

#include <cstring>
#include <string>

#include "system/win32/windows_api.h"

namespace veltrane {

static_assert(sizeof(OSVERSIONINFOA) == sizeof(OsVersionInfo));

bool Win32System::GetVersionExA(OsVersionInfo& info) {
  // Another size would let Windows write past the record (the extended form is larger).
  if (info.dwOSVersionInfoSize != sizeof(OSVERSIONINFOA)) return false;
  OSVERSIONINFOA answer{};
  answer.dwOSVersionInfoSize = info.dwOSVersionInfoSize;
  if (!::GetVersionExA(&answer)) return false;
  info.dwMajorVersion = answer.dwMajorVersion;
  info.dwMinorVersion = answer.dwMinorVersion;
  info.dwBuildNumber = answer.dwBuildNumber;
  info.dwPlatformId = answer.dwPlatformId;
  std::memcpy(info.szCSDVersion.data(), answer.szCSDVersion, info.szCSDVersion.size());
  return true;
}

std::string Win32System::GetModuleFileNameA() {
  // A path may be longer than MAX_PATH; a full buffer means it was cut, so try a larger one.
  std::string path(MAX_PATH, '\0');
  for (;;) {
    const DWORD length =
        ::GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return std::string();
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    path.resize(path.size() * 2);
  }
}

std::string Win32System::GetShortPathNameA(const std::string& path) {
  const DWORD needed = ::GetShortPathNameA(path.c_str(), nullptr, 0);
  if (needed == 0) return path;
  std::string shortPath(needed, '\0');
  const DWORD length = ::GetShortPathNameA(path.c_str(), shortPath.data(), needed);
  // No short form (8.3 names switched off on the volume): the path as it is.
  if (length == 0 || length >= needed) return path;
  shortPath.resize(length);
  return shortPath;
}

bool Win32System::FindWindowA(const std::string& className, const std::string& windowName) {
  return ::FindWindowA(className.c_str(), windowName.c_str()) != nullptr;
}

}  // namespace veltrane
