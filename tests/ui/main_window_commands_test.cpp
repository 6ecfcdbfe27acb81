// The first activation, the countdown's side of the window, and the commands that end a run.

#include <cstdint>
#include <string>
#include <vector>

#include "main_window_fixture.h"

namespace veltrane::testing {
namespace {

constexpr const char* kCountdownPrefix = "Shutdown in progress - time left: ";

// Program 3 is stored and selected before the start, so the 9 in the hour field shows that
// activation loads the selected program into the window.
TEST_F(MainWindowTest, ActivationShowsTheProgramAndStartsTheClockOnce) {
  ShutdownProgram program;
  program.Hour.set(9);
  alarm.PutProgram(3, program);
  state.SelectedProgram = 3;
  EXPECT_FALSE(window.Timer1.Enabled());
  EXPECT_EQ(window.Caption(), "Veltrane 2.0.2");

  Start();
  EXPECT_EQ(CountEffects("Activate(MainWindow)"), 1);
  EXPECT_EQ(window.SpinEdit1.Value(), 9);
  EXPECT_TRUE(window.Timer1.Enabled());
  EXPECT_FALSE(window.RxTrayIcon1.Active());
  EXPECT_FALSE(state.ShutdownInProgress);

  // 999 ms and then 1 ms put the check on both sides of the first tick at 1000 ms.
  Wait(999);
  EXPECT_EQ(window.Caption(), "Veltrane 2.0.2") << "the first tick comes a second later";
  Wait(1);
  EXPECT_EQ(window.Caption(), "Tue, 12:00:01");
}

TEST_F(MainWindowTest, LockControlsDisablesTheTwentyNineControlsInOrder) {
  // The mark leaves out calls made while the window was built, so the list holds only what
  // LockControls did.
  const std::size_t mark = Mark();
  window.LockControls();
  const std::vector<std::string> expected = {
      "Monday.Enabled",       "Tuesday.Enabled",      "Wednesday.Enabled",
      "Thursday.Enabled",     "Friday.Enabled",       "Saturday.Enabled",
      "Sunday.Enabled",       "SpinEdit1.Enabled",    "SpinEdit2.Enabled",
      "SpinEdit3.Enabled",    "SpinEdit4.Enabled",    "SpinEdit5.Enabled",
      "ShutDown.Enabled",     "Reboot.Enabled",       "PowerOff.Enabled",
      "LogOff.Enabled",       "Forced.Enabled",       "CheckBox1.Enabled",
      "CheckBox2.Enabled",    "CheckBox3.Enabled",    "SpeedButton1.Enabled",
      "SpeedButton2.Enabled", "SpeedButton3.Enabled", "SpeedButton4.Enabled",
      "SpeedButton7.Enabled", "SpeedButton8.Enabled", "AutoLogon.Enabled",
      "UsernameEdit.Enabled", "PasswordEdit.Enabled"};
  EXPECT_EQ(PeerCallsSince(mark, ".Enabled"), expected);
  EXPECT_FALSE(window.Monday.Enabled());
  EXPECT_TRUE(window.SpeedButton5.Enabled());
  // SpeedButton6 has to stay usable, as it is the button that aborts a countdown.
  EXPECT_TRUE(window.SpeedButton6.Enabled());
}

TEST_F(MainWindowTest, NowThenAbortEndsTheRunWithoutTheAction) {
  ShutdownProgram program;
  program.ShutDown = 1;
  program.DelaySeconds.set(10);
  alarm.PutProgram(3, program);
  state.SelectedProgram = 3;
  Start();
  // The click then falls between two clock ticks, which allows a look at the window after the
  // countdown has begun but before a tick has shown it.
  Wait(300);

  ASSERT_TRUE(app.click(window.SpeedButton8));
  EXPECT_TRUE(state.ShutdownInProgress);
  EXPECT_EQ(alarm.CurrentProgramNumber(), 3);
  EXPECT_TRUE(window.SpeedButton8.Down());
  EXPECT_FALSE(window.SpeedButton8.Enabled());
  EXPECT_FALSE(window.SpeedButton1.Enabled());
  EXPECT_FALSE(window.UsernameEdit.Enabled());
  EXPECT_EQ(window.SpeedButton6.Caption(), "E&xit") << "Abort shows from the first countdown tick";
  EXPECT_EQ(state.CountdownEnd - state.CountdownStart, 10);

  Wait(1000);
  EXPECT_EQ(window.Caption(), std::string(kCountdownPrefix) + "0 h, 0 min, 9 sec.");
  EXPECT_EQ(window.SpeedButton6.Caption(), "&Abort!");
  const widgets::Font& abortFont = window.SpeedButton6.GetFont();
  EXPECT_EQ(abortFont.points, 13);
  EXPECT_EQ(abortFont.color, widgets::colors::Red);
  EXPECT_TRUE(abortFont.bold);
  EXPECT_EQ(abortFont.face, "MS Sans Serif");
  EXPECT_FALSE(app.click(window.SpeedButton2)) << "locked";
  // The next tick applies the Abort look again. No font call may reach the peer, since the values
  // are the same as before.
  const std::size_t mark = Mark();
  Wait(1000);
  EXPECT_EQ(PeerCallsSince(mark, "SpeedButton6.Font"), std::vector<std::string>{})
      << "applying Abort again changes nothing";

  ASSERT_TRUE(app.click(window.SpeedButton6));
  EXPECT_FALSE(window.Timer1.Enabled());
  EXPECT_TRUE(SettingsSaved());
  EXPECT_TRUE(app.Terminated());
  EXPECT_TRUE(app.loopEnded());
  // The run has ended with its settings saved, but neither the list of exit requests nor the call
  // log may show a request to Windows.
  EXPECT_TRUE(fake.exitRequests.empty());
  EXPECT_TRUE(fake.callsStartingWith("ExitWindowsEx").empty());
}

// Each case gets a WindowRun of its own instead of the fixture's window, because a finished
// countdown ends the application's loop.
TEST_F(MainWindowTest, ACountdownRunningOutAsksForTheActionAndEndsTheRun) {
  struct Case {
    const char* name;
    std::uint8_t shutDown, reboot, powerOff, logOff, forced;
    std::uint32_t flags;
  };
  // Forced adds its flag to the one of the action, so a forced reboot asks for kEWX_REBOOT and
  // kEWX_FORCE together.
  const std::vector<Case> cases = {
      {"shut down", 1, 0, 0, 0, 0, kEWX_SHUTDOWN},
      {"forced reboot", 0, 1, 0, 0, 1, kEWX_REBOOT | kEWX_FORCE},
      {"power off", 0, 0, 1, 0, 0, kEWX_POWEROFF},
      {"log off", 0, 0, 0, 1, 0, kEWX_LOGOFF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WindowRun run;
    auto& [system, store, module, application, about, main] = run;
    ShutdownProgram program;
    program.ShutDown = c.shutDown;
    program.Reboot = c.reboot;
    program.PowerOff = c.powerOff;
    program.LogOff = c.logOff;
    program.Forced = c.forced;
    program.DelaySeconds.set(2);
    store.PutProgram(1, program);
    application.Run(main);

    ASSERT_TRUE(application.click(main.SpeedButton8));
    // With a delay of 2 the ticks leave 1, 0 and -1 seconds. The request comes only below zero, so
    // it is made on the third tick.
    for (int second = 1; second <= 3; ++second) {
      // The system clock moves before the application's timers, so that the tick already reads the
      // new time.
      system.advance(1000);
      application.advance(1000);
      EXPECT_EQ(system.exitRequests.empty(), second < 3) << "second " << second;
    }
    // Comparing the whole list also catches a request made twice.
    EXPECT_EQ(system.exitRequests, std::vector<std::uint32_t>{c.flags});
    EXPECT_EQ(main.Caption(), std::string(kCountdownPrefix) + "0 h, 0 min, -1 sec.");
    EXPECT_FALSE(main.Timer1.Enabled());
    EXPECT_TRUE(application.loopEnded());
    EXPECT_TRUE(system.files.count(kSettingsPath) == 1);
  }
}

TEST_F(MainWindowTest, ADueProgramStoresTheEditsOfTheShownOneThenTakesOverTheWindow) {
  alarm.PutProgram(4,
                   ShutDownDueAt(2, 12, 0, 30));  // the fake's clock starts on a Tuesday at 12:00
  state.SelectedProgram = 2;
  Start();
  // Neither edit to program 2 has been stored yet. The tick that finds program 4 due must store
  // them before it loads program 4 into the same controls, or they would be lost.
  ASSERT_TRUE(app.stepUp(window.SpinEdit1));
  ASSERT_TRUE(app.click(window.Monday));

  Wait(1000);
  EXPECT_EQ(Stored(2).Hour.get(), 1);
  // Days counts Monday as 1, which matches the 2 given for Tuesday above.
  EXPECT_EQ(Stored(2).Days[1], 1);
  EXPECT_TRUE(state.ShutdownInProgress);
  EXPECT_EQ(state.SelectedProgram, 4);
  EXPECT_EQ(window.Label2.Caption(), "4");
  EXPECT_EQ(window.SpinEdit1.Value(), 12);
  EXPECT_TRUE(window.Tuesday.Down());
  EXPECT_FALSE(window.Monday.Down());
  EXPECT_FALSE(window.Tuesday.Enabled());
  EXPECT_EQ(state.CountdownEnd - state.CountdownStart, 30);
  EXPECT_EQ(window.Caption(), "Tue, 12:00:01") << "the countdown shows from the next tick";

  Wait(1000);
  // The countdown of 30 seconds began at the first tick, so the second one leaves 29.
  EXPECT_EQ(window.Caption(), std::string(kCountdownPrefix) + "0 h, 0 min, 29 sec.");
}

TEST_F(MainWindowTest, StartMinimizedWithACommandLineProgramComesBackOnlyWhenItAsks) {
  for (const bool bringToFront : {false, true}) {
    SCOPED_TRACE(bringToFront ? "brings to front" : "stays in the tray");
    WindowRun run;
    auto& [system, store, module, application, about, main] = run;
    ShutdownProgram program;
    program.Reboot = 1;
    program.DelaySeconds.set(60);
    program.BringToFront = bringToFront ? 1 : 0;
    store.PutProgram(5, program);
    store.SetStartMinimized(true);
    // These two settings stand for a program number given on the command line: the window starts
    // that program by itself, with no click from the test.
    module.SelectedProgram = 5;
    module.RunNowAtStart = true;

    application.Run(main);
    EXPECT_TRUE(module.ShutdownInProgress);
    EXPECT_EQ(store.CurrentProgramNumber(), 5);
    EXPECT_FALSE(main.SpeedButton8.Down()) << "a click made by the program does not latch";
    // The window is minimized in both runs. With BringToFront set it then comes back, which the
    // checks below tell from the tray, the taskbar and the foreground window.
    EXPECT_EQ(application.effectsStartingWith("Minimize").size(), 1u);
    EXPECT_EQ(main.RxTrayIcon1.Active(), !bringToFront);
    EXPECT_EQ(application.IsMinimized(), !bringToFront);
    EXPECT_EQ(application.TaskbarEntryHidden(), !bringToFront);
    EXPECT_EQ(application.OnScreen(main), bringToFront);
    EXPECT_EQ(application.foreground(), bringToFront ? &main : nullptr);

    system.advance(1000);
    application.advance(1000);
    if (!bringToFront) {
      // The caption nobody can see is left alone until the window is shown.
      EXPECT_EQ(main.Caption(), "Veltrane 2.0.2");
      ASSERT_TRUE(application.clickTray(main.RxTrayIcon1));
    }
    // After the click on the tray icon no more time passes, so showing the window must itself
    // bring the caption up to date: 60 seconds less the one that went by.
    EXPECT_EQ(main.Caption(), std::string(kCountdownPrefix) + "0 h, 0 min, 59 sec.");
  }
}

TEST_F(MainWindowTest, TheTimerModeButtonStoresItsStateAtOnce) {
  Start();
  ASSERT_TRUE(app.click(window.SpeedButton3));
  EXPECT_TRUE(window.SpeedButton3.Down());
  EXPECT_EQ(window.SpeedButton3.Caption(), "Activated");
  // No time passes between the click and this check, so the click itself has to store the state,
  // not a later tick or the exit.
  EXPECT_EQ(Stored(1).Active, 1);
  ASSERT_TRUE(app.click(window.SpeedButton3));
  EXPECT_EQ(window.SpeedButton3.Caption(), "Deactivated");
  EXPECT_EQ(Stored(1).Active, 0);
}

TEST_F(MainWindowTest, ExitRightAfterAnEditSavesItAndEnds) {
  Start();
  // The edit and the exit both come before the first tick at 1000 ms, so the exit has to collect
  // the edit from the window itself.
  Wait(200);
  ASSERT_TRUE(app.stepUp(window.SpinEdit2));
  ASSERT_TRUE(app.click(window.SpeedButton6));
  EXPECT_FALSE(window.Timer1.Enabled());
  ASSERT_TRUE(SettingsSaved());
  EXPECT_EQ(Saved(1).Minute.get(), 1);
  EXPECT_TRUE(app.loopEnded());
}

TEST_F(MainWindowTest, ClosingTheWindowSavesStopsTheClockAndEnds) {
  Start();
  ASSERT_TRUE(app.click(window.CheckBox1));
  ASSERT_TRUE(app.stepUp(window.SpinEdit5));
  ASSERT_TRUE(app.closeForm(window));
  ASSERT_TRUE(SettingsSaved());
  // One step of SpinEdit5 is an hour of delay, stored as 3600 seconds.
  EXPECT_EQ(Saved(1).DelaySeconds.get(), 3600);
  EXPECT_EQ(fake.files.at(kSettingsPath).data[1270], 1) << "start minimized";
  EXPECT_FALSE(window.Timer1.Enabled());
  EXPECT_TRUE(app.loopEnded());
}

TEST_F(MainWindowTest, TheSessionsEndQuerySavesAndAnswersYesWithTheClockStopped) {
  Start();
  Wait(1000);
  const std::string caption = window.Caption();
  EXPECT_TRUE(app.queryEndSession());
  EXPECT_TRUE(SettingsSaved());
  EXPECT_FALSE(window.Timer1.Enabled());
  // Answering the query does not end the program. The clock is stopped all the same, so the
  // caption must not change during the next three seconds.
  EXPECT_FALSE(app.Terminated());
  Wait(3000);
  EXPECT_EQ(window.Caption(), caption);
}

}  // namespace
}  // namespace veltrane::testing
