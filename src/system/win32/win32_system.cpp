#include "system/win32/win32_system.h"

#include <cstring>
#include <string>

#include "system/win32/wide_path.h"
#include "system/win32/win32_settings_directory.h"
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
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return std::string();
    if (length < path.size()) {
      path.resize(length);
      return Utf8Path(path);
    }
    path.resize(path.size() * 2);
  }
}

std::string Win32System::GetShortPathNameA(const std::string& path) {
  // Through the wide call: paths cross the interface as UTF-8.
  const std::wstring wide = WidePath(path);
  const DWORD needed = ::GetShortPathNameW(wide.c_str(), nullptr, 0);
  if (wide.empty() || needed == 0) return path;
  std::wstring shortPath(needed, L'\0');
  const DWORD length = ::GetShortPathNameW(wide.c_str(), shortPath.data(), needed);
  // No short form (8.3 names switched off on the volume): the path as it is.
  if (length == 0 || length >= needed) return path;
  shortPath.resize(length);
  return Utf8Path(shortPath);
}

std::string Win32System::SettingsDirectory() {
  return ChooseSettingsDirectory(ExecutableDirectory(*this), RoamingAppDataDirectory(),
                                 settingsFileName_);
}

bool Win32System::FindWindowA(const std::string& className, const std::string& windowName) {
  return ::FindWindowA(className.c_str(), windowName.c_str()) != nullptr;
}

}  // namespace veltrane
