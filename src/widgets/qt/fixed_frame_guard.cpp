#include "widgets/qt/fixed_frame_guard.h"

#include <QGuiApplication>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace veltrane::widgets {

void FixedFrameGuard::Watch(QWidget& window) {
  if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) return;
  QWindow* handle = window.windowHandle();
  if (handle == nullptr || handle->findChild<FixedFrameGuard*>() != nullptr) return;
  auto* guard = new FixedFrameGuard(window);
  guard->setParent(handle);
  QObject::connect(handle, &QWindow::windowStateChanged, guard, &FixedFrameGuard::StateChanged);
}

FixedFrameGuard::FixedFrameGuard(QWidget& window) : window_(window) {}

void FixedFrameGuard::StateChanged(Qt::WindowState state) {
  const bool wrongSize = state == Qt::WindowMaximized || state == Qt::WindowFullScreen;
  const bool lostDialog = state == Qt::WindowMinimized && window_.windowModality() != Qt::NonModal;
  if (!wrongSize && !lostDialog) return;
  // The state is taken back at once, so the new surface does not ask for it again; the
  // compositor never agreed to it, so nothing goes out for this.
  if (QWindow* handle = window_.windowHandle()) handle->setWindowStates(Qt::WindowNoState);
  // The frame that asked is still handling the click: the surface goes once it is done, and
  // before the compositor's answer, which is queued behind this.
  if (remapPending_) return;
  remapPending_ = true;
  QTimer::singleShot(0, this, [this] { Remap(); });
}

void FixedFrameGuard::Remap() {
  remapPending_ = false;
  if (!window_.isVisible()) return;
  window_.hide();
  window_.show();
}

}  // namespace veltrane::widgets
