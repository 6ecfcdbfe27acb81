/*
 * Simulates the user's clicks on the tray icon and on a shown notice. Notice choices go straight
 * to recordingNotices_, while a tray click is dispatched and followed by a turn().
 */
#include "widgets/plain/plain_application.h"
#include "widgets/plain/plain_notices.h"
#include "widgets/tray_icon.h"

namespace veltrane::widgets {

bool PlainApplication::chooseNoticeAbort() {
  return recordingNotices_->chooseAbort();
}

bool PlainApplication::clickNotice() {
  return recordingNotices_->click();
}

bool PlainApplication::clickTray(TrayIcon& icon) {
  if (loopEnded_ || !icon.Active()) return false;
  Dispatch([&icon] { icon.userClick(); });
  turn();
  return true;
}

}  // namespace veltrane::widgets
