#pragma once

#include "system/linux/exit_request.h"

namespace veltrane {

// Shut down, reboot and power off through systemd-logind: Halt, Reboot and PowerOff, never
// interactive. Unforced it first honours a "shutdown" block inhibitor; forced it uses the
// *WithFlags form that skips inhibitors, and the plain form where logind lacks that.
class LogindPowerRequest final : public ExitStrategy {
 public:
  ExitOutcome Attempt(const ExitRequest& request, BusConnections& buses) override;
};

}  // namespace veltrane
