#include <cstdint>
#include <string>

#include "engine/exit_action.h"
#include "store/alarm.h"

namespace veltrane {
namespace {

ShutdownOutcome Refusal(System& system, std::uint32_t flags) {
  std::string reason = system.FormatMessageA(system.GetLastError());
  while (!reason.empty() && (reason.back() == '.' || reason.back() == ' ')) reason.pop_back();
  if (reason.empty()) reason = "no reason given";
  return {true, std::string("The system refused to ") + ActionWords(flags) + ": " + reason + "."};
}

}  // namespace

// A refused request leaves the run going: nobody may be at the machine, and ending would
// silently cancel every later program of the week. On the 9x way the logon values written
// before a refused request stay with their restore line, which puts them back at the next start.
ShutdownOutcome TAlarm::ExecuteShutdown(EndRequest& application) {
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
    if (!system_.AdjustTokenPrivileges(token, false, request, 0, &returnLength))
      return Refusal(system_, flags);
  } else if (FCurrent.LogOff == 0 && FCurrent.AutoLogon != 0) {
    // A logon that cannot be prepared leaves the registry as it was and is not acted on: the
    // run goes on and says why, as after a refused request.
    if (std::string failure = PrepareAutoLogon(); !failure.empty()) return {true, failure};
  }
  if (!system_.ExitWindowsEx(flags, 0)) return Refusal(system_, flags);
  application.Terminate();
  return {};
}

}  // namespace veltrane
