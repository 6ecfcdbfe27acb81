/*
 * Asks a desktop's session manager over the session bus to log the user off.
 * SessionManagerLogout::Attempt runs the common sequence, while its subclasses supply the method
 * to call, the arguments and whether they can force. A missing session bus or manager passes the
 * request on; a call that cannot be built fails here, and any other reply goes to RequestOutcome.
 */
#include "system/linux/session_manager_logout.h"

#include <cstdint>

namespace veltrane {

namespace {

constexpr std::uint32_t kGnomeLogoutNoConfirmation = 1;
constexpr std::uint32_t kGnomeLogoutForce = 2;

}  // namespace

ExitOutcome SessionManagerLogout::Attempt(const ExitRequest& request, BusConnections& buses) {
  if (request.action != ExitAction::kLogOff) return ExitOutcome::kPassedOn;
  if (request.forced && !CanForce()) return ExitOutcome::kPassedOn;
  sd_bus* bus = buses.Session();
  if (bus == nullptr) return ExitOutcome::kPassedOn;

  BusMessagePtr call = NewBusMethodCall(bus, logout_, BusActivation::kNever);
  // The null test comes first, so AppendArguments is given a real message.
  if (!call || !AppendArguments(call.get(), request.forced)) {
    buses.NoteRefusal("the session manager could not be asked");
    return ExitOutcome::kFailed;
  }
  const BusReply reply = SendBusMethodCall(bus, std::move(call), BusWait::kRequest);
  if (IsAbsent(reply)) return ExitOutcome::kPassedOn;
  return RequestOutcome(reply, buses, "the session manager");
}

GnomeLogout::GnomeLogout()
    : SessionManagerLogout(BusMethod{"org.gnome.SessionManager", "/org/gnome/SessionManager",
                                     "org.gnome.SessionManager", "Logout"}) {}

bool GnomeLogout::AppendArguments(sd_bus_message* call, bool forced) const {
  // The modes are alternatives, not or-ed: an unforced request sends 1, a forced one 2.
  const std::uint32_t mode = forced ? kGnomeLogoutForce : kGnomeLogoutNoConfirmation;
  return sd_bus_message_append(call, "u", mode) >= 0;
}

KdeLogout::KdeLogout()
    : SessionManagerLogout(
          BusMethod{"org.kde.Shutdown", "/Shutdown", "org.kde.Shutdown", "logout"}) {}

XfceLogout::XfceLogout()
    : SessionManagerLogout(BusMethod{"org.xfce.SessionManager", "/org/xfce/SessionManager",
                                     "org.xfce.Session.Manager", "Logout"}) {}

bool XfceLogout::AppendArguments(sd_bus_message* call, bool) const {
  // Both are int because sd_bus_message_append reads an int for each "b".
  const int showDialog = 0;
  const int allowSave = 1;
  return sd_bus_message_append(call, "bb", showDialog, allowSave) >= 0;
}

}  // namespace veltrane
