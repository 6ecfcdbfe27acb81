/*
 * Swallows tooltip events while hints are off; switching them off also hides a tooltip that is
 * already showing.
 */
#include "widgets/qt/hint_filter.h"

#include <QEvent>
#include <QToolTip>

namespace veltrane::widgets {

HintFilter::HintFilter() = default;

void HintFilter::SetShowHint(bool show) {
  show_ = show;
  if (!show_) QToolTip::hideText();
}

bool HintFilter::eventFilter(QObject* watched, QEvent* event) {
  if (!show_ && event->type() == QEvent::ToolTip) return true;
  return QObject::eventFilter(watched, event);
}

}  // namespace veltrane::widgets
