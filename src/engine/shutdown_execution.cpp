#include <cstdint>
#include <string>

#include "store/alarm.h"
#include "system/registry.h"

namespace veltrane {
namespace {

// Every action byte that is set is or-ed in, so a damaged record with two actions asks for
// both; a record with none logs off (EWX_LOGOFF is 0).
std::uint32_t ExitFlags(const ShutdownProgram& program) {
  std::uint32_t flags = 0;
  if (program.LogOff != 0) flags |= kEWX_LOGOFF;
  if (program.PowerOff != 0) flags |= kEWX_POWEROFF;
  if (program.Reboot != 0) flags |= kEWX_REBOOT;
  if (program.ShutDown != 0) flags |= kEWX_SHUTDOWN;
  if (program.Forced != 0) flags |= kEWX_FORCE;
  return flags;
}

}  // namespace

void TAlarm::ExecuteShutdown(EndRequest& application) {
  const std::uint32_t flags = ExitFlags(FCurrent);
  SaveSettings();

  Handle token = 0;
  if (IsNTPlatform() && system_.OpenProcessToken(system_.GetCurrentProcess(),
                                                 kTOKEN_ADJUST_PRIVILEGES | kTOKEN_QUERY, token)) {
    TokenPrivileges request;
    // A failed lookup leaves the zero LUID; the adjustment then decides.
    system_.LookupPrivilegeValueA(nullptr, "SeShutdownPrivilege", request.PrivilegeLuid);
    request.PrivilegeCount = 1;
    request.Attributes = kSE_PRIVILEGE_ENABLED;
    std::uint32_t returnLength = 0;
    if (system_.AdjustTokenPrivileges(token, false, request, 0, &returnLength))
      system_.ExitWindowsEx(flags, 0);
  } else {
    // A failure is reported as the registry's errors always were, before any action.
    if (FCurrent.LogOff == 0 && FCurrent.AutoLogon != 0) {
      if (const std::string failure = PrepareAutoLogon(); !failure.empty())
        throw RegistryError(failure);
    }
    system_.ExitWindowsEx(flags, 0);
  }
  application.Terminate();
}

}  // namespace veltrane
