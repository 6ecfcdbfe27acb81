#pragma once

#include <systemd/sd-bus.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "system/linux/bus_connection.h"
#include "widgets/notice_channel.h"

namespace veltrane::widgets {

// Notices through the desktop's notification service (org.freedesktop.Notifications on the
// session bus). One notice at a time: each replaces the last (replaces_id), so a countdown
// never stacks up notices. Nothing waits for the service: calls are sent and their answers,
// like the user's choices, come in through ProcessEvents when the loop sees the descriptor
// readable. Without a session bus or a service every notice is dropped. The user's choices
// count only when they come from the connection that owns the service's name: any client of
// the session bus may send signals under the service's path and interface.
//
// The session bus is connected in the background, like every answer through ProcessEvents: a
// bus daemon that is stopped accepts the connection and then never answers, and nothing may
// wait for it, neither the window nor the clock. A notice asked for meanwhile waits and goes
// out once the bus answers; a bus that has not answered within connectBound is given up for
// this run (said once on standard error). The shown notice is sent again to a service that
// restarts, and the end waits a bounded while for a late answer so that no notice it brings
// outlives the program.
class DesktopNotices final : public NoticeChannel {
 public:
  explicit DesktopNotices(std::uint64_t connectBoundMicroseconds = kBusConnectTimeoutMicroseconds);
  ~DesktopNotices() override;
  DesktopNotices(const DesktopNotices&) = delete;
  DesktopNotices& operator=(const DesktopNotices&) = delete;

  void Show(const Notice& notice) override;
  void Close() override;
  int EventDescriptor() override;
  void ProcessEvents() override;

  // The service's id of the shown notice, 0 until it has answered.
  std::uint32_t ShownId() const { return id_; }
  // Whether the session bus has answered: connected and greeted.
  bool Connected() const { return connected_; }

  // How long the end waits for the answer that brings the id of a notice to close.
  static constexpr std::uint64_t kAnswerAtEndMicroseconds = 5'000'000;

 private:
  static int NotifyAnswered(sd_bus_message* reply, void* self, sd_bus_error* error);
  static int ActionInvoked(sd_bus_message* signal, void* self, sd_bus_error* error);
  static int NotificationClosed(sd_bus_message* signal, void* self, sd_bus_error* error);
  static int OwnerAnswered(sd_bus_message* reply, void* self, sd_bus_error* error);
  static int OwnerChanged(sd_bus_message* signal, void* self, sd_bus_error* error);
  void Send(BusMessagePtr call, sd_bus_message_handler_t answered);
  void SendNotify(const Notice& notice);
  // Whether the bus can be used now; gives it up once the connection's bound has passed.
  bool Usable();
  // Sends what waited for the connection, once it is made.
  void NoteConnected();
  // The notice meant to be on the screen goes (again) to the service, now or after the answer
  // on its way.
  void Resend();
  void WaitForAnswerAtEnd();
  void CloseId(std::uint32_t id);
  // Listens to the choices of the connection named owner ("" for none) and of no other.
  void FollowOwner(const std::string& owner);
  bool FromOwner(sd_bus_message* signal) const;

  BusPtr bus_;
  bool connected_ = false;
  bool gaveUp_ = false;
  std::chrono::steady_clock::time_point connectDeadline_;
  std::uint64_t connectBoundMicroseconds_;
  std::optional<Notice> shown_;  // the notice meant to be on the screen, until closed or gone
  std::string sentTo_;           // the owner when the pending Notify went out
  sd_bus_slot* pendingNotify_ = nullptr;  // the Notify call still waiting for its id
  std::uint32_t id_ = 0;
  bool closeWhenAnswered_ = false;  // Close came before the id
  std::optional<Notice> waiting_;   // Show came before the id: sent once it is known
  std::string owner_;               // unique name of the service's owner; "" while unknown
  sd_bus_slot* actionMatch_ = nullptr;
  sd_bus_slot* closedMatch_ = nullptr;
};

}  // namespace veltrane::widgets
