#pragma once

#include <cstdint>
#include <string_view>

#include "system/linux/bus_connection.h"

namespace veltrane {

enum class ExitAction { kLogOff, kShutDown, kReboot, kPowerOff };

// What ExitWindowsEx was asked for, in terms of the session and the machine.
struct ExitRequest {
  ExitAction action = ExitAction::kLogOff;
  bool forced = false;
};

// The request that kEWX_* flags stand for; of several actions the strongest wins (reboot,
// power off, shut down, log off).
ExitRequest DecodeExitFlags(std::uint32_t flags);

// The action in words: "log off", "shut down", "reboot", "power off".
std::string_view DescribeExitAction(ExitAction action);

enum class ExitOutcome {
  kDone,        // the request was accepted
  kFailed,      // the request was refused or could not be sent
  kPassedOn,    // this way does not serve the request here; the next one may
  kAnswerLost,  // the request went out and its answer was lost: the system may still act
};

// What the answer to a request that was sent makes of it; a refusal notes why, in the words of
// service ("the login manager").
ExitOutcome RequestOutcome(const BusReply& reply, BusConnections& buses, const char* service);

// One way of ending the session or the machine.
class ExitStrategy {
 public:
  virtual ~ExitStrategy() = default;
  // Sends the request over buses, or passes it on.
  virtual ExitOutcome Attempt(const ExitRequest& request, BusConnections& buses) = 0;
};

}  // namespace veltrane
