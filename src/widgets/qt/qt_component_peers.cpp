#include <QAction>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTimer>

#include "widgets/qt/qt_application.h"
#include "widgets/qt/qt_convert.h"
#include "widgets/qt/qt_peer.h"
#include "widgets/qt/wall_clock_timer.h"
#include "widgets/timer.h"
#include "widgets/tray_icon.h"

namespace veltrane::widgets {

namespace {

// A second or less runs on a QTimer; a longer interval is a sleep until a moment on the wall
// clock, which must not be stretched by a suspend or missed when the clock is set.
class TimerPeer final : public QtPeer {
 public:
  TimerPeer(QtApplication&, Timer& timer)
      : timer_(timer), wallClock_([this] { TickOnWallClock(); }) {
    // A coarse timer may come up to a twentieth of its interval early or late: a clock that is
    // meant to change just after the wall clock's second would change before it or too late.
    qtTimer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&qtTimer_, &QTimer::timeout, &qtTimer_, [&timer] { timer.Tick(); });
    Changed(Property::Enabled);
  }

  void Changed(Property) override {
    rearmed_ = true;
    qtTimer_.stop();
    wallClock_.Stop();
    if (!timer_.Enabled() || timer_.Interval() == 0) return;
    if (timer_.Interval() <= kLongestQtInterval) {
      qtTimer_.start(static_cast<int>(timer_.Interval()));
    } else {
      wallClock_.Start(timer_.Interval());
    }
  }

 private:
  static constexpr unsigned kLongestQtInterval = 1000;

  // The wall-clock timer fires once; it repeats unless the tick armed it anew.
  void TickOnWallClock() {
    rearmed_ = false;
    timer_.Tick();
    if (!rearmed_) Changed(Property::Interval);
  }

  Timer& timer_;
  QTimer qtTimer_;
  WallClockTimer wallClock_;
  bool rearmed_ = false;
};

class TrayIconPeer final : public QtPeer {
 public:
  TrayIconPeer(QtApplication& app, TrayIcon& icon) : app_(app), icon_(icon) {
    QObject::connect(&tray_, &QSystemTrayIcon::activated, &tray_,
                     [this](QSystemTrayIcon::ActivationReason reason) {
                       if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::Context)
                         Click();
                     });
    // A panel that finds a menu on the icon (waybar, for a StatusNotifierItem) opens it on
    // the right button instead of telling the icon, and without a menu of ours Qt names one
    // that is not there: the panel shows an empty menu and the window stays away. So the icon
    // has a menu of one entry, and its opening is the right click itself; one that Qt draws
    // here (the X tray) goes again at once, as the icon goes with the click.
    QObject::connect(&menu_, &QMenu::aboutToShow, &menu_, [this] {
      QTimer::singleShot(0, &menu_, [this] { menu_.hide(); });
      Click();
    });
    QObject::connect(menu_.addAction(QStringLiteral("&Restore")), &QAction::triggered, &menu_,
                     [this] { Click(); });
    tray_.setContextMenu(&menu_);
    Changed(Property::Icon);
    Changed(Property::Hint);
  }

  void Changed(Property what) override {
    switch (what) {
      case Property::Active:
        tray_.setVisible(icon_.Active());
        break;
      case Property::Icon:
        tray_.setIcon(ToQIcon(icon_.GetIcon()));
        break;
      case Property::Hint:
        tray_.setToolTip(HintText(icon_.Hint()));
        break;
      default:
        break;
    }
  }

 private:
  // The click hides the icon, and on an X tray that deletes the widget that is still handling
  // the press (a right press goes on to a context-menu event for it). The click runs once Qt
  // is done with the event; a second click of the same press (double click, or the menu's
  // opening with the right button) finds the icon gone.
  void Click() {
    QTimer::singleShot(0, &tray_, [this] {
      if (icon_.Active()) app_.Dispatch([this] { icon_.userClick(); });
    });
  }

  QtApplication& app_;
  TrayIcon& icon_;
  // Declared before the icon, which refers to it until its end.
  QMenu menu_;
  QSystemTrayIcon tray_;
};

}  // namespace

std::unique_ptr<Peer> MakeTimerPeer(QtApplication& app, Component& timer) {
  return std::make_unique<TimerPeer>(app, static_cast<Timer&>(timer));
}

std::unique_ptr<Peer> MakeTrayIconPeer(QtApplication& app, Component& trayIcon) {
  return std::make_unique<TrayIconPeer>(app, static_cast<TrayIcon&>(trayIcon));
}

}  // namespace veltrane::widgets
