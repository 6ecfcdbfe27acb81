#pragma once

#include <optional>
#include <string>

#include "system/linux/exit_request.h"

namespace veltrane {

// Log-off through systemd-logind: TerminateSession of the session this process belongs to.
// Shutdown inhibitors hold off the machine's end, not a session's: logind applies none to a log
// off, and neither does this, forced or not.
class LogindSessionTermination final : public ExitStrategy {
 public:
  ExitOutcome Attempt(const ExitRequest& request, BusConnections& buses) override;
};

}  // namespace veltrane
