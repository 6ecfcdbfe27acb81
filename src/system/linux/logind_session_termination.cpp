/*
 * Logs the user off by finding the logind session of this process and asking logind to terminate
 * it. Attempt passes on any other action, takes the system bus, gets an id from OwnSessionId and
 * sends that id with TerminateSession. Each failure before that last call leaves its reason in
 * buses through NoteRefusal and ends as kFailed.
 */
#include "system/linux/logind_session_termination.h"

#include <unistd.h>

#include <cstdint>
#include <cstdlib>

#include "system/linux/logind_manager.h"

namespace veltrane {

namespace {

// Logind's own answer comes first; XDG_SESSION_ID serves where it knows no session for us.
// lookup keeps logind's answer to the question.
std::optional<std::string> OwnSessionId(sd_bus* bus, BusReply& lookup) {
  lookup = CallBusMethod(bus, LogindManagerMethod("GetSessionByPID"), BusActivation::kAllowed,
                         BusWait::kQuestion, "u", static_cast<std::uint32_t>(getpid()));
  if (const std::optional<std::string> path = ReadStringReply(lookup, 'o')) {
    std::optional<std::string> id =
        ReadStringProperty(bus, kLogindService, *path, kLogindSessionInterface, "Id");
    // A session whose Id cannot be read, or reads as empty, falls through to the environment
    // instead of ending the search.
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
  // Kept beside the id because it matters when none was found: a lookup that got no answer or met
  // no running service is described as that, any other result as "knows no session".
  BusReply lookup;
  const std::optional<std::string> sessionId = OwnSessionId(bus, lookup);
  if (!sessionId) {
    // Not running, or not in time, says more than that it knows no session.
    const bool silent =
        !lookup &&
        (IsUnanswered(lookup) || lookup.errorName == "org.freedesktop.DBus.Error.ServiceUnknown" ||
         lookup.errorName == "org.freedesktop.DBus.Error.NameHasNoOwner");
    buses.NoteRefusal(silent ? DescribeBusRefusal(lookup, kLogindWords)
                             : std::string(kLogindWords) + " knows no session of this program");
    return ExitOutcome::kFailed;
  }
  const BusReply reply =
      CallBusMethod(bus, LogindManagerMethod("TerminateSession"), BusActivation::kAllowed,
                    BusWait::kRequest, "s", sessionId->c_str());
  return RequestOutcome(reply, buses, kLogindWords);
}

}  // namespace veltrane
