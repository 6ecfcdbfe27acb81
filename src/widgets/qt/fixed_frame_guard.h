#pragma once

#include <QObject>

class QWidget;

namespace veltrane::widgets {

// Keeps a fixed-size top-level window out of the states its frame must not take on Wayland.
// There the frame is Qt's own drawing, and it offers maximize and minimize whatever the
// window's flags say. A maximize asks the compositor for a size the window refuses to take,
// and the compositor (weston) ends the connection for it, and the program with it; a modal
// dialog minimized where no taskbar gives it back leaves its owner blocked for good.
// Both requests reach the compositor with the next flush, before any answer, so the window
// is unmapped and mapped again at once: the compositor forgets the request with the old
// surface and shows the new one as it was.
class FixedFrameGuard final : public QObject {
 public:
  // Watches the window from now on; a second call for the same window does nothing. Only on
  // Wayland: an X window manager honours the fixed size and the flags itself.
  static void Watch(QWidget& window);

 private:
  explicit FixedFrameGuard(QWidget& window);
  void StateChanged(Qt::WindowState state);
  void Remap();

  QWidget& window_;
  bool remapPending_ = false;
};

}  // namespace veltrane::widgets
