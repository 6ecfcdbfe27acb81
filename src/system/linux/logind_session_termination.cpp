#include "system/linux/logind_session_termination.h"

#include <unistd.h>

#include <cstdint>
#include <cstdlib>

#include "system/linux/logind_manager.h"

namespace veltrane {

namespace {

// Logind's own answer comes first; XDG_SESSION_ID serves where it knows no session for us.
std::optional<std::string> OwnSessionId(sd_bus* bus) {
  const BusReply reply =
      CallBusMethod(bus, LogindManagerMethod("GetSessionByPID"), BusActivation::kAllowed, "u",
                    static_cast<std::uint32_t>(getpid()));
  if (const std::optional<std::string> path = ReadStringReply(reply, 'o')) {
    std::optional<std::string> id =
        ReadStringProperty(bus, kLogindService, *path, kLogindSessionInterface, "Id");
    if (id && !id->empty()) return id;
  }
  const char* fromEnvironment = std::getenv("XDG_SESSION_ID");
  if (fromEnvironment != nullptr && *fromEnvironment != '\0') return std::string(fromEnvironment);
  return std::nullopt;
}

}  // namespace

ExitOutcome LogindSessionTermination::Attempt(const ExitRequest& request, BusConnections& buses) {
  if (request.action != ExitAction::kLogOff) return ExitOutcome::kPassedOn;
  sd_bus* bus = buses.System();
  if (bus == nullptr) {
    buses.NoteRefusal(std::string(kLogindWords) + " cannot be reached");
    return ExitOutcome::kFailed;
  }
  if (!request.forced) {
    const std::optional<bool> blocked = LogindBlocks(bus, "shutdown");
    if (!blocked) {
      buses.NoteRefusal(std::string(kLogindWords) +
                        " did not say whether another program blocks it");
      return ExitOutcome::kFailed;
    }
    if (*blocked) {
      buses.NoteRefusal(DescribeBlock(bus, "shutdown"));
      return ExitOutcome::kFailed;
    }
  }
  const std::optional<std::string> sessionId = OwnSessionId(bus);
  if (!sessionId) {
    buses.NoteRefusal(std::string(kLogindWords) + " knows no session of this program");
    return ExitOutcome::kFailed;
  }
  const BusReply reply = CallBusMethod(bus, LogindManagerMethod("TerminateSession"),
                                       BusActivation::kAllowed, "s", sessionId->c_str());
  if (reply) return ExitOutcome::kDone;
  buses.NoteRefusal(DescribeBusRefusal(reply, kLogindWords));
  return ExitOutcome::kFailed;
}

}  // namespace veltrane
