/*
 * Gathers the Linux parts behind the one System interface, mostly by handing each call to the
 * marker, clock or power member or to a free function; the file calls come in through the
 * WithFileCalls base. An exit request runs through several calls on the same power member: the
 * token and privilege calls, then ExitWindowsEx, then GetExitRequestResult until an answer is
 * there. Registry calls fail with fixed codes.
 */
#pragma once

#include "system/file_calls.h"
#include "system/linux/last_error.h"
#include "system/linux/linux_clock.h"
#include "system/linux/linux_files.h"
#include "system/linux/linux_instance_marker.h"
#include "system/linux/linux_machine_plan.h"
#include "system/linux/linux_power.h"
#include "system/system.h"

namespace veltrane {

// The system layer on Linux: files and the instance marker with kernel locks, the clocks, and
// the exit request through the login manager. The registry holds no keys here.
class LinuxSystem final : public WithFileCalls<System, LinuxFiles> {
 public:
  // The caller must set dwOSVersionInfoSize to the struct's size beforehand, or the call fails.
  // The numbers come from the kernel release: "6.1.0-13" gives 6, 1 and 0, and parts that can't be
  // parsed stay 0.
  bool GetVersionExA(OsVersionInfo& info) override;
  // Read from the /proc/self/exe link; "" when that fails.
  std::string GetModuleFileNameA() override;
  std::string_view PathDelimiters() const override { return "/"; }
  std::string SettingsDirectory() override;
  std::string SettingsPlaceRefusal(const std::string& directory,
                                   const std::string& fileName) override;
  // /etc/xdg/veltrane/, then $XDG_CONFIG_DIRS/veltrane/; root's alone to write.
  std::vector<std::string> MachinePlanDirectories() override {
    return LinuxMachinePlanDirectories();
  }
  TrustedFileResult OpenMachinePlan(const std::string& path) override {
    return OpenLinuxMachinePlan(path);
  }

  bool FindWindowA(const std::string& className, const std::string& windowName) override {
    return marker_.FindWindowA(className, windowName);
  }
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
  // False is the usual outcome even when all goes well: the code is then kERROR_IO_PENDING and the
  // answer has to be fetched below. True comes only from a dry run.
  bool ExitWindowsEx(std::uint32_t flags, std::uint32_t reserved) override {
    return power_.ExitWindowsEx(flags, reserved);
  }
  // Taking a final answer, yes or no, forgets the request, so a further call fails as if nothing
  // had been asked. A lost answer is kept and blocks later requests.
  bool GetExitRequestResult() override { return power_.GetExitRequestResult(); }
  // The power calls and the file calls leave their failures in one place, as on Windows.
  std::uint32_t GetLastError() override { return LastSystemError(); }
  // Asks the shared record, since power_'s own FormatMessageA knows only the last failure of the
  // power calls.
  std::string FormatMessageA(std::uint32_t code) override { return LastSystemErrorText(code); }

  long RegOpenKeyExA(RegKey, const std::string&, std::uint32_t, std::uint32_t,
                     RegKey& result) override {
    // Zeroed so that the caller is not left with an old key; the code reads as a key that does not
    // exist.
    result = 0;
    return kERROR_FILE_NOT_FOUND;
  }
  long RegQueryValueExA(RegKey, const std::string&, std::uint32_t*,
                        std::vector<std::uint8_t>*) override {
    // No open ever succeeds, so whatever key arrives here cannot be a valid one.
    return kERROR_INVALID_HANDLE;
  }
  long RegSetValueExA(RegKey, const std::string&, std::uint32_t,
                      const std::vector<std::uint8_t>&) override {
    return kERROR_INVALID_HANDLE;
  }
  long RegDeleteValueA(RegKey, const std::string&) override { return kERROR_INVALID_HANDLE; }
  long RegCloseKey(RegKey) override { return kERROR_INVALID_HANDLE; }

 private:
  LinuxInstanceMarker marker_;
  LinuxClock clock_;
  // Holds the request on its way, if there is one; destroying it does not stop that request's
  // thread.
  LinuxPower power_;
};

}  // namespace veltrane
