#pragma once

#include <cstdint>

#include "store/shutdown_program.h"

namespace veltrane {

// The state of the main window's module: one per run, made by app/ and handed to the clock
// tick and the window. Touched on the user-interface thread only.
struct ModuleState {
  bool ShutdownInProgress = false;   // from a countdown's start until the run ends or is refused
  std::int32_t SelectedProgram = 1;  // 1..10, the program the window shows
  bool RunNowAtStart = false;        // the command line named a program to run at once
  // Another instance holds the marker: this start ends at its first turn, never counts down,
  // and so keeps no record of a run.
  bool AnotherInstanceRuns = false;
  ShutdownProgram EditBuffer{};     // the shown program as last loaded from the store
  std::int32_t CountdownStart = 0;  // seconds reading when the countdown started
  std::int32_t CountdownEnd = 0;    // CountdownStart plus the delay
};

}  // namespace veltrane
