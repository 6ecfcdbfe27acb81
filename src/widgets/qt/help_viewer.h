#pragma once

#include <QDialog>
#include <QString>

class QTextBrowser;

namespace veltrane::widgets {

// A non-modal window that shows an HTML help file; its owner's child, so it goes with it.
class HelpViewer final : public QDialog {
 public:
  explicit HelpViewer(QWidget* owner);
  void ShowFile(const QString& path);

 private:
  QTextBrowser* browser_;
};

}  // namespace veltrane::widgets
