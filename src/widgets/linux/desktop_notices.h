#pragma once

#include <systemd/sd-bus.h>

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
class DesktopNotices final : public NoticeChannel {
 public:
  DesktopNotices();
  ~DesktopNotices() override;
  DesktopNotices(const DesktopNotices&) = delete;
  DesktopNotices& operator=(const DesktopNotices&) = delete;

  void Show(const Notice& notice) override;
  void Close() override;
  int EventDescriptor() override;
  void ProcessEvents() override;

  // The service's id of the shown notice, 0 until it has answered.
  std::uint32_t ShownId() const { return id_; }

 private:
  static int NotifyAnswered(sd_bus_message* reply, void* self, sd_bus_error* error);
  static int ActionInvoked(sd_bus_message* signal, void* self, sd_bus_error* error);
  static int NotificationClosed(sd_bus_message* signal, void* self, sd_bus_error* error);
  static int OwnerAnswered(sd_bus_message* reply, void* self, sd_bus_error* error);
  static int OwnerChanged(sd_bus_message* signal, void* self, sd_bus_error* error);
  void Send(BusMessagePtr call, sd_bus_message_handler_t answered);
  void SendNotify(const Notice& notice);
  void CloseId(std::uint32_t id);
  // Listens to the choices of the connection named owner ("" for none) and of no other.
  void FollowOwner(const std::string& owner);
  bool FromOwner(sd_bus_message* signal) const;

  BusPtr bus_;
  sd_bus_slot* pendingNotify_ = nullptr;  // the Notify call still waiting for its id
  std::uint32_t id_ = 0;
  bool closeWhenAnswered_ = false;  // Close came before the id
  std::optional<Notice> waiting_;   // Show came before the id: sent once it is known
  std::string owner_;               // unique name of the service's owner; "" while unknown
  sd_bus_slot* actionMatch_ = nullptr;
  sd_bus_slot* closedMatch_ = nullptr;
};

}  // namespace veltrane::widgets
