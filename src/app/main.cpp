// The program: picks the Linux system and the Qt widgets, and runs start-up, the main sequence
// and the end in their fixed order.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/info_request.h"
#include "app/settings_notice.h"
#include "app/startup.h"
#include "engine/module_state.h"
#include "store/alarm.h"
#include "system/linux/linux_system.h"
#include "system/linux/session_bus_probe.h"
#include "ui/about_box.h"
#include "ui/main_window.h"
#include "widgets/linux/desktop_notices.h"
#include "widgets/qt/display_check.h"
#include "widgets/qt/paint_counter.h"
#include "widgets/qt/qt_application.h"

int main(int argc, char** argv) {
  if (const auto answer = veltrane::InfoRequestAnswer(
          std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc))) {
    return veltrane::PrintInfoAnswer(*answer);
  }
  const std::string noDisplay = veltrane::widgets::MissingDisplayMessage(
      argc > 0 ? argv[0] : "veltrane", [](const char* name) { return std::getenv(name); });
  if (!noDisplay.empty()) {
    std::fprintf(stderr, "%s\n", noDisplay.c_str());
    return 1;
  }
  veltrane::LinuxSystem system;
  // Declared before everything that uses it, so it is destroyed last: every handler and tick
  // may rely on the store until the windows are gone.
  veltrane::TAlarm alarm(system);
  veltrane::ModuleState state;

  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  const veltrane::StartupResult startup = veltrane::ModuleStartup(system, alarm, state, args);
  if (!startup.instanceMarkerRefusal.empty()) {
    std::fprintf(stderr, "veltrane: %s\n", startup.instanceMarkerRefusal.c_str());
    return 1;
  }
  const bool anotherInstanceRunning = startup.anotherInstanceRunning;

  // Before Qt, which would wait without a bound for a session bus that never answers.
  if (const std::string setAside = veltrane::SetAsideSilentSessionBus(); !setAside.empty())
    std::fprintf(stderr, "veltrane: %s\n", setAside.c_str());
  // Outlives the application that watches it.
  veltrane::widgets::DesktopNotices notices;
  veltrane::widgets::QtApplication app(argc, argv);
  veltrane::widgets::InstallPaintCounterIfAsked();
  app.SetNoticeChannel(&notices);
  app.SetTitle(veltrane::kApplicationTitle);
  if (anotherInstanceRunning) {
    // The loop ends at its first turn: after the window's first activation, before any tick,
    // and without the close query, so this instance never counts down and never saves.
    app.Terminate();
  } else {
    veltrane::TellSettingsNotice(alarm, app, stderr);
  }

  // The main window holds the Info dialog by reference, so the dialog is made first and
  // outlives it; the scope then destroys the windows before the store.
  veltrane::TAboutBox aboutBox(app);
  veltrane::TMainWindow mainWindow(app, alarm, system, state, aboutBox);
  app.Run(mainWindow);
  // A plan that could not be saved at the end is lost: whoever started the run learns it.
  return alarm.LastSaveFailure().empty() ? 0 : 1;
}
