#include "widgets/linux/desktop_notices.h"

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "system/linux/session_bus_probe.h"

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

DesktopNotices::DesktopNotices(std::uint64_t connectBoundMicroseconds)
    : connectDeadline_(std::chrono::steady_clock::now() +
                       std::chrono::microseconds(connectBoundMicroseconds)),
      connectBoundMicroseconds_(connectBoundMicroseconds) {
  const std::string address = BusAddressesFromEnvironment().session;
  if (address.empty()) return;
  sd_bus* raw = nullptr;
  if (sd_bus_new(&raw) < 0) return;
  // Closed without the flush, which would wait for the greeting without a bound.
  std::unique_ptr<sd_bus, decltype(&sd_bus_close_unref)> starting(raw, &sd_bus_close_unref);
  // Started, not waited for: the greeting goes on through ProcessEvents.
  if (sd_bus_set_address(raw, address.c_str()) < 0 || sd_bus_set_bus_client(raw, 1) < 0 ||
      sd_bus_start(raw) < 0) {
    return;
  }
  // Who owns the service's name: asked once, then followed through every restart. The rule
  // is in place before the question, so no change between the two is missed. Both wait in
  // the connection's queue until the bus has answered.
  const std::string ownerRule = std::string("type='signal',sender='") + kBusService + "',path='" +
                                kBusPath + "',interface='" + kBusInterface +
                                "',member='NameOwnerChanged',arg0='" + kService + "'";
  if (sd_bus_add_match_async(raw, nullptr, ownerRule.c_str(), &DesktopNotices::OwnerChanged,
                             nullptr, this) < 0 ||
      sd_bus_call_method_async(raw, nullptr, kBusService, kBusPath, kBusInterface, "GetNameOwner",
                               &DesktopNotices::OwnerAnswered, this, "s", kService) < 0) {
    return;
  }
  bus_.reset(starting.release());
}

DesktopNotices::~DesktopNotices() {
  // The application that set these may be gone already; a choice made now is too late anyway.
  OnAbort = nullptr;
  OnClick = nullptr;
  if (bus_ && connected_ && !gaveUp_) {
    // A lasting notice (a save that failed at the end) is there to be read after the run.
    const bool lasting = (shown_ && shown_->lasting) || (waiting_ && waiting_->lasting);
    if (!lasting) Close();
    WaitForAnswerAtEnd();
  }
  ReleaseSlot(pendingNotify_);
  ReleaseSlot(actionMatch_);
  ReleaseSlot(closedMatch_);
  // A bus that never answered would hold the flush for the bus library's 90 s.
  if (bus_ && !connected_) sd_bus_close_unref(bus_.release());
}

// A notice whose id has not come yet could not be closed once the program has ended: its
// answer is awaited for a while, and the close it brings goes out before the end.
void DesktopNotices::WaitForAnswerAtEnd() {
  const auto giveUp =
      std::chrono::steady_clock::now() + std::chrono::microseconds(kAnswerAtEndMicroseconds);
  while (pendingNotify_ != nullptr) {
    const int progress = sd_bus_process(bus_.get(), nullptr);
    if (progress < 0) return;
    if (progress > 0) continue;
    const auto now = std::chrono::steady_clock::now();
    if (now >= giveUp) return;
    const auto left = std::chrono::duration_cast<std::chrono::microseconds>(giveUp - now);
    if (sd_bus_wait(bus_.get(), static_cast<std::uint64_t>(left.count())) < 0) return;
  }
}

bool DesktopNotices::Usable() {
  if (!bus_ || gaveUp_) return false;
  if (connected_ || std::chrono::steady_clock::now() < connectDeadline_) return true;
  gaveUp_ = true;
  waiting_.reset();
  shown_.reset();
  // The connection stays open, so that the descriptor the loop watches stays ours.
  std::fprintf(stderr,
               "veltrane: the session bus did not answer within %s; this run goes on without "
               "it: no desktop notices\n",
               BoundInWords(connectBoundMicroseconds_).c_str());
  return false;
}

void DesktopNotices::NoteConnected() {
  connected_ = true;
  if (!waiting_) return;
  const Notice next = std::move(*waiting_);
  waiting_.reset();
  SendNotify(next);
}

void DesktopNotices::Resend() {
  if (!shown_ || !connected_ || gaveUp_) return;
  if (pendingNotify_ != nullptr) {
    waiting_ = shown_;
    return;
  }
  SendNotify(*shown_);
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
  // A notice of the service that went away is gone with it; a service that takes the name
  // gets the notice that is meant to be on the screen. A Notify on its way is answered by the
  // new service, or fails and is sent again (NotifyAnswered).
  const bool changed = notices.owner_ != after;
  if (changed) notices.id_ = 0;
  notices.FollowOwner(after);
  if (changed && *after != '\0' && notices.pendingNotify_ == nullptr) notices.Resend();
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
  sentTo_ = owner_;
  Send(NotifyCall(bus_.get(), id_, notice), &DesktopNotices::NotifyAnswered);
}

void DesktopNotices::Show(const Notice& notice) {
  if (!Usable()) return;
  closeWhenAnswered_ = false;
  shown_ = notice;
  // Until the service has told the id of the notice on its way, a new one could not replace
  // it: it would stand beside it, and the first could never be closed.
  if (!connected_ || pendingNotify_ != nullptr) {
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
  if (!Usable()) return;
  waiting_.reset();
  shown_.reset();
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
  // Drained even once given up: a readable descriptor left unread would wake the loop forever.
  for (;;) {
    const int progress = sd_bus_process(bus_.get(), nullptr);
    // The greeting's answer comes before any other, so what waited goes out before the
    // answers to the questions queued with it are handled. A greeting after the bound is
    // too late: what waited for it would be old news.
    if (!connected_ && !gaveUp_ && sd_bus_is_ready(bus_.get()) > 0 &&
        std::chrono::steady_clock::now() < connectDeadline_) {
      NoteConnected();
    }
    if (progress <= 0) break;
  }
  if (!connected_) Usable();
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
  } else if (id == 0 && !notices.owner_.empty() && notices.owner_ != notices.sentTo_) {
    // Sent to a service that went away before it answered: its successor gets the notice.
    notices.Resend();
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
    notices.shown_.reset();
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
    // Dismissed or expired: not brought back by a restart of the service. A replacement on
    // its way is still meant to be shown.
    if (notices.pendingNotify_ == nullptr) notices.shown_.reset();
  }
  return 0;
}

}  // namespace veltrane::widgets
