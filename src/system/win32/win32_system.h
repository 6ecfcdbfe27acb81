#pragma once

#include <string>
#include <utility>
#include <vector>

#include "system/file_calls.h"
#include "system/system.h"
#include "system/win32/win32_clock.h"
#include "system/win32/win32_files.h"
#include "system/win32/win32_instance_marker.h"
#include "system/win32/win32_machine_plan.h"
#include "system/win32/win32_power.h"
#include "system/win32/win32_registry.h"

namespace veltrane {

// The system layer on Windows: the real API call for call. Paths are UTF-8 and meet the wide
// ("W") calls; the other texts go to the ANSI ("A") forms.
class Win32System final : public WithFileCalls<System, Win32Files> {
 public:
  Win32System() = default;
  // settingsFileName: the name of the store's file, by which a portable copy is known.
  explicit Win32System(std::string settingsFileName)
      : settingsFileName_(std::move(settingsFileName)) {}

  bool GetVersionExA(OsVersionInfo& info) override;
  std::string GetModuleFileNameA() override;
  std::string GetShortPathNameA(const std::string& path) override;
  std::string_view PathDelimiters() const override { return "\\"; }

  // Beside the executable for a portable copy, else in the user's roaming application data.
  std::string SettingsDirectory() override;
  // %ProgramData%\Veltrane\, the administrators' alone to write.
  std::vector<std::string> MachinePlanDirectories() override {
    return Win32MachinePlanDirectories();
  }
  TrustedFileResult OpenMachinePlan(const std::string& path) override {
    return OpenWin32MachinePlan(path);
  }

  // Looks for a top-level window; message-only windows are not seen.
  bool FindWindowA(const std::string& className, const std::string& windowName) override;
  // A named mutex of this user, taken in one step before anything else; the hidden application
  // window of this class and title is how another start finds this one's windows.
  InstanceMarkerResult TakeInstanceMarker(const std::string& className,
                                          const std::string& windowName) override {
    return marker_.TakeInstanceMarker(className, windowName);
  }

  std::uint32_t GetTickCount() override { return clock_.GetTickCount(); }
  SystemTime GetLocalTime() override { return clock_.GetLocalTime(); }
  std::string FormatLongTime(const SystemTime& t) override { return clock_.FormatLongTime(t); }

  Handle GetCurrentProcess() override { return power_.GetCurrentProcess(); }
  bool OpenProcessToken(Handle process, std::uint32_t desiredAccess, Handle& token) override {
    return power_.OpenProcessToken(process, desiredAccess, token);
  }
  bool LookupPrivilegeValueA(const char* systemName, const std::string& name, Luid& luid) override {
    return power_.LookupPrivilegeValueA(systemName, name, luid);
  }
  bool AdjustTokenPrivileges(Handle token, bool disableAllPrivileges,
                             const TokenPrivileges& newState, std::uint32_t bufferLength,
                             std::uint32_t* returnLength) override {
    return power_.AdjustTokenPrivileges(token, disableAllPrivileges, newState, bufferLength,
                                        returnLength);
  }
  bool ExitWindowsEx(std::uint32_t flags, std::uint32_t reserved) override {
    return power_.ExitWindowsEx(flags, reserved);
  }
  std::uint32_t GetLastError() override { return power_.GetLastError(); }
  // For tests: a stand-in for the real ExitWindowsEx.
  void SetExitWindowsExCall(Win32Power::ExitWindowsExCall call) {
    power_.SetExitWindowsExCall(call);
  }
  std::string FormatMessageA(std::uint32_t code) override { return power_.FormatMessageA(code); }

  long RegOpenKeyExA(RegKey root, const std::string& subKey, std::uint32_t options,
                     std::uint32_t samDesired, RegKey& result) override {
    return registry_.RegOpenKeyExA(root, subKey, options, samDesired, result);
  }
  long RegQueryValueExA(RegKey key, const std::string& valueName, std::uint32_t* type,
                        std::vector<std::uint8_t>* data) override {
    return registry_.RegQueryValueExA(key, valueName, type, data);
  }
  long RegSetValueExA(RegKey key, const std::string& valueName, std::uint32_t type,
                      const std::vector<std::uint8_t>& data) override {
    return registry_.RegSetValueExA(key, valueName, type, data);
  }
  long RegDeleteValueA(RegKey key, const std::string& valueName) override {
    return registry_.RegDeleteValueA(key, valueName);
  }
  long RegCloseKey(RegKey key) override { return registry_.RegCloseKey(key); }

 private:
  std::string settingsFileName_;
  Win32Clock clock_;
  Win32Power power_;
  Win32Registry registry_;
  Win32InstanceMarker marker_;
};

}  // namespace veltrane
