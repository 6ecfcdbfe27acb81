#pragma once

// A run of the main window on the plain backend: the scripted system, the store, the module's
// state, the Info dialog and the window, made in the order a run makes them.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/module_state.h"
#include "store/alarm.h"
#include "support/fake_system.h"
#include "support/programs.h"
#include "ui/about_box.h"
#include "ui/main_window.h"
#include "widgets/plain/plain_application.h"

namespace veltrane::testing {

inline constexpr std::uint32_t kWin32Windows = 1;  // the 9x family's platform id
inline const std::string kSettingsPath = "/home/tester/.config/veltrane/VRN20.VRN";
inline const std::string kHelpPath = "/opt/veltrane/VELTRANE.HLP";

class MainWindowTest : public ::testing::Test {
 protected:
  MainWindowTest() {
    app.SetTitle("Veltrane 2.0.2");
    app.fileExists = [](const std::string&) { return false; };
  }

  // The message loop's start: the window shows and its first activation runs.
  void Start() { app.Run(window); }

  // Moves the system's clock and the toolkit's on together, a millisecond at a time and the
  // system's first, so that each tick reads the time at which it is due.
  void Wait(std::uint32_t milliseconds) {
    for (std::uint32_t i = 0; i < milliseconds && !app.loopEnded(); ++i) {
      fake.advance(1);
      app.advance(1);
    }
  }

  ShutdownProgram Stored(std::int32_t n) const {
    ShutdownProgram program;
    alarm.GetProgram(n, program);
    return program;
  }

  // The program stored in the settings file, when it was written.
  ShutdownProgram Saved(std::int32_t n) const {
    TAlarm reader(fake);
    const auto& data = fake.files.at(kSettingsPath).data;
    reader.OverlaySettingsImage(data.data(), data.size());
    ShutdownProgram program;
    reader.GetProgram(n, program);
    return program;
  }

  bool SettingsSaved() const {
    const auto file = fake.files.find(kSettingsPath);
    return file != fake.files.end() && file->second.data.size() == kSettingsFileSize;
  }

  std::size_t Mark() const { return app.peerCalls.size(); }
  // The peer calls made since the mark that end in the property's name, e.g. ".Enabled".
  std::vector<std::string> PeerCallsSince(std::size_t mark, const std::string& suffix) const {
    std::vector<std::string> found;
    for (std::size_t i = mark; i < app.peerCalls.size(); ++i) {
      if (app.peerCalls[i].ends_with(suffix)) found.push_back(app.peerCalls[i]);
    }
    return found;
  }

  int CountEffects(const std::string& effect) const {
    int count = 0;
    for (const std::string& e : app.effects) count += e == effect ? 1 : 0;
    return count;
  }

  mutable FakeSystem fake;
  TAlarm alarm{fake};
  ModuleState state;
  widgets::PlainApplication app;
  TAboutBox aboutBox{app};
  TMainWindow window{app, alarm, fake, state, aboutBox};
};

// A whole run of its own (system, store, module state, application, dialogs), for table cases
// that each need a fresh window.
struct WindowRun {
  FakeSystem system;
  TAlarm store{system};
  ModuleState module;
  widgets::PlainApplication application;
  TAboutBox about{application};
  TMainWindow main{application, store, system, module, about};
};

// An active shut-down program due on one day (Days index, 0 = Sunday) at hour:minute.
inline ShutdownProgram ShutDownDueAt(int dayIndex, std::int32_t hour, std::int32_t minute,
                                     std::int32_t delaySeconds) {
  ShutdownProgram program = DueAt(dayIndex, hour, minute, delaySeconds);
  program.ShutDown = 1;
  return program;
}

}  // namespace veltrane::testing
