#pragma once

#include <QObject>
#include <functional>

namespace veltrane::widgets {

// Counts the paint events of every widget, for the benchmark: an idle tick that repaints
// controls whose values did not change is wasted work that no CPU figure shows alone.
class PaintCounter final : public QObject {
 public:
  using Sink = std::function<void(const QObject& painted)>;
  // The name the installed counter goes by (the class has no meta-object of its own).
  static constexpr const char* kObjectName = "veltranePaintCounter";

  explicit PaintCounter(Sink sink, QObject* parent = nullptr)
      : QObject(parent), sink_(std::move(sink)) {
    setObjectName(QString::fromLatin1(kObjectName));
  }

  int Count() const { return count_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  Sink sink_;
  int count_ = 0;
};

// With VELTRANE_COUNT_PAINTS=1 in the environment, installs a counter on the application that
// writes "paint <monotonic milliseconds> <class>" to standard error for each paint event; in a
// normal run it does nothing. Call after the application object is made.
void InstallPaintCounterIfAsked();

}  // namespace veltrane::widgets
