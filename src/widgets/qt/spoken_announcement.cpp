#include "widgets/qt/spoken_announcement.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPointer>

namespace veltrane::widgets {

namespace {

constexpr const char* kAnnouncementName = "veltraneAnnouncement";

// Paints nothing and takes no input: only a reader can tell it is there.
class AnnouncementWidget final : public QWidget {
 public:
  AnnouncementWidget(QWidget& window, const QString& text) : QWidget(&window), text_(text) {
    setObjectName(QString::fromLatin1(kAnnouncementName));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(0, 0, 1, 1);
  }

  const QString& Text() const { return text_; }

 private:
  QString text_;
};

class AnnouncementAccessible final : public QAccessibleWidget {
 public:
  explicit AnnouncementAccessible(AnnouncementWidget* widget)
      : QAccessibleWidget(widget, QAccessible::Notification) {}

  QString text(QAccessible::Text which) const override {
    if (which == QAccessible::Name) return static_cast<AnnouncementWidget*>(widget())->Text();
    return {};
  }
};

QAccessibleInterface* AnnouncementFactory(const QString&, QObject* object) {
  auto* widget = dynamic_cast<AnnouncementWidget*>(object);
  return widget == nullptr ? nullptr : new AnnouncementAccessible(widget);
}

}  // namespace

void AnnounceInWindow(QWidget& window, const QString& text) {
  // The one before goes first: a reader that walks the window finds one announcement only.
  for (QWidget* old : window.findChildren<QWidget*>(QString::fromLatin1(kAnnouncementName),
                                                    Qt::FindDirectChildrenOnly)) {
    delete old;
  }
  if (text.isEmpty()) return;
  auto* announcement = new AnnouncementWidget(window, text);
  // Showing is what a reader hears (object:state-changed:showing on a notification).
  announcement->show();
}

void InstallAnnouncementFactory() {
  static const bool installed = [] {
    QAccessible::installFactory(AnnouncementFactory);
    return true;
  }();
  (void)installed;
}

}  // namespace veltrane::widgets
