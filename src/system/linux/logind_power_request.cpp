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

// A logind that claims the flag and still does not take it: the plain call does the same there.
bool FlagsNotUnderstood(const BusReply& reply) {
  return reply.errorName == "org.freedesktop.DBus.Error.UnknownMethod" ||
         reply.errorName == "org.freedesktop.DBus.Error.InvalidArgs";
}

constexpr int kNotInteractive = 0;

BusReply AskPlain(sd_bus* bus, const char* member) {
  return CallBusMethod(bus, LogindManagerMethod(member), BusActivation::kAllowed, BusWait::kRequest,
                       "b", kNotInteractive);
}

// Before systemd 256 the plain call is the forced one: logind passes over the user's own block
// inhibitors and lets polkit's *-ignore-inhibit action decide on those of others, and it rejects
// the flag as invalid. From 256 on the flag asks for that in so many words. A logind of unknown
// version gets the plain call, which every version knows.
BusReply AskForced(sd_bus* bus, const char* member) {
  const std::optional<int> version = SystemdVersion(bus);
  if (!version || *version < kFirstSystemdWithSkipInhibitors) return AskPlain(bus, member);
  BusReply withFlags =
      CallBusMethod(bus, LogindManagerMethod(std::string(member) + "WithFlags"),
                    BusActivation::kAllowed, BusWait::kRequest, "t", kSD_LOGIND_SKIP_INHIBITORS);
  if (withFlags || !FlagsNotUnderstood(withFlags)) return withFlags;
  return AskPlain(bus, member);
}

bool BlockMayBeWhy(const BusReply& reply) {
  return IsNotAllowed(reply) || reply.errorName == "org.freedesktop.login1.BlockedByInhibitorLock";
}

}  // namespace

ExitOutcome LogindPowerRequest::Attempt(const ExitRequest& request, BusConnections& buses) {
  const char* member = LogindMember(request.action);
  if (member == nullptr) return ExitOutcome::kPassedOn;
  sd_bus* bus = buses.System();
  if (bus == nullptr) {
    buses.NoteRefusal(std::string(kLogindWords) + " cannot be reached");
    return ExitOutcome::kFailed;
  }
  if (!request.forced) {
    if (const std::optional<std::string> refusal = ShutdownBlockRefusal(bus)) {
      buses.NoteRefusal(*refusal);
      return ExitOutcome::kFailed;
    }
    return RequestOutcome(AskPlain(bus, member), buses, kLogindWords);
  }
  const BusReply reply = AskForced(bus, member);
  const ExitOutcome outcome = RequestOutcome(reply, buses, kLogindWords);
  // The user may power off; what was not allowed is passing over another user's program.
  if (outcome == ExitOutcome::kFailed && BlockMayBeWhy(reply)) {
    if (const std::optional<std::string> refusal = ForcedBlockRefusal(bus))
      buses.NoteRefusal(*refusal);
  }
  return outcome;
}

}  // namespace veltrane
