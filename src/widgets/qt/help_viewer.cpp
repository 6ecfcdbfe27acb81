#include "widgets/qt/help_viewer.h"

#include <QFont>
#include <QTextBrowser>
#include <QTextDocument>
#include <QUrl>
#include <QVBoxLayout>

#include "widgets/qt/font_loader.h"

namespace veltrane::widgets {

namespace {

constexpr int kDocumentPointSize = 10;

// The guide is a document, not a dialog of the old layout: the program-wide bitmap face has no
// bold and no sizes, so headings would look like body text in it.
QFont DocumentFont() {
  QFont font(SansSerifFamily(), kDocumentPointSize);
  font.setStyleHint(QFont::SansSerif);
  return font;
}

}  // namespace

HelpViewer::HelpViewer(QWidget* owner) : QDialog(owner), browser_(new QTextBrowser(this)) {
  setObjectName(QStringLiteral("HelpViewer"));
  setModal(false);
  resize(560, 480);
  browser_->setOpenExternalLinks(false);
  // A caret that the arrows move: a screen reader reads the guide line by line after it; the
  // browser alone only scrolls, and a reader then has the whole guide as one text.
  browser_->setTextInteractionFlags(Qt::TextBrowserInteraction | Qt::TextSelectableByKeyboard);
  // Named, it is announced by its name as it takes the focus, not read out whole.
  browser_->setAccessibleName(QStringLiteral("Guide"));
  browser_->setFont(DocumentFont());
  browser_->document()->setDefaultFont(DocumentFont());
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
