// The floor: about the least a Qt6 Widgets program with a window of some forty controls and a
// one-second clock in its title can cost. Each tick sets the title; with "all" it also sets
// every control to the value it already has, as a naive window refresh would.
//
//   bench_floor all|title
//
// With VELTRANE_COUNT_PAINTS=1 each paint event of a control is written to standard error as
// "paint <monotonic milliseconds> <class>", the same lines the program under test writes.

#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <vector>

namespace {

class PaintLog : public QObject {
 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) {
      timespec now{};
      clock_gettime(CLOCK_MONOTONIC, &now);
      std::fprintf(stderr, "paint %lld %s\n",
                   static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000,
                   watched->metaObject()->className());
    }
    return false;
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 || (std::strcmp(argv[1], "all") != 0 && std::strcmp(argv[1], "title") != 0)) {
    std::fprintf(stderr, "usage: bench_floor all|title\n");
    return 2;
  }
  const bool resetAll = std::strcmp(argv[1], "all") == 0;
  QApplication app(argc, argv);
  PaintLog paintLog;
  const char* countPaints = std::getenv("VELTRANE_COUNT_PAINTS");
  if (countPaints != nullptr && std::strcmp(countPaints, "1") == 0)
    app.installEventFilter(&paintLog);

  QWidget window;
  auto* grid = new QGridLayout(&window);
  std::vector<std::function<void()>> resets;
  for (int row = 0; row < 5; ++row) {
    auto* label = new QLabel(QString("Label %1").arg(row));
    auto* edit = new QLineEdit(QString("Edit %1").arg(row));
    auto* spin = new QSpinBox;
    spin->setRange(0, 59);
    spin->setValue(row * 7);
    auto* check = new QCheckBox(QString("Check %1").arg(row));
    check->setChecked(row % 2 == 0);
    auto* radio = new QRadioButton(QString("Radio %1").arg(row));
    radio->setChecked(row == 0);
    auto* button = new QPushButton(QString("Button %1").arg(row));
    auto* group = new QGroupBox(QString("Group %1").arg(row));
    auto* inGroup = new QLabel(QString("In group %1").arg(row));
    (new QVBoxLayout(group))->addWidget(inGroup);
    const QList<QWidget*> cells = {label, edit, spin, check, radio, button, group};
    for (int column = 0; column < cells.size(); ++column)
      grid->addWidget(cells[column], row, column);
    resets.push_back([=] {
      label->setText(label->text());
      edit->setText(edit->text());
      spin->setValue(spin->value());
      check->setChecked(check->isChecked());
      radio->setChecked(radio->isChecked());
      button->setText(button->text());
      group->setTitle(group->title());
      inGroup->setText(inGroup->text());
    });
  }

  QTimer clock;
  QObject::connect(&clock, &QTimer::timeout, &window, [&] {
    window.setWindowTitle(QDateTime::currentDateTime().toString("ddd, hh:mm:ss"));
    if (resetAll)
      for (const auto& reset : resets) reset();
  });
  window.setWindowTitle(QDateTime::currentDateTime().toString("ddd, hh:mm:ss"));
  window.show();
  clock.start(1000);
  return app.exec();
}
