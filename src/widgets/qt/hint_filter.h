#pragma once

#include <QObject>

namespace veltrane::widgets {

// One filter for the whole application: while hints are off, tooltip events are dropped
// before any widget sees them.
class HintFilter final : public QObject {
 public:
  HintFilter();
  void SetShowHint(bool show);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool show_ = true;
};

}  // namespace veltrane::widgets
