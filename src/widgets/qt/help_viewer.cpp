#include "widgets/qt/help_viewer.h"

#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace veltrane::widgets {

HelpViewer::HelpViewer(QWidget* owner) : QDialog(owner), browser_(new QTextBrowser(this)) {
  setObjectName(QStringLiteral("HelpViewer"));
  setModal(false);
  resize(560, 480);
  browser_->setOpenExternalLinks(false);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(browser_);
}

void HelpViewer::ShowFile(const QString& path) {
  browser_->setSource(QUrl::fromLocalFile(path));
  setWindowTitle(browser_->documentTitle().isEmpty() ? QStringLiteral("Help")
                                                     : browser_->documentTitle());
  show();
  raise();
  activateWindow();
}

}  // namespace veltrane::widgets
