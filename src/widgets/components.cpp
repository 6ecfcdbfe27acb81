/*
 * Keeps the state of a timer and a tray icon, components that are not controls, and mirrors it to
 * their peers. Constructors attach the peer last, and setters store a new value before reporting
 * it, so a peer that reads back finds the current one. Ticks run the other way, into the program's
 * handler.
 */
#include "widgets/application.h"
#include "widgets/form.h"
#include "widgets/timer.h"
#include "widgets/tray_icon.h"

namespace veltrane::widgets {

Timer::Timer(Form& owner, std::string name)
    : Component(owner.App(), &owner, std::move(name), ComponentKind::Timer) {
  AttachPeer();
}

Timer::~Timer() = default;

void Timer::SetInterval(unsigned milliseconds) {
  if (interval_ == milliseconds) return;
  interval_ = milliseconds;
  Changed(Property::Interval);
}

void Timer::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  Changed(Property::Enabled);
}

void Timer::Tick() {
  // A tick that arrives while the handler is still running, say from a nested event loop, is
  // dropped, not queued.
  if (ticking_ || !OnTimer) return;
  ticking_ = true;
  // Dispatch catches every error, so the flag always comes down again.
  App().DispatchUnattended(OnTimer);
  ticking_ = false;
}

TrayIcon::TrayIcon(Form& owner, std::string name)
    : Component(owner.App(), &owner, std::move(name), ComponentKind::TrayIcon) {
  AttachPeer();
}

TrayIcon::~TrayIcon() = default;

void TrayIcon::SetActive(bool active) {
  if (active_ == active) return;
  active_ = active;
  Changed(Property::Active);
}

void TrayIcon::SetIcon(const Bitmap& icon) {
  if (icon_ == icon) return;
  icon_ = icon;
  Changed(Property::Icon);
}

void TrayIcon::SetHint(std::string hint) {
  if (hint_ == hint) return;
  hint_ = std::move(hint);
  Changed(Property::Hint);
}

}  // namespace veltrane::widgets
