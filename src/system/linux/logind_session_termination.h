#pragma once

#include <optional>
#include <string>

#include "system/linux/exit_request.h"

namespace veltrane {

// Log-off through systemd-logind: TerminateSession of the session this process belongs to.
// Unforced it honours a "shutdown" block inhibitor, since ending the session ends every
// program in it.
class LogindSessionTermination final : public ExitStrategy {
 public:
  ExitOutcome Attempt(const ExitRequest& request, BusConnections& buses) override;
};

}  // namespace veltrane
