#pragma once

#include "system/linux/exit_request.h"

namespace veltrane {

// Shut down, reboot and power off through systemd-logind: Reboot and PowerOff, never
// interactive. Unforced it first honours every "shutdown" block inhibitor, the user's own too.
// Forced it leaves the inhibitors to logind, in the form that logind's version passes them over
// with: the user's own are passed over, another user's only where polkit allows (by default an
// administrator only), and such a refusal names the program that blocks.
class LogindPowerRequest final : public ExitStrategy {
 public:
  ExitOutcome Attempt(const ExitRequest& request, BusConnections& buses) override;
};

}  // namespace veltrane
