#include "widgets/qt/paint_counter.h"

#include <QCoreApplication>
#include <QEvent>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace veltrane::widgets {

bool PaintCounter::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Paint) {
    ++count_;
    if (sink_) sink_(*watched);
  }
  return false;
}

void InstallPaintCounterIfAsked() {
  const char* asked = std::getenv("VELTRANE_COUNT_PAINTS");
  if (asked == nullptr || std::strcmp(asked, "1") != 0 || qApp == nullptr) return;
  // The monotonic clock is the one the benchmark reads, so it can cut the lines to its window.
  auto* counter = new PaintCounter(
      [](const QObject& painted) {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        std::fprintf(stderr, "paint %lld %s\n",
                     static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000,
                     painted.metaObject()->className());
      },
      qApp);
  qApp->installEventFilter(counter);
}

}  // namespace veltrane::widgets
