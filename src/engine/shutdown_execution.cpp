#include <cstdint>
#include <string>
#include <utility>

#include "engine/exit_action.h"
#include "store/alarm.h"

namespace veltrane {
namespace {

ShutdownOutcome Refusal(System& system, std::uint32_t code, std::uint32_t flags) {
  std::string reason = system.FormatMessageA(code);
  while (!reason.empty() && (reason.back() == '.' || reason.back() == ' ')) reason.pop_back();
  if (reason.empty()) reason = "no reason given";
  ShutdownOutcome refusal;
  refusal.refused = true;
  refusal.message =
      std::string("The system refused to ") + ActionWords(flags) + ": " + reason + ".";
  return refusal;
}

}  // namespace

// A refused request leaves the run going: nobody may be at the machine, and ending would
// silently cancel every later program of the week. On the 9x way the logon values written
// before a refused request stay with their restore line, which puts them back at the next start.
// The user planned the action: a save that fails is told with the outcome, and the request goes
// out all the same.
ShutdownOutcome TAlarm::ExecuteShutdown(EndRequest& application) {
  std::string saveFailure = SaveSettings();
  ShutdownOutcome outcome = RequestShutdown(application);
  outcome.saveFailure = std::move(saveFailure);
  return outcome;
}

ShutdownOutcome TAlarm::RequestShutdown(EndRequest& application) {
  // What the window showed and the countdown announced: a damaged record with two actions
  // does the one it was shown with, and its stored bytes stay as they are.
  const ShutdownProgram current = EffectiveProgram(FCurrent);
  const std::uint32_t flags = ExitFlags(current);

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
      return Refusal(system_, system_.GetLastError(), flags);
  } else if (current.LogOff == 0 && current.AutoLogon != 0) {
    // A logon that cannot be prepared leaves the registry as it was and is not acted on: the
    // run goes on and says why, as after a refused request.
    if (std::string failure = PrepareAutoLogon(); !failure.empty())
      return {true, failure, false, false, {}};
  }
  if (!system_.ExitWindowsEx(flags, 0)) {
    const std::uint32_t code = system_.GetLastError();
    if (code == kERROR_IO_PENDING) return {false, {}, true, false, {}};
    return Refusal(system_, code, flags);
  }
  application.Terminate();
  return {};
}

ShutdownOutcome TAlarm::ExitRequestAnswer(EndRequest& application) {
  if (system_.GetExitRequestResult()) {
    application.Terminate();
    return {};
  }
  const std::uint32_t code = system_.GetLastError();
  if (code == kERROR_IO_INCOMPLETE) return {false, {}, true, false, {}};
  if (code == kERROR_CONNECTION_ABORTED)
    return {false, system_.FormatMessageA(code), true, true, {}};
  return Refusal(system_, code, ExitFlags(EffectiveProgram(FCurrent)));
}

}  // namespace veltrane
