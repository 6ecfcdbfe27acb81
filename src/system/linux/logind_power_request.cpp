#include "system/linux/logind_power_request.h"

#include <string>

#include "system/linux/logind_manager.h"

namespace veltrane {

namespace {

// Shutting down means powering off, as Linux's own shutdown does: a halted machine with the
// power on and a dead screen is never what a desktop user means.
const char* LogindMember(ExitAction action) {
  switch (action) {
    case ExitAction::kShutDown:
    case ExitAction::kPowerOff:
      return "PowerOff";
    case ExitAction::kReboot:
      return "Reboot";
    case ExitAction::kLogOff:
      break;
  }
  return nullptr;
}

// Older logind knows no *WithFlags call, or rejects flags it does not know.
bool FlagsNotUnderstood(const BusReply& reply) {
  return reply.errorName == "org.freedesktop.DBus.Error.UnknownMethod" ||
         reply.errorName == "org.freedesktop.DBus.Error.InvalidArgs";
}

constexpr int kNotInteractive = 0;

}  // namespace

ExitOutcome LogindPowerRequest::Attempt(const ExitRequest& request, BusConnections& buses) {
  const char* member = LogindMember(request.action);
  if (member == nullptr) return ExitOutcome::kPassedOn;
  sd_bus* bus = buses.System();
  if (bus == nullptr) {
    buses.NoteRefusal(std::string(kLogindWords) + " cannot be reached");
    return ExitOutcome::kFailed;
  }

  if (request.forced) {
    const BusReply withFlags =
        CallBusMethod(bus, LogindManagerMethod(std::string(member) + "WithFlags"),
                      BusActivation::kAllowed, BusWait::kRequest, "t", kSD_LOGIND_SKIP_INHIBITORS);
    if (withFlags) return ExitOutcome::kDone;
    if (!FlagsNotUnderstood(withFlags)) {
      buses.NoteRefusal(DescribeBusRefusal(withFlags, kLogindWords));
      return ExitOutcome::kFailed;
    }
  } else {
    if (const std::optional<std::string> refusal = ShutdownBlockRefusal(bus)) {
      buses.NoteRefusal(*refusal);
      return ExitOutcome::kFailed;
    }
  }
  const BusReply plain = CallBusMethod(bus, LogindManagerMethod(member), BusActivation::kAllowed,
                                       BusWait::kRequest, "b", kNotInteractive);
  if (plain) return ExitOutcome::kDone;
  buses.NoteRefusal(DescribeBusRefusal(plain, kLogindWords));
  return ExitOutcome::kFailed;
}

}  // namespace veltrane
