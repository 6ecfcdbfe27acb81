#include "widgets/linux/desktop_notices.h"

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

}  // namespace

DesktopNotices::DesktopNotices() {
  sd_bus* bus = nullptr;
  if (sd_bus_open_user(&bus) < 0) return;
  bus_.reset(bus);
  // The service's signals go to every client; only our notice's id is acted on.
  if (sd_bus_match_signal(bus, nullptr, nullptr, kPath, kInterface, "ActionInvoked",
                          &DesktopNotices::ActionInvoked, this) < 0 ||
      sd_bus_match_signal(bus, nullptr, nullptr, kPath, kInterface, "NotificationClosed",
                          &DesktopNotices::NotificationClosed, this) < 0) {
    bus_.reset();
  }
}

DesktopNotices::~DesktopNotices() {
  if (pendingNotify_ != nullptr) sd_bus_slot_unref(pendingNotify_);
}

void DesktopNotices::Send(BusMessagePtr call, sd_bus_message_handler_t answered) {
  if (!call) return;
  if (answered == nullptr) {
    // Nobody waits for the answer: the bus owns the call until it comes.
    if (sd_bus_call_async(bus_.get(), nullptr, call.get(), nullptr, nullptr,
                          kBusCallTimeoutMicroseconds) < 0) {
      return;
    }
  } else {
    sd_bus_slot* slot = nullptr;
    if (sd_bus_call_async(bus_.get(), &slot, call.get(), answered, this,
                          kBusCallTimeoutMicroseconds) < 0) {
      return;
    }
    if (pendingNotify_ != nullptr) sd_bus_slot_unref(pendingNotify_);
    pendingNotify_ = slot;
  }
  // Out now, so that the notice does not wait for the next event of the loop.
  sd_bus_flush(bus_.get());
}

void DesktopNotices::Show(const Notice& notice) {
  if (!bus_) return;
  closeWhenAnswered_ = false;
  Send(NotifyCall(bus_.get(), id_, notice), &DesktopNotices::NotifyAnswered);
}

void DesktopNotices::CloseId(std::uint32_t id) {
  BusMessagePtr call = NewBusMethodCall(
      bus_.get(), {kService, kPath, kInterface, "CloseNotification"}, BusActivation::kNever);
  if (call && sd_bus_message_append(call.get(), "u", id) >= 0) Send(std::move(call), nullptr);
}

void DesktopNotices::Close() {
  if (!bus_) return;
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
  sd_bus_slot_unref(notices.pendingNotify_);
  notices.pendingNotify_ = nullptr;
  std::uint32_t id = 0;
  // An error (no service) leaves no notice to replace or close.
  if (sd_bus_message_is_method_error(reply, nullptr) || sd_bus_message_read(reply, "u", &id) < 0) {
    notices.id_ = 0;
    return 0;
  }
  notices.id_ = id;
  if (notices.closeWhenAnswered_) {
    notices.closeWhenAnswered_ = false;
    notices.Close();
  }
  return 0;
}

int DesktopNotices::ActionInvoked(sd_bus_message* signal, void* self, sd_bus_error*) {
  auto& notices = *static_cast<DesktopNotices*>(self);
  std::uint32_t id = 0;
  const char* action = nullptr;
  if (sd_bus_message_read(signal, "us", &id, &action) < 0 || id == 0 || id != notices.id_) {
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
  if (sd_bus_message_read(signal, "uu", &id, &reason) >= 0 && id != 0 && id == notices.id_) {
    notices.id_ = 0;
  }
  return 0;
}

}  // namespace veltrane::widgets
