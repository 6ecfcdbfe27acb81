/*
 * Checks that a PaintCounter, installed as an event filter, reports each paint of the watched
 * widget, and that the environment variable installs one only when it is "1". The first test gives
 * the counter its own callback; the second looks for counters under the application object.
 */
#include "widgets/qt/paint_counter.h"

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <cstdlib>
#include <string>
#include <vector>

using veltrane::widgets::InstallPaintCounterIfAsked;
using veltrane::widgets::PaintCounter;

class PaintCounterTest : public QObject {
  Q_OBJECT

 private:
  static QList<QObject*> installed() {
    return qApp->findChildren<QObject*>(QString::fromLatin1(PaintCounter::kObjectName),
                                        Qt::FindDirectChildrenOnly);
  }

 private slots:
  void countsEveryPaintAndNamesThePaintedClass() {
    std::vector<std::string> painted;
    PaintCounter counter(
        [&painted](const QObject& object) { painted.push_back(object.metaObject()->className()); });
    // A control inside a window: the window alone gets the update requests, the control
    // only its paints.
    QWidget window;
    auto* label = new QLabel("clock", &window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Installed only after the window is exposed, so that the paints of its first showing are not
    // counted.
    label->installEventFilter(&counter);

    // repaint() paints at once, whereas two update() calls could be merged into one paint.
    label->repaint();
    label->repaint();

    QCOMPARE(counter.Count(), 2);
    QCOMPARE(painted, (std::vector<std::string>{"QLabel", "QLabel"}));
  }

  void onlyTheSwitchSetToOneInstallsACounter() {
    struct Case {
      const char* name;
      const char* value;  // nullptr: not set
      int counters;
    };
    const Case cases[] = {{"unset", nullptr, 0}, {"zero", "0", 0}, {"one", "1", 1}};
    for (const Case& c : cases) {
      // Clears what an earlier case installed, which would otherwise be counted again.
      for (QObject* old : installed()) delete old;
      if (c.value != nullptr) {
        setenv("VELTRANE_COUNT_PAINTS", c.value, 1);
      } else {
        unsetenv("VELTRANE_COUNT_PAINTS");
      }
      InstallPaintCounterIfAsked();
      QVERIFY2(installed().size() == c.counters, c.name);
    }
    unsetenv("VELTRANE_COUNT_PAINTS");
  }
};

QTEST_MAIN(PaintCounterTest)
#include "paint_counter_test.moc"
