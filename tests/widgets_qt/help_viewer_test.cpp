/*
 * Opens the help guide through QtApplication and measures the laid-out document to see that its
 * title stands out from the body text. The test finds the HelpViewer among the children of the
 * form's widget, then the text browser inside it, and reads the fonts and line heights from the
 * browser's document. A new QtApplication is made for each test, within the one QApplication that
 * main creates.
 */
#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTextLayout>
#include <memory>
#include <string>

#include "widgets/qt/help_viewer.h"
#include "widgets/qt/qt_application.h"
#include "widgets/widgets.h"

using namespace veltrane::widgets;

class HelpViewerTest : public QObject {
  Q_OBJECT

 private:
  int argc_ = 0;
  std::unique_ptr<QtApplication> app_;

 private slots:
  void init() { app_ = std::make_unique<QtApplication>(argc_, nullptr); }
  void cleanup() { app_.reset(); }

  // Headings stand out from the text around them: larger and bold, in a face that has both,
  // whatever font the rest of the program draws with.
  void headingsAreLargerAndBolderThanBodyText() {
    Form form(*app_, "MainWindow");
    form.Show();
    app_->ShowHelp(form, VELTRANE_HELP_FILE);
    auto* viewer = QtApplication::WidgetOf(form)->findChild<HelpViewer*>();
    QVERIFY(viewer != nullptr);
    auto* browser = viewer->findChild<QTextBrowser*>();
    QVERIFY(browser != nullptr);
    QTextDocument* document = browser->document();
    QVERIFY(document->blockCount() > 2);

    // QFontInfo tells which font was really matched, not the one asked for. A face that does not
    // scale might have no larger size for the headings.
    const QString family = QFontInfo(document->defaultFont()).family();
    QVERIFY2(QFontDatabase::isSmoothlyScalable(family), qPrintable(family));

    // The guide begins with its title heading and a paragraph.
    document->adjustSize();
    const QTextBlock heading = document->firstBlock();
    const QTextBlock body = heading.next();
    QVERIFY(heading.blockFormat().headingLevel() == 1);
    const QFontInfo headingFont(heading.charFormat().font());
    const QFontInfo bodyFont(body.charFormat().font());
    QVERIFY(headingFont.bold());
    QVERIFY(!bodyFont.bold());
    // A block has lines only once it is laid out, which adjustSize has seen to.
    const qreal headingLine = heading.layout()->lineAt(0).height();
    const qreal bodyLine = body.layout()->lineAt(0).height();
    // With a body line of 20 the heading line must be higher than 28.
    QVERIFY2(headingLine > 1.4 * bodyLine,
             qPrintable(QStringLiteral("heading %1, body %2").arg(headingLine).arg(bodyLine)));
  }
};

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  HelpViewerTest test;
  return QTest::qExec(&test, argc, argv);
}
#include "help_viewer_test.moc"
