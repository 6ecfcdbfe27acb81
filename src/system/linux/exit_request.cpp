/*
 * Turns exit flags into one action with a forced mark, puts an action into words, and sorts a bus
 * answer into done, failed or lost, noting the reason for the latter two.
 */
#include "system/linux/exit_request.h"

#include "system/system.h"

namespace veltrane {

ExitRequest DecodeExitFlags(std::uint32_t flags) {
  ExitRequest request;
  request.forced = (flags & kEWX_FORCE) != 0;
  if ((flags & kEWX_REBOOT) != 0) {
    request.action = ExitAction::kReboot;
  } else if ((flags & kEWX_POWEROFF) != 0) {
    request.action = ExitAction::kPowerOff;
  } else if ((flags & kEWX_SHUTDOWN) != 0) {
    request.action = ExitAction::kShutDown;
  } else {
    // With none of the three bits set, such as flags of 0 or the force bit alone, the request is a
    // log off.
    request.action = ExitAction::kLogOff;
  }
  return request;
}

std::string_view DescribeExitAction(ExitAction action) {
  switch (action) {
    case ExitAction::kLogOff:
      return "log off";
    case ExitAction::kShutDown:
      return "shut down";
    case ExitAction::kReboot:
      return "reboot";
    case ExitAction::kPowerOff:
      return "power off";
  }
  return "log off";
}

ExitOutcome RequestOutcome(const BusReply& reply, BusConnections& buses, const char* service) {
  if (reply) return ExitOutcome::kDone;
  // Tested before the general refusal: a request that may still take effect must not come back as
  // kFailed.
  if (IsAnswerLost(reply)) {
    buses.NoteRefusal(IsUnanswered(reply) ? std::string(service) + " left without answering"
                                          : "the connection to " + std::string(service) +
                                                " was lost before it answered");
    return ExitOutcome::kAnswerLost;
  }
  buses.NoteRefusal(DescribeBusRefusal(reply, service));
  return ExitOutcome::kFailed;
}

}  // namespace veltrane
