#pragma once

#include <QString>
#include <QWidget>

namespace veltrane::widgets {

// Has a screen reader speak text at once, wherever the focus is. Qt 6.4 has no announcement
// event, and the name-change event it sends carries no text (readers drop it); what Orca and
// its kin do speak is a notification that comes into view. Each text is a new, invisible
// notification inside the window, so no reader holds an older text for it.
void AnnounceInWindow(QWidget& window, const QString& text);
// Once per process, before the first announcement.
void InstallAnnouncementFactory();

}  // namespace veltrane::widgets
