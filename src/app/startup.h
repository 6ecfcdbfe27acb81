#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/module_state.h"
#include "store/alarm.h"
#include "system/system.h"

namespace veltrane {

// The application's title: taskbar entry, caption of error boxes and the instance marker.
inline constexpr const char* kApplicationTitle = "Veltrane 2.0.2";
// The class of every instance's application window, looked for by the instance test.
inline constexpr const char* kApplicationClassName = "TApplication";

struct StartupResult {
  // Another instance runs: the caller asks its application to end once it has one.
  bool anotherInstanceRunning = false;
  // Why no instance marker could be had, "" when one was: the caller says it and ends with a
  // non-zero status before any window, for a run without one might fire a plan twice. Nothing
  // else of the start-up has run then.
  std::string instanceMarkerRefusal;
};

// Integer conversion of the command line: leading blanks, a sign, then decimal digits or a
// hexadecimal number after "$", "x", "X", "0x" or "0X". On failure value is left alone.
bool TryStrToInt(std::string_view text, std::int32_t& value);

// Start-up of the main window's module, before any window exists: the instance test, the
// command line (args are the arguments after the program's name) and the load of the settings
// into the caller's new store.
StartupResult ModuleStartup(System& system, TAlarm& alarm, ModuleState& state,
                            const std::vector<std::string>& args);

}  // namespace veltrane
