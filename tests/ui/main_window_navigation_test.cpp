// Back and Next, the notification area, Help and the Info dialog.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "main_window_fixture.h"

namespace veltrane::testing {
namespace {

// Drives the started window as a user would, by buttons, tray icon, taskbar entry, keys and the
// Info dialog, while Wait moves the fake clock that the window's timer follows. Settings that act
// at the start, such as a stored program, the start-minimized option or a failing system call, are
// put in place before Start. Results are read from the window's captions and tooltips, from the
// store, and from the application's record of effects and peer calls, where a mark sets earlier
// calls aside.
TEST_F(MainWindowTest, BackAndNextStepThroughTheTenProgramsWithWrapAround) {
  struct Case {
    std::int32_t from;
    bool next;
    std::int32_t to;
  };
  const std::vector<Case> cases = {{1, false, 10}, {10, true, 1}, {5, true, 6}, {5, false, 4}};
  Start();
  for (const Case& c : cases) {
    // Set directly, without a redraw, so each case has its own starting point; the click steps
    // from this number and not from the one last shown.
    state.SelectedProgram = c.from;
    ASSERT_TRUE(app.click(c.next ? window.SpeedButton2 : window.SpeedButton1));
    EXPECT_EQ(state.SelectedProgram, c.to) << c.from << (c.next ? " next" : " back");
    EXPECT_EQ(window.Label2.Caption(), std::to_string(c.to));
  }

  state.SelectedProgram = 3;
  // Seven clicks go from 3 to 10, the eighth wraps to 1, and the tenth is back at 3.
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(app.click(window.SpeedButton2));
  EXPECT_EQ(state.SelectedProgram, 3);
}

TEST_F(MainWindowTest, EditsAreStoredBeforeBackOrNextAndShownAgainOnReturn) {
  ShutdownProgram second;
  // Program 2 gets a minute of its own, so that showing it can be told from leaving program 1's
  // edited values on the screen.
  second.Minute.set(30);
  alarm.PutProgram(2, second);
  Start();
  ASSERT_TRUE(app.stepUp(window.SpinEdit2));
  ASSERT_TRUE(app.click(window.Saturday));

  ASSERT_TRUE(app.click(window.SpeedButton2));
  EXPECT_EQ(window.SpinEdit2.Value(), 30);
  EXPECT_FALSE(window.Saturday.Down());
  EXPECT_EQ(Stored(1).Minute.get(), 1);

  ASSERT_TRUE(app.stepDown(window.SpinEdit2));
  ASSERT_TRUE(app.click(window.SpeedButton1));
  EXPECT_EQ(window.SpinEdit2.Value(), 1);
  EXPECT_TRUE(window.Saturday.Down());
  // One step down from 30, stored by Back just as Next stored program 1's edit.
  EXPECT_EQ(Stored(2).Minute.get(), 29);
}

TEST_F(MainWindowTest, MinimizeGoesToTheTrayOnceAndTheTrayClickBringsTheWindowBack) {
  Start();
  ASSERT_TRUE(app.click(window.SpeedButton5));
  // A second request while already minimized; the counts of 1 below show that it repeats neither
  // the effects nor the icon's call.
  window.Mini();
  EXPECT_TRUE(app.IsMinimized());
  EXPECT_TRUE(app.TaskbarEntryHidden());
  EXPECT_TRUE(window.RxTrayIcon1.Active());
  EXPECT_EQ(window.RxTrayIcon1.Hint(), "Veltrane 2.0.2");
  EXPECT_EQ(CountEffects("Minimize"), 1);
  EXPECT_EQ(CountEffects("HideTaskbarEntry"), 1);
  EXPECT_EQ(std::count(app.peerCalls.begin(), app.peerCalls.end(), "RxTrayIcon1.Active"), 1);
  EXPECT_FALSE(app.click(window.SpeedButton2)) << "off the screen";

  ASSERT_TRUE(app.clickTray(window.RxTrayIcon1));
  EXPECT_FALSE(app.IsMinimized());
  EXPECT_FALSE(app.TaskbarEntryHidden());
  EXPECT_FALSE(window.RxTrayIcon1.Active());
  EXPECT_EQ(app.foreground(), &window);
  EXPECT_EQ(app.effectsStartingWith("Restore").size(), 1u);
  EXPECT_FALSE(app.clickTray(window.RxTrayIcon1)) << "the icon is gone";
  EXPECT_TRUE(app.click(window.SpeedButton2));
}

// GNOME without an extension, weston, a bare window manager: no tray to go to. The window
// keeps its taskbar entry, and its title the clock, second by second.
class NoNotificationAreaTest : public MainWindowTest, public ::testing::WithParamInterface<bool> {};

TEST_P(NoNotificationAreaTest, MinimizeKeepsTheTaskbarEntryAndTheClockGoesOn) {
  const bool startMinimized = GetParam();
  alarm.SetStartMinimized(startMinimized);
  app.notificationArea = false;
  Start();  // Tuesday 12:00:00
  // With the option stored, the first activation in Start minimizes the window; otherwise the
  // button has to. Both ways must end in the same state.
  if (!startMinimized) {
    ASSERT_TRUE(app.click(window.SpeedButton5));
  }
  EXPECT_TRUE(app.IsMinimized());
  EXPECT_FALSE(app.TaskbarEntryHidden());
  EXPECT_FALSE(window.RxTrayIcon1.Active()) << "an icon with no tray to show it";
  Wait(1000);
  EXPECT_EQ(window.Caption(), "Tue, 12:00:01");
  Wait(1000);
  EXPECT_EQ(window.Caption(), "Tue, 12:00:02");
  ASSERT_TRUE(app.clickTaskbarEntry());
  EXPECT_FALSE(app.IsMinimized());
  Wait(1000);
  EXPECT_EQ(window.Caption(), "Tue, 12:00:03");
}

INSTANTIATE_TEST_SUITE_P(MinimizeOrStartMinimized, NoNotificationAreaTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           // The value becomes part of the test's name, so it has to be a plain
                           // word that differs for the two cases.
                           return info.param ? "StartMinimized" : "Minimize";
                         });

// A panel that ends while the window sits in its tray (a restart of it, a crash) takes the
// only way back with it: the window comes back by itself at the next tick.
TEST_F(MainWindowTest, ATrayThatGoesAwayWhileTheWindowIsInItGivesTheWindowBack) {
  Start();  // Tuesday 12:00:00
  ASSERT_TRUE(app.click(window.SpeedButton5));
  ASSERT_TRUE(app.TaskbarEntryHidden());
  Wait(5000);
  EXPECT_TRUE(app.TaskbarEntryHidden()) << "the tray is still there";
  app.notificationArea = false;
  // In the tray the timer sleeps until the minute's start, so a shorter wait could end before the
  // next tick. From 12:00:05 this reaches 12:01:05, past the tick just after 12:01:00.
  Wait(60'000);
  EXPECT_FALSE(app.IsMinimized());
  EXPECT_FALSE(app.TaskbarEntryHidden());
  EXPECT_FALSE(window.RxTrayIcon1.Active());
  // rfind from position 0 matches only a caption that begins with this text; the seconds are left
  // open.
  EXPECT_EQ(window.Caption().rfind("Tue, 12:01:", 0), 0u) << window.Caption();
  const std::string shown = window.Caption();
  Wait(1000);
  EXPECT_NE(window.Caption(), shown) << "the clock goes on each second";
}

TEST_F(MainWindowTest, TheCountdownGoesOnInTheTray) {
  ShutdownProgram program;
  program.DelaySeconds.set(100);
  alarm.PutProgram(1, program);
  Start();
  ASSERT_TRUE(app.click(window.SpeedButton8));
  ASSERT_TRUE(app.click(window.SpeedButton5)) << "Minimize stays usable";
  Wait(2000);
  ASSERT_TRUE(app.clickTray(window.RxTrayIcon1));
  // 100 s less the 2 s waited is 98 s, or 1 min 38 s.
  EXPECT_EQ(window.Caption(), "Shutdown in progress - time left: 0 h, 1 min, 38 sec.");
  EXPECT_TRUE(window.Timer1.Enabled());
}

// The caption is out of sight in the tray: the icon's tooltip says what comes in how long, a
// new text only when the shown time changes, and the plain title again when idle.
TEST_F(MainWindowTest, TheTrayTooltipShowsTheTimeLeftOfACountdown) {
  ShutdownProgram program;
  // 3700 s is 1 h 1 min 40 s, so all three units show, and the hour stays while the minutes fall
  // to 0.
  program.DelaySeconds.set(3700);
  program.Reboot = 1;
  alarm.PutProgram(4, program);
  state.SelectedProgram = 4;
  Start();  // Tuesday 12:00:00
  ASSERT_TRUE(app.click(window.SpeedButton8));
  window.Mini();
  EXPECT_EQ(window.RxTrayIcon1.Hint(), "Veltrane 2.0.2\r\nRestart in 1 h 1 min 40 s");
  // Marked after the first countdown text is set, so that only the changes made by the ticks are
  // counted.
  const std::size_t hidden = Mark();
  Wait(1000);
  EXPECT_EQ(window.RxTrayIcon1.Hint(), "Veltrane 2.0.2\r\nRestart in 1 h 1 min 39 s");
  Wait(61'000);
  EXPECT_EQ(window.RxTrayIcon1.Hint(), "Veltrane 2.0.2\r\nRestart in 1 h 0 min 38 s");
  // The two waits make 62 s, which leaves 3638 s, or 1 h 0 min 38 s, with one new text for each
  // second.
  EXPECT_EQ(PeerCallsSince(hidden, "RxTrayIcon1.Hint").size(), 62u) << "one a second";

  // Back on the screen, the caption says the same.
  ASSERT_TRUE(app.clickTray(window.RxTrayIcon1));
  EXPECT_EQ(window.Caption(), "Shutdown in progress - time left: 1 h, 0 min, 38 sec.");
}

TEST_F(MainWindowTest, TheTrayTooltipIsTheTitleWhileIdleAndAfterARefusedAction) {
  alarm.PutProgram(2, ShutDownDueAt(2, 12, 1, 3));  // Tuesday 12:01, 3 s
  // Only one call is refused, and it has to be arranged before the countdown runs out.
  fake.failOnce("ExitWindowsEx");
  Start();  // Tuesday 12:00:00
  ASSERT_TRUE(app.click(window.SpeedButton5));
  const std::size_t hidden = Mark();
  Wait(59'500);
  EXPECT_EQ(window.RxTrayIcon1.Hint(), "Veltrane 2.0.2");
  EXPECT_TRUE(PeerCallsSince(hidden, "RxTrayIcon1.Hint").empty()) << "idle: nothing changes";
  Wait(1000);  // 12:01:00.5: the countdown starts in the tray
  ASSERT_TRUE(state.ShutdownInProgress);
  EXPECT_EQ(window.RxTrayIcon1.Hint(), "Veltrane 2.0.2\r\nShut down in 3 s");
  // This reaches 12:01:04.5, past the end of the 3 s delay that began at 12:01.
  Wait(4000);  // run out and refused: the window is back, idle again
  ASSERT_FALSE(state.ShutdownInProgress);
  ASSERT_EQ(fake.exitRequests.size(), 1u);
  // The button takes a click only while the window is on the screen, so this also shows that the
  // refusal brought it back.
  ASSERT_TRUE(app.click(window.SpeedButton5));
  EXPECT_EQ(window.RxTrayIcon1.Hint(), "Veltrane 2.0.2");
}

// In the tray the clock only needs to look for a due program, once a minute at the minute's
// start; the caption nobody sees is left alone and is current again the moment it shows.
TEST_F(MainWindowTest, InTheTrayTheClockWakesForTheMinuteAndIsCurrentOnceShown) {
  alarm.PutProgram(2, ShutDownDueAt(2, 12, 3, 5));  // Tuesday 12:03
  Start();                                          // Tuesday 12:00:00
  ASSERT_TRUE(app.click(window.SpeedButton5));
  const std::size_t hidden = Mark();
  Wait(1000);
  // Counted from the tick at 12:00:01, 59 s lead to the minute and 20 ms more put the tick safely
  // inside it.
  EXPECT_EQ(window.Timer1.Interval(), 59020u) << "just past 12:01:00";
  Wait(149'500);  // 12:02:30.5
  EXPECT_TRUE(PeerCallsSince(hidden, "MainWindow.Caption").empty());

  ASSERT_TRUE(app.clickTray(window.RxTrayIcon1));
  EXPECT_EQ(window.Caption(), "Tue, 12:02:30");
  // It is 12:02:30.5, so showing the window must cut the long tray interval to the half second
  // left; otherwise the caption would stand still until the minute.
  EXPECT_EQ(window.Timer1.Interval(), 500u) << "to the next second";
  Wait(1000);
  EXPECT_EQ(window.Caption(), "Tue, 12:02:31");

  ASSERT_TRUE(app.click(window.SpeedButton5));
  // From 12:02:31.5 this stops one millisecond short of the due minute, to show that nothing
  // starts early.
  Wait(28'499);  // 12:02:59.999
  EXPECT_FALSE(state.ShutdownInProgress);
  Wait(1000);
  EXPECT_TRUE(state.ShutdownInProgress) << "in the first second of 12:03";
  EXPECT_EQ(state.SelectedProgram, 2);
  // The tick came at 12:03:00.020, so 980 ms remain to the next full second.
  EXPECT_EQ(window.Timer1.Interval(), 980u) << "a countdown ticks on every second";
}

TEST_F(MainWindowTest, HelpShowsTheFileBesideTheExecutable) {
  Start();
  // The fixture's default finds no file at all; this one finds the help file and nothing else.
  app.fileExists = [](const std::string& path) { return path == kHelpPath; };
  ASSERT_TRUE(app.click(window.SpeedButton7));
  EXPECT_EQ(app.helpShown, std::vector<std::string>{kHelpPath});
  EXPECT_TRUE(app.messageBoxes.empty());
}

// F1 is the Help button's key: shown where the button would show it, held back with it
// while a countdown locks the window.
TEST_F(MainWindowTest, F1ShowsTheHelpAsTheHelpButtonDoesAndNotDuringACountdown) {
  Start();
  app.fileExists = [](const std::string& path) { return path == kHelpPath; };
  ASSERT_TRUE(app.pressDialogKey(window, widgets::DialogKey::Help));
  EXPECT_EQ(app.helpShown, std::vector<std::string>{kHelpPath});
  ASSERT_TRUE(app.click(window.SpeedButton8));
  ASSERT_TRUE(state.ShutdownInProgress);
  // The key is refused like the disabled button, and the count stays at the one showing from
  // before the countdown.
  EXPECT_FALSE(app.pressDialogKey(window, widgets::DialogKey::Help));
  EXPECT_EQ(app.helpShown.size(), 1u);
}

TEST_F(MainWindowTest, HelpWithoutAFileShowsTheMessageAndTheWindowStaysUsable) {
  Start();
  ASSERT_TRUE(app.click(window.SpeedButton7));
  EXPECT_TRUE(app.helpShown.empty());
  ASSERT_EQ(app.messageBoxes.size(), 1u);
  EXPECT_NE(app.messageBoxes[0].text.find(kHelpPath), std::string::npos);
  // The notice about the absent file is a message box but does not count as an error box.
  EXPECT_TRUE(app.errorBoxes().empty());
  ASSERT_TRUE(app.click(window.SpeedButton2));
  EXPECT_EQ(window.Label2.Caption(), "2");
  Wait(1000);
  EXPECT_EQ(window.Caption(), "Tue, 12:00:01");
}

TEST_F(MainWindowTest, TheInfoDialogClosesEitherWayAndLeavesTheWindowAsItWas) {
  struct Way {
    const char* name;
    std::function<bool(widgets::PlainApplication&, TAboutBox&)> close;
  };
  const Way ways[] = {
      {"OK", [](widgets::PlainApplication& a, TAboutBox& box) { return a.click(box.OKButton); }},
      {"close box", [](widgets::PlainApplication& a, TAboutBox& box) { return a.closeForm(box); }},
      {"Enter", [](widgets::PlainApplication& a,
                   TAboutBox& box) { return a.pressDialogKey(box, widgets::DialogKey::Enter); }},
      {"Esc", [](widgets::PlainApplication& a,
                 TAboutBox& box) { return a.pressDialogKey(box, widgets::DialogKey::Escape); }},
  };
  Start();
  // Start minimized is switched on so that a second run of the first activation, when the dialog
  // closes, would show itself by minimizing the window.
  ASSERT_TRUE(app.click(window.CheckBox1));
  Wait(1000);
  ASSERT_TRUE(alarm.StartMinimized());
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    // The hook runs while the dialog is modal, inside the click on SpeedButton4 below, and has to
    // close the dialog for that click to return. It is set anew for each way.
    app.onModal = [&](widgets::Form& form) {
      EXPECT_EQ(&form, &aboutBox);
      EXPECT_TRUE(aboutBox.Visible());
      EXPECT_FALSE(app.click(window.SpeedButton2)) << "the main window takes no input";
      EXPECT_TRUE(way.close(app, aboutBox));
    };
    ASSERT_TRUE(app.click(window.SpeedButton4));
    EXPECT_FALSE(aboutBox.Visible());
    EXPECT_FALSE(aboutBox.IsModal());
    EXPECT_EQ(CountEffects("Activate(MainWindow)"), 1);
    EXPECT_FALSE(app.IsMinimized()) << "start minimized acts only at the start";
    EXPECT_FALSE(window.RxTrayIcon1.Active());
    EXPECT_TRUE(window.Timer1.Enabled());
    EXPECT_EQ(state.SelectedProgram, 1);
    EXPECT_TRUE(app.click(window.SpeedButton1));
    // Back goes from 1 to 10 and Next returns to 1, so the next pass finds the selection it checks
    // for.
    EXPECT_TRUE(app.click(window.SpeedButton2));
  }
}

// The whole course of time runs inside the modal hook, which shows that the clock and the due
// check do not wait for the dialog. The program is number 6 so that the change of selection can be
// seen.
TEST_F(MainWindowTest, AProgramFallingDueWhileTheInfoDialogIsOpenStartsItsCountdown) {
  alarm.PutProgram(6, ShutDownDueAt(2, 12, 1, 120));
  app.onModal = [&](widgets::Form&) {
    Wait(59000);
    EXPECT_FALSE(state.ShutdownInProgress);
    EXPECT_EQ(window.Caption(), "Tue, 12:00:59");
    Wait(1000);
    EXPECT_TRUE(state.ShutdownInProgress);
    EXPECT_EQ(window.Label2.Caption(), "6");
    Wait(1000);
    // One second into a 120 s delay leaves 119 s.
    EXPECT_EQ(window.Caption(), "Shutdown in progress - time left: 0 h, 1 min, 59 sec.");
    EXPECT_TRUE(aboutBox.IsModal());
    EXPECT_TRUE(app.click(aboutBox.OKButton));
  };
  Start();
  ASSERT_TRUE(app.click(window.SpeedButton4));
  EXPECT_FALSE(aboutBox.Visible());
  // The countdown outlives the dialog, so the button that opened it is now locked.
  EXPECT_FALSE(window.SpeedButton4.Enabled());
}

}  // namespace
}  // namespace veltrane::testing
