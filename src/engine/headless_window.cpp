#include "engine/headless_window.h"

namespace veltrane {

void HeadlessWindow::InputAll() {
  state_.EditBuffer = shown;
  alarm_.PutProgram(state_.SelectedProgram, state_.EditBuffer);
  alarm_.SetStartMinimized(startMinimized);
  alarm_.SetDisableHints(disableHints);
}

void HeadlessWindow::UpdateAll() {
  alarm_.GetProgram(state_.SelectedProgram, state_.EditBuffer);
  shown = state_.EditBuffer;
  startMinimized = alarm_.StartMinimized();
  disableHints = alarm_.DisableHints();
}

void HeadlessWindow::LeaveShutdownMode() {
  locked = false;
  abortShown = false;
  timerStopped = false;
}

}  // namespace veltrane
