// Showing a program in the controls and reading it back.

#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "main_window_fixture.h"

namespace veltrane::testing {
namespace {

TEST_F(MainWindowTest, HeadingShowsTheSelectedProgramInItsOwnLabel) {
  state.SelectedProgram = 7;
  Start();
  EXPECT_EQ(window.Label1.Caption(), "Settings for shutdown program #");
  EXPECT_EQ(window.Label2.Caption(), "7");
}

// A record may carry several action flags, but the radio buttons can show only one. The rows fix
// the order of precedence: ShutDown before Reboot before PowerOff before LogOff. With power off
// and reboot both set, Reboot is the one checked.
TEST_F(MainWindowTest, OneActionIsSelectedByPriorityAndReadBackAlone) {
  struct Case {
    const char* name;
    std::uint8_t logOff, powerOff, reboot, shutDown;
    widgets::RadioButton* selected;
  };
  const std::vector<Case> cases = {
      {"none", 0, 0, 0, 0, nullptr},
      {"log off", 1, 0, 0, 0, &window.LogOff},
      {"log off and shut down", 1, 0, 0, 1, &window.ShutDown},
      {"log off and power off", 1, 1, 0, 0, &window.PowerOff},
      {"power off and reboot", 0, 1, 1, 0, &window.Reboot},
      {"all four", 1, 1, 1, 1, &window.ShutDown},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ShutdownProgram program;
    program.LogOff = c.logOff;
    program.PowerOff = c.powerOff;
    program.Reboot = c.reboot;
    program.ShutDown = c.shutDown;
    alarm.PutProgram(1, program);

    window.UpdateAll();
    for (widgets::RadioButton* radio :
         {&window.LogOff, &window.PowerOff, &window.Reboot, &window.ShutDown}) {
      EXPECT_EQ(radio->Checked(), radio == c.selected) << radio->Name();
    }

    // Shown, not edited: the record keeps its bytes. An edit stores what the window shows.
    window.InputAll();
    EXPECT_EQ(Stored(1), program);
    // Ticking a box that has nothing to do with the action is enough of an edit to have the whole
    // window stored. The row with all four flags set then comes back with ShutDown 1 and the other
    // three 0.
    window.CheckBox3.SetChecked(true);
    window.InputAll();
    const ShutdownProgram stored = Stored(1);
    EXPECT_EQ(stored.LogOff, c.selected == &window.LogOff ? 1 : 0);
    EXPECT_EQ(stored.PowerOff, c.selected == &window.PowerOff ? 1 : 0);
    EXPECT_EQ(stored.Reboot, c.selected == &window.Reboot ? 1 : 0);
    EXPECT_EQ(stored.ShutDown, c.selected == &window.ShutDown ? 1 : 0);
  }
}

// Each box is clamped by itself, after the delay has been split into hours, minutes and seconds.
// 25 * 3600 + 61 splits into 25 h, 1 min, 1 s and shows as 23, 1, 1; clamping the total to one day
// instead would show 23, 59, 59. A negative delay shows as zeros.
TEST_F(MainWindowTest, SpinEditsShowTheNearestBoundAndAnEditStoresWhatTheyShow) {
  struct Case {
    std::int32_t delay, hour, minute;
    int shownHours, shownMinutes, shownSeconds, shownHour, shownMinute;
    // What the delay becomes once the window is edited: the three shown boxes put together again,
    // so 90061 turns into 23 * 3600 + 61 = 82861.
    std::int32_t storedDelay;
  };
  // The ends of the range catch arithmetic that overflows: the smallest value has no positive
  // counterpart in 32 bits. The largest, 2147483647, is 596523 h, 14 min, 7 s, and only its hours
  // are cut, to 23.
  constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  const std::vector<Case> cases = {
      {3661, 0, 0, 1, 1, 1, 0, 0, 3661},
      {86399, 23, 59, 23, 59, 59, 23, 59, 86399},
      {25 * 3600 + 61, 24, 75, 23, 1, 1, 23, 59, 23 * 3600 + 61},
      {-1, -1, -5, 0, 0, 0, 0, 0, 0},
      {-3661, 12, 30, 0, 0, 0, 12, 30, 0},
      {kMin, 0, 0, 0, 0, 0, 0, 0, 0},
      {kMax, 0, 0, 23, 14, 7, 0, 0, 23 * 3600 + 14 * 60 + 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.delay);
    ShutdownProgram program;
    program.DelaySeconds.set(c.delay);
    program.Hour.set(c.hour);
    program.Minute.set(c.minute);
    alarm.PutProgram(1, program);

    window.UpdateAll();
    EXPECT_EQ(window.SpinEdit5.Value(), c.shownHours);
    EXPECT_EQ(window.SpinEdit4.Value(), c.shownMinutes);
    EXPECT_EQ(window.SpinEdit3.Value(), c.shownSeconds);
    EXPECT_EQ(window.SpinEdit1.Value(), c.shownHour);
    EXPECT_EQ(window.SpinEdit2.Value(), c.shownMinute);

    window.InputAll();
    // Clamping happens in the display alone: while no control is edited, an hour of 24 stays 24 in
    // the store although the box says 23.
    EXPECT_EQ(Stored(1), program);
    window.CheckBox3.SetChecked(true);
    window.InputAll();
    EXPECT_EQ(Stored(1).DelaySeconds.get(), c.storedDelay);
    EXPECT_EQ(Stored(1).Hour.get(), c.shownHour);
    EXPECT_EQ(Stored(1).Minute.get(), c.shownMinute);
  }
}

TEST_F(MainWindowTest, EveryFieldSurvivesAShowAndReadBack) {
  ShutdownProgram program = ShutDownDueAt(5, 7, 45, 100);
  program.Days[0] = 1;
  program.Forced = 1;
  program.AutoLogon = 1;
  program.BringToFront = 1;
  program.UserName.assign("alice");
  // The stored password is scrambled with the user name as key, so the window can show "secret"
  // only if it unscrambles with the name from the same record.
  program.Password.assign(TAlarm::ScramblePassword("alice", "secret"));
  alarm.PutProgram(4, program);
  alarm.SetStartMinimized(true);
  state.SelectedProgram = 4;

  window.UpdateAll();
  EXPECT_TRUE(window.Sunday.Down());
  EXPECT_TRUE(window.Friday.Down());
  EXPECT_FALSE(window.Monday.Down());
  EXPECT_TRUE(window.SpeedButton3.Down());
  EXPECT_EQ(window.SpeedButton3.Caption(), "Activated");
  EXPECT_EQ(window.UsernameEdit.Text(), "alice");
  EXPECT_EQ(window.PasswordEdit.Text(), "secret");
  EXPECT_TRUE(window.CheckBox1.Checked());
  EXPECT_TRUE(window.CheckBox3.Checked());

  // The store is emptied behind the window's back, so that what InputAll puts there can come only
  // from the window's side. InputAll therefore has to write the shown program even when no control
  // was edited; skipping the write would leave the blank record.
  alarm.PutProgram(4, ShutdownProgram{});
  alarm.SetStartMinimized(false);
  window.InputAll();
  EXPECT_EQ(Stored(4), program);
  EXPECT_TRUE(alarm.StartMinimized());
  EXPECT_EQ(state.EditBuffer, program);
}

// The name is the key of the stored password, so a changed name alone would make the old bytes
// unscramble to something else. The tick has to store the password again under the new name, while
// the edit goes on showing the plain text.
TEST_F(MainWindowTest, ANewUserNameRescramblesTheShownPassword) {
  fake.platformId = kWin32Windows;
  ShutdownProgram program;
  program.UserName.assign("alice");
  program.Password.assign(TAlarm::ScramblePassword("alice", "secret"));
  alarm.PutProgram(1, program);
  Start();
  ASSERT_EQ(window.PasswordEdit.Text(), "secret");

  ASSERT_TRUE(app.type(window.UsernameEdit, "Bob"));
  Wait(1000);
  EXPECT_EQ(window.PasswordEdit.Text(), "secret");
  EXPECT_EQ(Stored(1).UserName.value(), "aliceBob");
  EXPECT_EQ(Stored(1).Password.value(), TAlarm::ScramblePassword("aliceBob", "secret"));
  // Makes sure the two names really give different bytes; without that, the comparison above would
  // also pass for a password left as it was.
  EXPECT_NE(Stored(1).Password.value(), TAlarm::ScramblePassword("alice", "secret"));

  window.UsernameEdit.userSetText("");
  Wait(1000);
  EXPECT_EQ(window.PasswordEdit.Text(), "secret");
  EXPECT_EQ(Stored(1).Password.value(), TAlarm::ScramblePassword("", "secret"));
}

// SetText is not held to the 32 the layout gives both edits as their limit: 35 and 36 bytes arrive
// in the record. The cut is therefore made on the way into the store, at 36 bytes at most.
TEST_F(MainWindowTest, LongTextsAreCutToWholeCharactersWithin36Bytes) {
  const std::string e = "\xC3\xA9";  // é, two bytes
  std::string name = "a";
  for (int i = 0; i < 20; ++i) name += e;  // 41 bytes; byte 36 is the middle of an é
  std::string ascii(40, 'x');
  window.UsernameEdit.SetText(name);
  window.PasswordEdit.SetText(ascii);

  window.InputAll();
  const std::string storedName = Stored(1).UserName.value();
  // A cut after 36 bytes would keep the first half of an é, so it falls one byte earlier: one a
  // and 17 times é make 35 bytes.
  EXPECT_EQ(storedName, name.substr(0, 35));
  // The password must be scrambled under the name as cut, since the cut name is all that remains
  // for reading it back. Its own 40 letters, one byte each, stop at exactly 36.
  EXPECT_EQ(TAlarm::UnscramblePassword(storedName, Stored(1).Password.value()),
            std::string(36, 'x'));

  window.UpdateAll();
  EXPECT_EQ(window.UsernameEdit.Text(), name.substr(0, 35));
}

TEST_F(MainWindowTest, AutomaticLogonIsAvailableOnlyOn9xWithoutLogOffWhileIdle) {
  struct Case {
    const char* name;
    std::uint32_t platformId;
    bool logOff;
    bool countdown;
    bool enabled;
    // Whether the platform was looked up at all. Log off rules the group out before the system is
    // asked, hence false there; a countdown is no such shortcut, and the call is still made.
    bool platformAsked;
  };
  const std::vector<Case> cases = {
      {"9x, shut down, idle", kWin32Windows, false, false, true, true},
      {"9x, log off", kWin32Windows, true, false, false, false},
      {"NT", kVER_PLATFORM_WIN32_NT, false, false, false, true},
      {"9x, during a countdown", kWin32Windows, false, true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake.platformId = c.platformId;
    state.ShutdownInProgress = c.countdown;
    ShutdownProgram program;
    program.LogOff = c.logOff ? 1 : 0;
    program.ShutDown = c.logOff ? 0 : 1;
    program.UserName.assign("alice");
    alarm.PutProgram(1, program);
    fake.calls.clear();

    window.UpdateAll();
    EXPECT_EQ(fake.callsStartingWith("GetVersionExA").size(), c.platformAsked ? 1u : 0u);
    for (const widgets::Control* control : std::vector<const widgets::Control*>{
             &window.AutoLogon, &window.UsernameLabel, &window.PasswordLabel, &window.UsernameEdit,
             &window.PasswordEdit}) {
      EXPECT_EQ(control->Enabled(), c.enabled) << control->Name();
    }
    EXPECT_EQ(window.UsernameEdit.Text(), "alice");
  }
}

TEST_F(MainWindowTest, SelectingLogOffGreysTheLogonGroupAtTheNextTickAndKeepsItsContents) {
  fake.platformId = kWin32Windows;
  Start();
  ASSERT_TRUE(app.click(window.AutoLogon));
  ASSERT_TRUE(app.type(window.UsernameEdit, "alice"));

  // A click only changes the radio buttons; reading the controls and greying the group happen in
  // the timer's tick.
  ASSERT_TRUE(app.click(window.LogOff));
  EXPECT_TRUE(window.UsernameEdit.Enabled()) << "nothing reacts before the tick";
  Wait(1000);
  EXPECT_FALSE(window.AutoLogon.Enabled());
  EXPECT_FALSE(window.UsernameEdit.Enabled());
  EXPECT_EQ(Stored(1).UserName.value(), "alice");
  EXPECT_EQ(Stored(1).AutoLogon, 1);

  ASSERT_TRUE(app.click(window.Reboot));
  Wait(1000);
  EXPECT_TRUE(window.AutoLogon.Enabled());
  EXPECT_TRUE(window.PasswordEdit.Enabled());
  EXPECT_EQ(window.UsernameEdit.Text(), "alice");
}

TEST_F(MainWindowTest, DisableHintsSwitchesTheProgramsHintsFromTheNextTick) {
  Start();
  ASSERT_TRUE(app.ShowHint());
  ASSERT_TRUE(app.click(window.CheckBox2));
  EXPECT_TRUE(app.ShowHint());
  Wait(1000);
  EXPECT_FALSE(app.ShowHint());
  EXPECT_TRUE(alarm.DisableHints());
  ASSERT_TRUE(app.click(window.CheckBox2));
  Wait(1000);
  EXPECT_TRUE(app.ShowHint());
}

TEST_F(MainWindowTest, ARepeatedShowChangesNoControlAndEndsWithTheWindowUpdate) {
  ShutdownProgram program = ShutDownDueAt(3, 8, 15, 3725);
  program.UserName.assign("alice");
  alarm.PutProgram(1, program);
  window.UpdateAll();

  // Taken after the first UpdateAll, whose work on the controls does not count. From here on the
  // controls already show the record, and setting one to the value it has must not reach its peer.
  const std::size_t mark = Mark();
  app.effects.clear();
  window.InputAll();
  window.UpdateAll();
  EXPECT_EQ(PeerCallsSince(mark, ""), std::vector<std::string>{});
  EXPECT_EQ(app.effects, std::vector<std::string>{"UpdateWindow(MainWindow)"});
}

TEST_F(MainWindowTest, HintsFollowTheLayout) {
  const std::string logonHint =
      "Automatic logon support - Win95/98 only! \r\nPlease read the online help!";
  const std::vector<std::pair<const widgets::Control*, std::string>> cases = {
      {&window.SpeedButton8, "Shutdown with these\r\nsettings now?"},
      {&window.GroupBox11, ""},
      {&window.UsernameEdit, logonHint},
      {&window.PasswordEdit, logonHint},
      {&window.Label4, "Click to select one or more days..."},
      {&window.Label12, "Set shutdown time..."},
      {&window.Label14, "Delays this shutdown for\r\nhours-minutes-seconds."},
      {&window.CheckBox1, ""},
      {&window.CheckBox2, ""},
      {&window.SpeedButton6, ""},
      {&window.SpeedButton7, ""},
  };
  for (const auto& [control, hint] : cases)
    EXPECT_EQ(control->ShownHint(), hint) << control->Name();
}

// A damaged record (a hand-made or broken settings file) is shown as the due check and the
// countdown read it, and keeps its bytes while the window ticks over it: showing it never
// turns a program that is never due into one that fires, and the countdown lasts what the
// delay boxes show.
TEST(DamagedRecord, WindowShowsWhatTheDueCheckAndTheCountdownDo) {
  constexpr int kTuesday = 2;
  struct Case {
    const char* name;
    void (*damage)(ShutdownProgram&);
    int hour, minute;  // the moment the window's reading of the record would be due
    const char* days;  // the day buttons shown down, Sunday first
    int shownHour, shownMinute;
    const char* timerMode;
    int delayHours, delayMinutes, delaySeconds;
    bool fires;
  };
  // The clock stands at the moment the clamped reading gives, for example 23:00 for hour 99, where
  // a due check that clamped as the boxes do would fire. A day byte counts only when it is 1, so 2
  // and 0xFF both leave the button up. With every byte 0xFF the numbers read as -1 and show as 0.
  const Case cases[] = {
      {"a sound record", [](ShutdownProgram&) {}, 12, 0, "0010000", 12, 0, "Activated", 0, 0, 5,
       true},
      {"day byte 2", [](ShutdownProgram& p) { p.Days[kTuesday] = 2; }, 12, 0, "0000000", 12, 0,
       "Activated", 0, 0, 5, false},
      {"hour 99", [](ShutdownProgram& p) { p.Hour.set(99); }, 23, 0, "0010000", 23, 0,
       "Deactivated", 0, 0, 5, false},
      {"minute 99", [](ShutdownProgram& p) { p.Minute.set(99); }, 12, 59, "0010000", 12, 59,
       "Deactivated", 0, 0, 5, false},
      {"every byte 0xFF",
       [](ShutdownProgram& p) { std::memset(static_cast<void*>(&p), 0xFF, sizeof p); }, 0, 0,
       "0000000", 0, 0, "Deactivated", 0, 0, 0, false},
      {"the largest delay", [](ShutdownProgram& p) { p.DelaySeconds.set(0x7FFFFFFF); }, 12, 0,
       "0010000", 12, 0, "Activated", 23, 14, 7, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WindowRun run;
    auto& [system, store, module, application, about, main] = run;
    ShutdownProgram damaged = ShutDownDueAt(kTuesday, 12, 0, 5);
    c.damage(damaged);
    store.PutProgram(1, damaged);
    system.setLocalTime(2026, 12, 15, c.hour, c.minute, 0);  // a Tuesday

    application.Run(main);
    // Two ticks pass in 2.5 seconds: the first starts a due program, the second writes the
    // countdown into the caption. The shortest delay here that fires is 5 s, so no countdown has
    // ended yet.
    for (int ms = 0; ms < 2500; ++ms) {
      system.advance(1);
      application.advance(1);
    }

    std::string days;
    for (const widgets::SpeedButton* day :
         {&main.Sunday, &main.Monday, &main.Tuesday, &main.Wednesday, &main.Thursday, &main.Friday,
          &main.Saturday})
      days += day->Down() ? '1' : '0';
    EXPECT_EQ(days, c.days);
    EXPECT_EQ(main.SpinEdit1.Value(), c.shownHour);
    EXPECT_EQ(main.SpinEdit2.Value(), c.shownMinute);
    EXPECT_EQ(main.SpeedButton3.Caption(), c.timerMode);
    EXPECT_EQ(main.SpinEdit5.Value(), c.delayHours);
    EXPECT_EQ(main.SpinEdit4.Value(), c.delayMinutes);
    EXPECT_EQ(main.SpinEdit3.Value(), c.delaySeconds);

    ShutdownProgram stored;
    store.GetProgram(1, stored);
    EXPECT_EQ(stored, damaged) << "the stored bytes stay until the user edits the program";
    EXPECT_EQ(module.ShutdownInProgress, c.fires);
    if (c.fires) {
      // The countdown counts what the delay boxes show, from the tick after the start.
      const int shown = c.delayHours * 3600 + c.delayMinutes * 60 + c.delaySeconds;
      // The largest delay counts 23 * 3600 + 14 * 60 + 7 = 83647 seconds, the clamped figure, not
      // the 2147483647 in the record.
      EXPECT_EQ(module.CountdownEnd - module.CountdownStart, shown);
      EXPECT_EQ(
          main.Caption().rfind(
              "Shutdown in progress - time left: " + std::to_string(c.delayHours) + " h, ", 0),
          0u)
          << main.Caption();
    } else {
      EXPECT_FALSE(store.FindDueProgram());
    }
  }
}

}  // namespace
}  // namespace veltrane::testing
