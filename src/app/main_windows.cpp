// The program on Windows: picks the Windows system and the Win32 widgets, and runs start-up,
// the main sequence and the end in their fixed order.

#include <cstdio>
#include <string>
#include <vector>

#include "app/settings_notice.h"
#include "app/startup.h"
#include "engine/module_state.h"
#include "store/alarm.h"
#include "system/win32/help_guide.h"
#include "system/win32/win32_system.h"
#include "ui/about_box.h"
#include "ui/main_window.h"
#include "widgets/win32/win32_application.h"

namespace {

// The main sequence: the windows, made and run until the end, then destroyed.
void RunWindows(veltrane::Win32System& system, veltrane::TAlarm& alarm,
                veltrane::ModuleState& state, bool anotherInstanceRunning) {
  // The application window, made here with its class and titled next, is how another start
  // finds this one's windows.
  veltrane::widgets::Win32Application app(veltrane::kApplicationClassName);
  app.SetHelpViewer([](const std::string& path) { return veltrane::ShowGuide(path); });
  app.SetTitle(veltrane::kApplicationTitle);
  if (anotherInstanceRunning) {
    // The loop ends at its first turn: after the window's first activation, before any tick,
    // and without the close query, so this instance never counts down and never saves.
    app.Terminate();
  } else {
    // Standard error is where a start from a console or a script with a redirection reads
    // it; without one it goes nowhere, and the box stays.
    veltrane::TellSettingsNotice(alarm, app, stderr);
  }

  // The main window holds the Info dialog by reference, so the dialog is made first and
  // outlives it; the scope then destroys the windows before the store.
  veltrane::TAboutBox aboutBox(app);
  veltrane::TMainWindow mainWindow(app, alarm, system, state, aboutBox);
  // Another start comes to the user as a click on the tray icon or the notice does.
  if (!anotherInstanceRunning)
    app.OnAnotherStart = [&mainWindow] { mainWindow.BringWindowToFront(); };
  app.Run(mainWindow);
  app.OnAnotherStart = nullptr;
  veltrane::RemoveGuideCopy();
}

}  // namespace

int main(int argc, char** argv) {
  veltrane::Win32System system(veltrane::kSettingsFileName);
  // Declared before everything that uses it, so it is destroyed last: every handler and tick
  // may rely on the store until the windows are gone.
  veltrane::TAlarm alarm(system);
  veltrane::ModuleState state;

  // The instance marker is taken first of all, before anything else of the run.
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  const veltrane::StartupResult startup = veltrane::ModuleStartup(system, alarm, state, args);
  if (!startup.instanceMarkerRefusal.empty()) {
    std::fputs(("veltrane: " + startup.instanceMarkerRefusal + "\n").c_str(), stderr);
    return 1;
  }
  const bool anotherInstanceRunning = startup.anotherInstanceRunning;

  // Before this start makes its own application window, which bears the same class and title:
  // the running instance may take the foreground when it is asked to come forward, below.
  if (anotherInstanceRunning)
    veltrane::widgets::Win32Application::WakeRunningInstance(veltrane::kApplicationClassName,
                                                             veltrane::kApplicationTitle, false);
  RunWindows(system, alarm, state, anotherInstanceRunning);
  // Asked once this start's window is gone, so that the running one's comes forward last.
  if (anotherInstanceRunning)
    veltrane::widgets::Win32Application::WakeRunningInstance(veltrane::kApplicationClassName,
                                                             veltrane::kApplicationTitle, true);
  // A plan that could not be saved at the end is lost: whoever started the run learns it.
  return alarm.LastSaveFailure().empty() ? 0 : 1;
}
