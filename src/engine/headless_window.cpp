/*
 * Carries the selected program and the two options between the store and plain fields: UpdateAll
 * loads them, InputAll hands them back.
 */
#include "engine/headless_window.h"

namespace veltrane {

void HeadlessWindow::InputAll() {
  state_.EditBuffer = shown;
  // The stored bytes stay until the shown values are edited.
  ShutdownProgram stored;
  alarm_.GetProgram(state_.SelectedProgram, stored);
  // Both sides are in effective form, as UpdateAll loaded shown; comparing with the raw record
  // could take an untouched program for an edited one.
  if (shown != EffectiveProgram(stored)) alarm_.PutProgram(state_.SelectedProgram, shown);
  alarm_.SetStartMinimized(startMinimized);
  alarm_.SetDisableHints(disableHints);
}

void HeadlessWindow::UpdateAll() {
  ShutdownProgram stored;
  alarm_.GetProgram(state_.SelectedProgram, stored);
  state_.EditBuffer = EffectiveProgram(stored);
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
