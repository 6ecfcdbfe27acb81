#include "widgets/linux/desktop_notices.h"

#include <string>
#include <string_view>
#include <utility>

namespace veltrane::widgets {
namespace {

constexpr const char* kService = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
constexpr const char* kInterface = "org.freedesktop.Notifications";
constexpr std::uint8_t kUrgencyNormal = 1;
constexpr std::uint8_t kUrgencyCritical = 2;
constexpr std::int32_t kServerDefaultTimeout = -1;
constexpr std::int32_t kNeverExpires = 0;

// Builds the Notify call: app name, replaces id, icon, summary, body, actions, hints, timeout.
BusMessagePtr NotifyCall(sd_bus* bus, std::uint32_t replacesId, const Notice& notice) {
  BusMessagePtr call =
      NewBusMethodCall(bus, {kService, kPath, kInterface, "Notify"}, BusActivation::kAllowed);
  if (!call) return nullptr;
  sd_bus_message* m = call.get();
  // "default" is the click on the notice itself.
  const bool built =
      sd_bus_message_append(m, "susss", "Veltrane", replacesId, "system-shutdown",
                            notice.title.c_str(), notice.text.c_str()) >= 0 &&
      (notice.abortAction ? sd_bus_message_append(m, "as", 4, "default", "Show", "abort", "Abort")
                          : sd_bus_message_append(m, "as", 2, "default", "Show")) >= 0 &&
      sd_bus_message_append(m, "a{sv}", 1, "urgency", "y",
                            notice.urgent ? kUrgencyCritical : kUrgencyNormal) >= 0 &&
      sd_bus_message_append(m, "i", notice.urgent ? kNeverExpires : kServerDefaultTimeout) >= 0;
  return built ? std::move(call) : nullptr;
}

constexpr const char* kBusService = "org.freedesktop.DBus";
constexpr const char* kBusPath = "/org/freedesktop/DBus";
constexpr const char* kBusInterface = "org.freedesktop.DBus";
// A service started by the bus for our first notice may take a while to answer; after this
// the answer is given up and the notice is taken as not shown.
constexpr std::uint64_t kNotifyAnswerMicroseconds = 25'000'000;

void ReleaseSlot(sd_bus_slot*& slot) {
  if (slot != nullptr) sd_bus_slot_unref(slot);
  slot = nullptr;
}

}  // namespace

DesktopNotices::DesktopNotices() {
  sd_bus* bus = nullptr;
  if (sd_bus_open_user(&bus) < 0) return;
  bus_.reset(bus);
  // Who owns the service's name: asked once, then followed through every restart. The rule
  // is in place before the question, so no change between the two is missed.
  const std::string ownerRule = std::string("type='signal',sender='") + kBusService + "',path='" +
                                kBusPath + "',interface='" + kBusInterface +
                                "',member='NameOwnerChanged',arg0='" + kService + "'";
  if (sd_bus_add_match_async(bus, nullptr, ownerRule.c_str(), &DesktopNotices::OwnerChanged,
                             nullptr, this) < 0 ||
      sd_bus_call_method_async(bus, nullptr, kBusService, kBusPath, kBusInterface, "GetNameOwner",
                               &DesktopNotices::OwnerAnswered, this, "s", kService) < 0) {
    bus_.reset();
    return;
  }
  sd_bus_flush(bus);
}

DesktopNotices::~DesktopNotices() {
  ReleaseSlot(pendingNotify_);
  ReleaseSlot(actionMatch_);
  ReleaseSlot(closedMatch_);
}

void DesktopNotices::FollowOwner(const std::string& owner) {
  if (owner == owner_ && actionMatch_ != nullptr) return;
  owner_ = owner;
  ReleaseSlot(actionMatch_);
  ReleaseSlot(closedMatch_);
  if (owner_.empty()) return;
  // The bus passes on only the owner's signals; FromOwner checks again on arrival.
  sd_bus_match_signal_async(bus_.get(), &actionMatch_, owner_.c_str(), kPath, kInterface,
                            "ActionInvoked", &DesktopNotices::ActionInvoked, nullptr, this);
  sd_bus_match_signal_async(bus_.get(), &closedMatch_, owner_.c_str(), kPath, kInterface,
                            "NotificationClosed", &DesktopNotices::NotificationClosed, nullptr,
                            this);
  sd_bus_flush(bus_.get());
}

bool DesktopNotices::FromOwner(sd_bus_message* signal) const {
  const char* sender = sd_bus_message_get_sender(signal);
  return !owner_.empty() && sender != nullptr && owner_ == sender;
}

int DesktopNotices::OwnerAnswered(sd_bus_message* reply, void* self, sd_bus_error*) {
  auto& notices = *static_cast<DesktopNotices*>(self);
  const char* owner = nullptr;
  // An error is a name nobody owns yet: the owner change that starts the service tells.
  if (sd_bus_message_is_method_error(reply, nullptr) || sd_bus_message_read(reply, "s", &owner) < 0)
    return 0;
  notices.FollowOwner(owner);
  return 0;
}

int DesktopNotices::OwnerChanged(sd_bus_message* signal, void* self, sd_bus_error*) {
  auto& notices = *static_cast<DesktopNotices*>(self);
  const char* name = nullptr;
  const char* before = nullptr;
  const char* after = nullptr;
  if (sd_bus_message_read(signal, "sss", &name, &before, &after) < 0 ||
      std::string_view(name) != kService)
    return 0;
  // A notice of the service that went away is gone with it.
  if (notices.owner_ != after) notices.id_ = 0;
  notices.FollowOwner(after);
  return 0;
}

void DesktopNotices::Send(BusMessagePtr call, sd_bus_message_handler_t answered) {
  if (!call) return;
  if (answered != nullptr) {
    ReleaseSlot(pendingNotify_);
    if (sd_bus_call_async(bus_.get(), &pendingNotify_, call.get(), answered, this,
                          kNotifyAnswerMicroseconds) < 0) {
      pendingNotify_ = nullptr;
      return;
    }
  } else if (sd_bus_call_async(bus_.get(), nullptr, call.get(), nullptr, nullptr,
                               kBusCallTimeoutMicroseconds) < 0) {
    return;
  }
  // Out now, so that the notice does not wait for the next event of the loop.
  sd_bus_flush(bus_.get());
}

void DesktopNotices::SendNotify(const Notice& notice) {
  Send(NotifyCall(bus_.get(), id_, notice), &DesktopNotices::NotifyAnswered);
}

void DesktopNotices::Show(const Notice& notice) {
  if (!bus_) return;
  closeWhenAnswered_ = false;
  // Until the service has told the id of the notice on its way, a new one could not replace
  // it: it would stand beside it, and the first could never be closed.
  if (pendingNotify_ != nullptr) {
    waiting_ = notice;
    return;
  }
  SendNotify(notice);
}

void DesktopNotices::CloseId(std::uint32_t id) {
  BusMessagePtr call = NewBusMethodCall(
      bus_.get(), {kService, kPath, kInterface, "CloseNotification"}, BusActivation::kNever);
  if (call && sd_bus_message_append(call.get(), "u", id) >= 0) Send(std::move(call), nullptr);
}

void DesktopNotices::Close() {
  if (!bus_) return;
  waiting_.reset();
  // A notice still on its way is closed by the id its answer brings.
  if (pendingNotify_ != nullptr) {
    closeWhenAnswered_ = true;
    return;
  }
  if (id_ == 0) return;
  CloseId(id_);
  id_ = 0;
}

int DesktopNotices::EventDescriptor() {
  return bus_ ? sd_bus_get_fd(bus_.get()) : -1;
}

void DesktopNotices::ProcessEvents() {
  if (!bus_) return;
  while (sd_bus_process(bus_.get(), nullptr) > 0) {
  }
}

int DesktopNotices::NotifyAnswered(sd_bus_message* reply, void* self, sd_bus_error*) {
  auto& notices = *static_cast<DesktopNotices*>(self);
  ReleaseSlot(notices.pendingNotify_);
  std::uint32_t id = 0;
  // An error (no service, or no answer in time) leaves no notice to replace or close.
  if (sd_bus_message_is_method_error(reply, nullptr) || sd_bus_message_read(reply, "u", &id) < 0)
    id = 0;
  notices.id_ = id;
  if (notices.closeWhenAnswered_) {
    notices.closeWhenAnswered_ = false;
    notices.Close();
  } else if (notices.waiting_) {
    const Notice next = std::move(*notices.waiting_);
    notices.waiting_.reset();
    notices.SendNotify(next);
  }
  return 0;
}

int DesktopNotices::ActionInvoked(sd_bus_message* signal, void* self, sd_bus_error*) {
  auto& notices = *static_cast<DesktopNotices*>(self);
  std::uint32_t id = 0;
  const char* action = nullptr;
  if (!notices.FromOwner(signal) || sd_bus_message_read(signal, "us", &id, &action) < 0 ||
      id == 0 || id != notices.id_) {
    return 0;
  }
  if (std::string_view(action) == "abort") {
    // The notice goes with its choice; the owner may show another from the handler.
    notices.CloseId(id);
    notices.id_ = 0;
    if (notices.OnAbort) notices.OnAbort();
  } else if (std::string_view(action) == "default") {
    if (notices.OnClick) notices.OnClick();
  }
  return 0;
}

int DesktopNotices::NotificationClosed(sd_bus_message* signal, void* self, sd_bus_error*) {
  auto& notices = *static_cast<DesktopNotices*>(self);
  std::uint32_t id = 0;
  std::uint32_t reason = 0;
  if (notices.FromOwner(signal) && sd_bus_message_read(signal, "uu", &id, &reason) >= 0 &&
      id != 0 && id == notices.id_) {
    notices.id_ = 0;
  }
  return 0;
}

}  // namespace veltrane::widgets
