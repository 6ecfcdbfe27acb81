#include "engine/clock_tick.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "engine/headless_window.h"
#include "engine_test_support.h"

namespace veltrane::testing {
namespace {

// The headless window with each operation logged into the fake's call list, so that window
// and system calls can be checked in one order.
class LoggingWindow : public CountdownWindow {
 public:
  LoggingWindow(HeadlessWindow& inner, FakeSystem& fake) : inner_(inner), fake_(fake) {}
  void InputAll() override { Log("InputAll"), inner_.InputAll(); }
  void UpdateAll() override { Log("UpdateAll"), inner_.UpdateAll(); }
  void SetCaption(const std::string& text) override {
    Log("SetCaption(" + text + ")"), inner_.SetCaption(text);
  }
  void LockControls() override { Log("LockControls"), inner_.LockControls(); }
  void ShowAbortButton() override { Log("ShowAbortButton"), inner_.ShowAbortButton(); }
  void ShowExitButton() override { Log("ShowExitButton"), inner_.ShowExitButton(); }
  void BringWindowToFront() override { Log("BringWindowToFront"), inner_.BringWindowToFront(); }
  void StopTimer() override { Log("StopTimer"), inner_.StopTimer(); }
  void StartTimer() override { Log("StartTimer"), inner_.StartTimer(); }
  void LeaveShutdownMode() override { Log("LeaveShutdownMode"), inner_.LeaveShutdownMode(); }
  void AnnounceCountdown(const std::string& text) override {
    Log("AnnounceCountdown(" + text + ")"), inner_.AnnounceCountdown(text);
  }
  void WithdrawAnnouncement() override {
    Log("WithdrawAnnouncement"), inner_.WithdrawAnnouncement();
  }
  void TellRefusal(const std::string& text) override {
    Log("TellRefusal(" + text + ")"), inner_.TellRefusal(text);
  }
  void TellNoAnswerYet(const std::string& text) override {
    Log("TellNoAnswerYet(" + text + ")"), inner_.TellNoAnswerYet(text);
  }
  void TellSaveFailure(const std::string& text) override {
    Log("TellSaveFailure(" + text + ")"), inner_.TellSaveFailure(text);
  }
  bool CaptionVisible() const override { return inner_.CaptionVisible(); }
  void SetTickInterval(std::uint32_t milliseconds) override {
    inner_.SetTickInterval(milliseconds);
  }

 private:
  void Log(const std::string& text) { fake_.calls.push_back("window." + text); }
  HeadlessWindow& inner_;
  FakeSystem& fake_;
};

class ClockTickTest : public ::testing::Test {
 protected:
  ClockTickTest() { window.UpdateAll(); }

  // The calls since the last mark, window and system alike.
  std::vector<std::string> CallsSinceMark() const {
    return std::vector<std::string>(fake.calls.begin() + static_cast<std::ptrdiff_t>(mark_),
                                    fake.calls.end());
  }
  void Mark() { mark_ = fake.calls.size(); }

  FakeSystem fake;
  TAlarm alarm{fake};
  ModuleState state;
  HeadlessWindow window{alarm, state};
  LoggingWindow logged{window, fake};
  RecordingEnd end;
  ClockTick clock{alarm, fake, logged, state, end};

 private:
  std::size_t mark_ = 0;
};

TEST(TickSeconds, TruncatesUnsignedMilliseconds) {
  EXPECT_EQ(ClockTick::TickSeconds(0), 0);
  EXPECT_EQ(ClockTick::TickSeconds(999), 0);
  EXPECT_EQ(ClockTick::TickSeconds(1000), 1);
  EXPECT_EQ(ClockTick::TickSeconds(2147483648u), 2147483);
  EXPECT_EQ(ClockTick::TickSeconds(4294967295u), 4294967);
}

TEST_F(ClockTickTest, NowSecondsCorrectsOneWrapOnly) {
  fake.tickCount = 5000;
  EXPECT_EQ(clock.NowSeconds(10), 5 + 4294967);
  fake.tickCount = 10000;
  EXPECT_EQ(clock.NowSeconds(10), 10) << "equal is no wrap";
  fake.tickCount = 10999;
  EXPECT_EQ(clock.NowSeconds(10), 10);
}

// Any non-zero BringToFront byte brings the window, not only the 1 that the program writes.
TEST_F(ClockTickTest, ANonZeroBringToFrontByteBringsTheWindowAtTheStart) {
  for (const std::uint8_t bringToFront : {0, 1, 2}) {
    SCOPED_TRACE("BringToFront byte " + std::to_string(bringToFront));
    state = ModuleState();
    ShutdownProgram due = DueAt(2, 14, 30, 45);
    due.BringToFront = bringToFront;
    alarm.PutProgram(4, due);
    // A week apart: a program begins once in its minute.
    fake.setLocalTime(2026, 12, 15 + 7 * bringToFront, 14, 30, 0);
    Mark();
    clock.Timer1Timer();
    ASSERT_TRUE(state.ShutdownInProgress);
    const auto calls = CallsSinceMark();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "window.BringWindowToFront"),
              bringToFront != 0 ? 1 : 0);
  }
}

TEST_F(ClockTickTest, IdleTickShowsTheClockThenStartsTheDueProgram) {
  ShutdownProgram due = DueAt(2, 14, 30, 45);
  due.BringToFront = 1;
  alarm.PutProgram(4, due);
  fake.setLocalTime(2026, 12, 15, 14, 30, 0);
  fake.tickCount = 7500;
  Mark();

  clock.Timer1Timer();

  EXPECT_EQ(
      CallsSinceMark(),
      (std::vector<std::string>{
          "window.InputAll", "window.UpdateAll", "GetLocalTime", "window.SetCaption(Tue, 14:30:00)",
          "GetLocalTime", "SettingsDirectory", "CreateFileA(" + kLastRunPath + ",read)",
          "window.InputAll", "window.UpdateAll",
          // Remembered before anything can end the run.
          "SettingsDirectory", "CreateDirectoryA(/home/tester/.config/veltrane/)",
          "CreateFileA(" + kLastRunPath + ".tmp,create)", "WriteFile(12)",
          "FlushFileBuffers(" + kLastRunPath + ".tmp)", "CloseHandle(" + kLastRunPath + ".tmp)",
          "ReplaceFileA(" + kLastRunPath + ")", "window.UpdateAll", "window.LockControls",
          "GetTickCount", "window.BringWindowToFront",
          "window.AnnounceCountdown(Log off in 45 s, at 14:30:45 \u2014 shutdown program 4)",
          // The aim at the next second, for the countdown and for the tick.
          "GetLocalTime", "GetLocalTime"}));
  EXPECT_TRUE(state.ShutdownInProgress);
  EXPECT_EQ(state.SelectedProgram, 4);
  EXPECT_EQ(Bytes(state.EditBuffer), Bytes(due));
  EXPECT_EQ(state.CountdownStart, 7);
  EXPECT_EQ(state.CountdownEnd, 7 + 45);
}

TEST_F(ClockTickTest, CountdownTickThatRunsOutSavesTwiceExecutesAndStillShowsTheCaption) {
  alarm.PutProgram(1, DueAt(2, 12, 0));
  window.UpdateAll();
  clock.StartCountdown(ClockTick::Choice::ShownProgram);
  fake.advance(1000);
  Mark();

  clock.Timer1Timer();

  const std::vector<std::string> calls = CallsSinceMark();
  const std::vector<std::string> head(calls.begin(), calls.begin() + 6);
  EXPECT_EQ(head, (std::vector<std::string>{"window.InputAll", "window.UpdateAll", "GetLocalTime",
                                            "GetTickCount", "window.StopTimer",
                                            "window.WithdrawAnnouncement"}));
  EXPECT_EQ(fake.callsStartingWith("ReplaceFileA(" + kSettingsPath + ")").size(), 2u)
      << "tick and execution save";
  EXPECT_EQ(fake.exitRequests, std::vector<std::uint32_t>{kEWX_LOGOFF});
  EXPECT_EQ(end.terminated, 1);
  const std::vector<std::string> tail(calls.end() - 3, calls.end());
  EXPECT_EQ(tail, (std::vector<std::string>{
                      "window.SetCaption(Shutdown in progress - time left: 0 h, 0 min, -1 sec.)",
                      "window.ShowAbortButton", "GetLocalTime"}))
      << "the caption shows the second the tick counted";
}

TEST_F(ClockTickTest, ShownVariantMakesTheShownProgramCurrentWhateverItsSchedule) {
  ShutdownProgram shown;  // inactive, no day
  shown.DelaySeconds.set(30);
  alarm.PutProgram(6, shown);
  state.SelectedProgram = 6;
  window.UpdateAll();
  fake.tickCount = 1500;

  clock.StartCountdown(ClockTick::Choice::ShownProgram);

  EXPECT_EQ(alarm.CurrentProgramNumber(), 6);
  EXPECT_EQ(Bytes(alarm.CurrentProgram()), Bytes(shown));
  EXPECT_EQ(state.CountdownEnd, 31);
  EXPECT_TRUE(window.locked);
  EXPECT_FALSE(window.broughtToFront);
}

struct SplitCase {
  std::int32_t secondsLeft;
  const char* caption;
};

TEST_F(ClockTickTest, CaptionSplitsTheTimeLeftTowardZero) {
  const SplitCase cases[] = {
      {3725, "1 h, 2 min, 5 sec."}, {59, "0 h, 0 min, 59 sec."},   {0, "0 h, 0 min, 0 sec."},
      {-1, "0 h, 0 min, -1 sec."},  {-61, "0 h, -1 min, -1 sec."}, {-3725, "-1 h, -2 min, -5 sec."},
  };
  fake.tickCount = 100000;
  for (const SplitCase& c : cases) {
    // A time left below zero is what a tick that comes late past the end shows as it acts.
    ShutdownProgram program;
    program.DelaySeconds.set(std::max(c.secondsLeft + 1, 0));
    alarm.PutProgram(1, program);
    state = ModuleState();
    window.UpdateAll();
    clock.StartCountdown(ClockTick::Choice::ShownProgram);
    fake.advance(c.secondsLeft >= 0 ? 1000u : static_cast<std::uint32_t>(-c.secondsLeft) * 1000u);
    clock.Timer1Timer();
    EXPECT_EQ(window.caption, std::string("Shutdown in progress - time left: ") + c.caption);
  }
}

TEST_F(ClockTickTest, WeekdayNamesFollowTheDate) {
  const char* names[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  for (int day = 0; day < 7; ++day) {
    fake.setLocalTime(2026, 12, 13 + day, 9, 15, 7);
    clock.Timer1Timer();
    EXPECT_EQ(window.caption, std::string(names[day]) + ", 09:15:07");
  }
}

// A logon that cannot be prepared is handled as a refusal: nothing asked for, the run goes on,
// the reason told without a box in the tick's way.
TEST_F(ClockTickTest, LogonNotPreparedLeavesTheRunGoingAndSaysWhy) {
  fake.platformId = kWin32Windows;  // the logon step runs and finds no RunOnce key
  ShutdownProgram program = DueAt(2, 12, 0);
  program.AutoLogon = 1;
  program.Reboot = 1;
  alarm.PutProgram(1, program);
  window.UpdateAll();
  clock.StartCountdown(ClockTick::Choice::ShownProgram);
  fake.advance(1000);

  clock.Timer1Timer();

  EXPECT_FALSE(state.ShutdownInProgress);
  EXPECT_EQ(window.refusals, 1);
  EXPECT_EQ(window.refusal, "Fehler beim Setzen der Daten für 'VRN'");
  EXPECT_TRUE(fake.exitRequests.empty());
  EXPECT_EQ(end.terminated, 0);
  EXPECT_TRUE(SettingsSaved(fake));
}

// A delay the window cannot show (only a damaged file holds one) counts as the window shows
// it, each field at its nearest bound: the countdown never runs longer than the boxes say,
// and a start near the top of the counter never overflows.
TEST_F(ClockTickTest, DelayCountsAsTheWindowShowsIt) {
  struct Case {
    std::int32_t delay;
    std::int32_t end;
    bool firesNext;
    const char* caption;
  };
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
  const Case cases[] = {
      {kMax, 4294967 + 83647, false, "23 h, 14 min, 6 sec."},  // shown as 23 h 14 min 7 s
      {86399, 4294967 + 86399, false, "23 h, 59 min, 58 sec."},
      {25 * 3600 + 61, 4294967 + 23 * 3600 + 61, false, "23 h, 1 min, 0 sec."},
      {kMin, 4294967, true, "0 h, 0 min, -1 sec."},
      {-5, 4294967, true, "0 h, 0 min, -1 sec."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.delay);
    FakeSystem fresh;
    TAlarm store(fresh);
    ModuleState countdown;
    HeadlessWindow headless(store, countdown);
    RecordingEnd ended;
    ClockTick tick(store, fresh, headless, countdown, ended);
    ShutdownProgram program;
    program.DelaySeconds.set(c.delay);
    store.PutProgram(1, program);
    headless.UpdateAll();
    fresh.tickCount = 4294967295u;  // the largest start reading

    tick.StartCountdown(ClockTick::Choice::ShownProgram);
    EXPECT_EQ(countdown.CountdownEnd, c.end);
    fresh.advance(1001);  // across the wrap
    tick.Timer1Timer();

    EXPECT_EQ(headless.timerStopped, c.firesNext);
    EXPECT_EQ(ended.terminated, c.firesNext ? 1 : 0);
    EXPECT_EQ(headless.caption, std::string("Shutdown in progress - time left: ") + c.caption);
  }
}

// What a countdown's notice says: the action, the time left and the wall clock's time at the
// end (the notice keeps its text while the time runs; across midnight with the day), the
// program.
TEST_F(ClockTickTest, AnnouncementNamesActionSpanEndAndProgram) {
  struct Case {
    int delay;
    std::uint8_t ShutdownProgram::*action;
    const char* text;
    int startMinute = 0;  // of 12:00 (Tuesday), or of 23:00 with late
    bool late = false;
  };
  const Case cases[] = {
      {300, &ShutdownProgram::PowerOff,
       "Power off in 5 min 0 s, at 12:05:00 \u2014 shutdown program 3"},
      {3725, &ShutdownProgram::Reboot,
       "Restart in 1 h 2 min 5 s, at 13:02:05 \u2014 shutdown program 3"},
      {3600, &ShutdownProgram::ShutDown,
       "Shut down in 1 h 0 min 0 s, at 13:00:00 \u2014 shutdown program 3"},
      {0, &ShutdownProgram::LogOff, "Log off in 0 s, at 12:00:00 \u2014 shutdown program 3"},
      {150, &ShutdownProgram::PowerOff,
       "Power off in 2 min 30 s, at 00:01:30 on Wed \u2014 shutdown program 3", 59, true},
      {30, &ShutdownProgram::PowerOff, "Power off in 30 s, at 23:59:30 \u2014 shutdown program 3",
       59, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    fake.localTime.wHour = c.late ? 23 : 12;
    fake.localTime.wMinute = static_cast<std::uint16_t>(c.startMinute);
    ShutdownProgram program = DueAt(2, 9, 0, c.delay);
    program.*c.action = 1;
    alarm.PutProgram(3, program);
    state.SelectedProgram = 3;
    state.ShutdownInProgress = false;
    window.UpdateAll();
    clock.StartCountdown(ClockTick::Choice::ShownProgram);
    EXPECT_EQ(window.announcement, c.text);
  }
}

// A refused request leaves the run going: out of shutdown-in-progress, the user told why
// without a box, the clock on the caption again; the action is asked for once only.
TEST_F(ClockTickTest, RefusedRequestLeavesTheRunGoingAndSaysWhy) {
  ShutdownProgram program = DueAt(2, 12, 0, 0);
  program.PowerOff = 1;
  alarm.PutProgram(1, program);
  fake.fail("ExitWindowsEx");
  window.UpdateAll();
  clock.Timer1Timer();
  ASSERT_TRUE(state.ShutdownInProgress);
  fake.advance(1000);
  Mark();

  clock.Timer1Timer();

  EXPECT_EQ(fake.exitRequests, std::vector<std::uint32_t>{kEWX_POWEROFF});
  EXPECT_EQ(end.terminated, 0);
  EXPECT_FALSE(state.ShutdownInProgress);
  EXPECT_FALSE(window.timerStopped);
  EXPECT_FALSE(window.locked);
  EXPECT_FALSE(window.abortShown);
  EXPECT_EQ(window.refusals, 1);
  EXPECT_EQ(window.refusal, "The system refused to turn the power off: Access is denied.");
  EXPECT_EQ(window.announcement, "") << "the countdown's notice went before the request";
  const std::vector<std::string> calls = CallsSinceMark();
  const std::vector<std::string> tail(calls.end() - 5, calls.end());
  EXPECT_EQ(tail[0], "window.LeaveShutdownMode");
  EXPECT_EQ(tail[1],
            "window.TellRefusal(The system refused to turn the power off: Access is denied.)");
  EXPECT_EQ(tail[3], "window.SetCaption(Tue, 12:00:01)");
  EXPECT_EQ(window.caption, "Tue, 12:00:01") << "no countdown caption after the refusal";
}

// The user planned the action: whatever step of the save before it fails, the action is asked
// for all the same and the failure is told with its reason; the file keeps the plan saved
// before, the edit stays in memory, and the next save writes it.
TEST_F(ClockTickTest, SaveThatFailsBeforeTheActionIsToldAndTheActionStillGoes) {
  const std::string path = fake.settingsDirectory + kSettingsFileName;
  struct Case {
    std::string failing;  // the call that fails; "": the disk fills up on the way
    long code;
    const char* reason;
    bool refused;  // the system then refuses the action too
  };
  const Case cases[] = {
      {"", 0, "the disk is full", false},
      {"CreateFileA(" + path + ",write)", kERROR_WRITE_PROTECT, "the disk is read-only", false},
      {"FlushFileBuffers", kERROR_WRITE_FAULT, "error 29", false},
      {"ReplaceFileA", kERROR_SHARING_VIOLATION, "another program holds the file", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    fake = FakeSystem();
    state = ModuleState();
    end.terminated = 0;
    window.saveFailures = 0;
    alarm.PutProgram(1, DueAt(2, 12, 0, 0));
    ASSERT_EQ(alarm.SaveSettings(), "");
    const std::vector<std::uint8_t> saved = fake.files[path].data;
    ShutdownProgram edited = DueAt(3, 9, 15, 30);
    alarm.PutProgram(7, edited);
    const auto plan = alarm.SettingsImage();
    if (c.failing.empty()) {
      fake.writeBudget = 100;
    } else {
      fake.failureCode = static_cast<std::uint32_t>(c.code);
      fake.fail(c.failing);
    }
    if (c.refused) fake.failOnce("ExitWindowsEx");
    window.UpdateAll();
    // Each case is a run of its own: one tick's memory of the minute it began in would keep
    // the next case's program from beginning in that same minute.
    ClockTick run{alarm, fake, logged, state, end};
    run.Timer1Timer();
    ASSERT_TRUE(state.ShutdownInProgress);
    fake.advance(1000);

    run.Timer1Timer();

    EXPECT_EQ(fake.callsStartingWith("ExitWindowsEx").size(), 1u) << "the action is asked for";
    EXPECT_EQ(end.terminated, c.refused ? 0 : 1);
    EXPECT_EQ(window.refusals > 0, c.refused);
    EXPECT_EQ(window.saveFailures, 1) << "told once, for the save just before the request";
    EXPECT_NE(window.saveFailure.find("could not be saved in " + path + ": " + c.reason),
              std::string::npos)
        << window.saveFailure;
    EXPECT_NE(window.saveFailure.find("goes ahead"), std::string::npos) << window.saveFailure;
    EXPECT_EQ(fake.files[path].data, saved) << "the old file stays whole";
    EXPECT_EQ(fake.files.count(path + ".tmp"), 0u);
    EXPECT_EQ(alarm.SettingsImage(), plan) << "the plan stays in memory";

    fake.failing.clear();
    fake.writeBudget = -1;
    EXPECT_EQ(alarm.SaveSettings(), "") << "the next save tries again";
    EXPECT_EQ(alarm.LastSaveFailure(), "");
    EXPECT_EQ(fake.files[path].data, std::vector<std::uint8_t>(plan.begin(), plan.end()));
  }
}

// The due check matches the whole minute: the refused program is not found again in it, but a
// program due a minute later runs, and so does the refused one on its next due minute.
TEST_F(ClockTickTest, RefusedProgramDoesNotRepeatInItsMinuteAndTheNextOneRuns) {
  ShutdownProgram first = DueAt(2, 12, 0, 0);
  first.Reboot = 1;
  ShutdownProgram second = DueAt(2, 12, 1, 0);
  second.PowerOff = 1;
  alarm.PutProgram(1, first);
  alarm.PutProgram(2, second);
  fake.failOnce("ExitWindowsEx");
  window.UpdateAll();

  for (int tick = 0; tick < 59; ++tick) {  // 12:00:00 .. 12:00:58
    clock.Timer1Timer();
    fake.advance(1000);
  }
  EXPECT_EQ(fake.exitRequests, std::vector<std::uint32_t>{kEWX_REBOOT});
  EXPECT_FALSE(state.ShutdownInProgress);
  EXPECT_EQ(end.terminated, 0);

  for (int tick = 0; tick < 3 && end.terminated == 0; ++tick) {  // into 12:01
    clock.Timer1Timer();
    fake.advance(1000);
  }
  EXPECT_EQ(fake.exitRequests, (std::vector<std::uint32_t>{kEWX_REBOOT, kEWX_POWEROFF}));
  EXPECT_EQ(end.terminated, 1);
  EXPECT_EQ(state.SelectedProgram, 2);
}

// The refusal holds for its own minute only: the same program at the same hour and minute of a
// later date is due again and asked for again.
TEST_F(ClockTickTest, RefusedProgramIsAskedForAgainAtItsTimeOnALaterDate) {
  struct Case {
    const char* name;
    int year, month, day;
  };
  const Case cases[] = {
      {"the next day", 2026, 12, 16},
      {"a week later", 2026, 12, 22},
      {"a month later", 2027, 1, 15},
      {"a year later", 2027, 12, 15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeSystem system;
    TAlarm store{system};
    ModuleState module;
    HeadlessWindow shown{store, module};
    RecordingEnd ending;
    ClockTick tick{store, system, shown, module, ending};
    ShutdownProgram daily = DueAt(2, 12, 0, 0);
    for (auto& day : daily.Days) day = 1;
    daily.Reboot = 1;
    store.PutProgram(1, daily);
    system.failOnce("ExitWindowsEx");
    shown.UpdateAll();
    system.setLocalTime(2026, 12, 15, 12, 0, 0);
    for (int second = 0; second < 3; ++second) {
      tick.Timer1Timer();
      system.advance(1000);
    }
    ASSERT_EQ(system.exitRequests, std::vector<std::uint32_t>{kEWX_REBOOT});
    ASSERT_FALSE(module.ShutdownInProgress) << "refused, and not found again in its minute";

    system.setLocalTime(c.year, c.month, c.day, 12, 0, 0);
    for (int second = 0; second < 3 && ending.terminated == 0; ++second) {
      tick.Timer1Timer();
      system.advance(1000);
    }
    EXPECT_EQ(system.exitRequests, (std::vector<std::uint32_t>{kEWX_REBOOT, kEWX_REBOOT}));
    EXPECT_EQ(ending.terminated, 1);
  }
}

// A system that has not answered yet has not refused: the run waits in shutdown-in-progress,
// says so, asks for the action once only, and then ends on a late yes or is told a late no.
TEST_F(ClockTickTest, LateAnswerIsAwaitedNeverCalledRefused) {
  struct Case {
    const char* name;
    int answerOnPoll;
    bool accepted;
  };
  const Case cases[] = {
      {"yes on the first look", 1, true},   {"yes three ticks later", 3, true},
      {"no on the first look", 1, false},   {"no four ticks later", 4, false},
      {"yes twelve ticks later", 12, true}, {"no eleven ticks later", 11, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeSystem system;
    TAlarm store{system};
    ModuleState module;
    HeadlessWindow shown{store, module};
    RecordingEnd ending;
    ClockTick tick{store, system, shown, module, ending};
    ShutdownProgram program = DueAt(2, 12, 0, 0);
    program.Reboot = 1;
    program.Forced = 1;
    store.PutProgram(1, program);
    system.lateExitAnswer = FakeSystem::LateExitAnswer{c.answerOnPoll, c.accepted};
    shown.UpdateAll();

    tick.Timer1Timer();  // 12:00:00 finds it due
    system.advance(1000);
    tick.Timer1Timer();  // asks
    ASSERT_EQ(system.exitRequests, std::vector<std::uint32_t>{kEWX_REBOOT | kEWX_FORCE});
    EXPECT_EQ(shown.refusals, 0);
    EXPECT_EQ(ending.terminated, 0);
    EXPECT_TRUE(module.ShutdownInProgress);
    EXPECT_FALSE(shown.timerStopped) << "the clock goes on while the answer is awaited";
    EXPECT_FALSE(shown.abortShown) << "ending now would not withdraw the request";
    EXPECT_EQ(shown.caption, "Restart: asked, no answer yet");
    EXPECT_EQ(shown.waiting, "") << "an answer within the second needs no notice";

    // Each poll a second after the last: the notice only once ten seconds have gone by.
    for (int poll = 1; poll < c.answerOnPoll; ++poll) {
      system.advance(1000);
      tick.Timer1Timer();
      EXPECT_EQ(shown.refusals, 0) << "poll " << poll;
      EXPECT_EQ(ending.terminated, 0) << "poll " << poll;
      EXPECT_TRUE(module.ShutdownInProgress) << "poll " << poll;
      EXPECT_FALSE(shown.timerStopped) << "poll " << poll;
      EXPECT_EQ(shown.caption, "Restart: asked, no answer yet") << "poll " << poll;
      EXPECT_EQ(shown.waiting,
                poll < 10 ? ""
                          : "Restart: asked, no answer yet \u2014 shutdown program 1. The system "
                            "may still do it; a refusal will be told here.")
          << "poll " << poll;
    }
    system.advance(1000);
    tick.Timer1Timer();  // the answer
    EXPECT_EQ(system.exitResultPolls, c.answerOnPoll);
    if (c.accepted) {
      EXPECT_EQ(ending.terminated, 1);
      EXPECT_EQ(shown.refusals, 0);
      EXPECT_TRUE(shown.timerStopped);
    } else {
      EXPECT_EQ(ending.terminated, 0);
      EXPECT_EQ(shown.refusals, 1);
      EXPECT_EQ(shown.refusal, "The system refused to restart the computer: Access is denied.");
      EXPECT_FALSE(module.ShutdownInProgress);
      EXPECT_FALSE(shown.locked);
      EXPECT_FALSE(shown.timerStopped);
    }
    // Later ticks neither ask again nor tell again.
    for (int later = 0; later < 3; ++later) {
      system.advance(1000);
      if (!shown.timerStopped) tick.Timer1Timer();
    }
    EXPECT_EQ(system.exitRequests.size(), 1u);
    EXPECT_EQ(shown.refusals, c.accepted ? 0 : 1);
    EXPECT_EQ(ending.terminated, c.accepted ? 1 : 0);
  }
}

// With the window in the tray the caption is left alone, and the notice still says it.
TEST_F(ClockTickTest, AwaitedAnswerLeavesAHiddenCaptionAlone) {
  ShutdownProgram program = DueAt(2, 12, 0, 0);
  program.PowerOff = 1;
  alarm.PutProgram(1, program);
  fake.lateExitAnswer = FakeSystem::LateExitAnswer{1000, true};
  window.UpdateAll();
  clock.Timer1Timer();
  window.captionVisible = false;
  window.caption = "hidden";
  for (int tick = 0; tick < 12; ++tick) {
    fake.advance(1000);
    clock.Timer1Timer();
  }
  EXPECT_EQ(window.caption, "hidden");
  EXPECT_EQ(window.waiting.rfind("Power off: asked, no answer yet", 0), 0u) << window.waiting;
  EXPECT_EQ(window.tickInterval, 1000u) << "the answer is looked for each second";
  EXPECT_EQ(fake.callsStartingWith("GetExitRequestResult").size(), 11u);
}

// The request reached the system and the answer was lost on its way (the bus or logind went
// away): told at once, with why, and awaited for good; never a refusal, so neither this program
// nor the next one of the plan runs while the system may still act.
TEST_F(ClockTickTest, LostAnswerIsToldAtOnceAndAwaitedNeverCalledRefused) {
  ShutdownProgram program = DueAt(2, 12, 0, 0);
  program.PowerOff = 1;
  alarm.PutProgram(1, program);
  ShutdownProgram next = DueAt(2, 12, 1, 0);
  next.Reboot = 1;
  alarm.PutProgram(2, next);
  fake.lateExitAnswer = FakeSystem::LateExitAnswer{2, false};
  fake.failureCode = kERROR_CONNECTION_ABORTED;
  fake.errorTexts[kERROR_CONNECTION_ABORTED] = "the login manager left without answering";
  window.UpdateAll();
  clock.Timer1Timer();  // 12:00:00 finds it due
  fake.advance(1000);
  clock.Timer1Timer();  // asks
  fake.advance(1000);
  clock.Timer1Timer();  // no answer yet
  EXPECT_EQ(window.waiting, "");
  fake.advance(1000);
  clock.Timer1Timer();  // the answer is lost
  const std::string told =
      "Power off: asked, the answer was lost \u2014 shutdown program 1. The system may still do "
      "it: the login manager left without answering.";
  EXPECT_EQ(window.waiting, told);
  EXPECT_EQ(window.caption, "Power off: asked, no answer");
  for (int tick = 0; tick < 90; ++tick) {  // past 12:01, when program 2 is due
    window.waiting.clear();
    fake.advance(1000);
    clock.Timer1Timer();
    ASSERT_EQ(window.waiting, "") << "told again at tick " << tick;
  }
  EXPECT_EQ(window.caption, "Power off: asked, no answer");
  EXPECT_EQ(window.refusals, 0);
  EXPECT_TRUE(state.ShutdownInProgress);
  EXPECT_TRUE(window.locked);
  EXPECT_FALSE(window.abortShown) << "ending now would not withdraw the request";
  EXPECT_EQ(end.terminated, 0);
  EXPECT_EQ(fake.exitRequests, std::vector<std::uint32_t>{kEWX_POWEROFF});
}

// A damaged record with several action bytes: the countdown's notice, the request and the
// refusal all name the one action the window shows, and the stored bytes stay until an edit.
TEST_F(ClockTickTest, SeveralActionBytesDoWhatIsShownAndAnnounced) {
  struct Case {
    std::uint8_t shutDown, reboot, powerOff, logOff, forced;
    std::uint32_t flags;
    const char* title;
    const char* words;
  };
  const Case cases[] = {
      {1, 1, 0, 0, 0, kEWX_SHUTDOWN, "Shut down", "shut the computer down"},
      {2, 1, 1, 0, 0, kEWX_SHUTDOWN, "Shut down", "shut the computer down"},
      {1, 1, 1, 1, 7, kEWX_SHUTDOWN | kEWX_FORCE, "Shut down", "shut the computer down"},
      {0, 1, 1, 0, 0, kEWX_REBOOT, "Restart", "restart the computer"},
      {0, 3, 0, 1, 1, kEWX_REBOOT | kEWX_FORCE, "Restart", "restart the computer"},
      {0, 0, 1, 1, 0, kEWX_POWEROFF, "Power off", "turn the power off"},
      {0, 0, 0, 9, 0, kEWX_LOGOFF, "Log off", "end the session"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "bytes " << int{c.shutDown} << int{c.reboot} << int{c.powerOff} << int{c.logOff}
                 << ", forced " << int{c.forced});
    FakeSystem system;
    TAlarm store{system};
    ModuleState module;
    HeadlessWindow shown{store, module};
    RecordingEnd ending;
    ClockTick tick{store, system, shown, module, ending};
    ShutdownProgram damaged = DueAt(2, 12, 0, 5);
    damaged.ShutDown = c.shutDown;
    damaged.Reboot = c.reboot;
    damaged.PowerOff = c.powerOff;
    damaged.LogOff = c.logOff;
    damaged.Forced = c.forced;
    store.PutProgram(1, damaged);
    system.fail("ExitWindowsEx");
    shown.UpdateAll();

    tick.Timer1Timer();
    ASSERT_TRUE(module.ShutdownInProgress);
    EXPECT_EQ(shown.announcement,
              std::string(c.title) + " in 5 s, at 12:00:05 \u2014 shutdown program 1");
    for (int second = 0; second < 7 && system.exitRequests.empty(); ++second) {
      system.advance(1000);
      tick.Timer1Timer();
    }
    EXPECT_EQ(system.exitRequests, std::vector<std::uint32_t>{c.flags});
    EXPECT_EQ(shown.refusal,
              std::string("The system refused to ") + c.words + ": Access is denied.");
    ShutdownProgram stored;
    store.GetProgram(1, stored);
    EXPECT_EQ(stored, damaged) << "nothing was edited";
  }
}

// The ticks land on the wall clock's seconds, wherever in a second the countdown began and
// after the clock is set within a second: each change of the caption comes within 50 ms after
// a new second (the one tick after the clock is set aside), and the time left goes down by one
// at each change, never skipping or showing a second twice.
TEST(CountdownOnTheSecond, CountsOnePerWallSecondFromAnyStartAndAcrossAClockSet) {
  struct Case {
    const char* name;
    std::uint32_t startIntoSecond;
    std::int64_t clockSetBy;  // after the third tick; 0: not set
  };
  const Case cases[] = {
      {"started at .000", 0, 0},        {"started at .500", 500, 0},
      {"started at .999", 999, 0},      {"set back 600 ms", 300, -600},
      {"set forward 600 ms", 300, 600}, {"set back 980 ms", 999, -980},
      {"set forward 990 ms", 0, 990},
  };
  constexpr std::uint32_t kTimerLateMs = 3;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeSystem fake;
    TAlarm alarm(fake);
    ModuleState state;
    HeadlessWindow window(alarm, state);
    RecordingEnd end;
    ClockTick clock(alarm, fake, window, state, end);
    ShutdownProgram program;
    program.DelaySeconds.set(8);
    alarm.PutProgram(1, program);
    window.UpdateAll();
    fake.tickCount = 123'456;  // the counter's seconds begin anywhere in the wall clock's
    fake.advance(c.startIntoSecond);

    clock.StartCountdown(ClockTick::Choice::ShownProgram);
    std::vector<int> shown;
    bool offTheSecondOnce = false;
    int lastWallSecond = -1;
    for (int tick = 1; tick <= 20 && end.terminated == 0; ++tick) {
      fake.advance(window.tickInterval + kTimerLateMs);
      const std::string before = window.caption;
      clock.Timer1Timer();
      if (end.terminated != 0) break;
      if (window.caption != before) {
        const int wallSecond = fake.localTime.wMinute * 60 + fake.localTime.wSecond;
        EXPECT_NE(wallSecond, lastWallSecond) << "two counts in one second of the wall clock";
        lastWallSecond = wallSecond;
        const std::string left = window.caption.substr(window.caption.rfind("min, ") + 5);
        shown.push_back(std::stoi(left));
        if (fake.localTime.wMilliseconds >= 50) {
          EXPECT_FALSE(offTheSecondOnce) << "off the second at tick " << tick;
          EXPECT_NE(c.clockSetBy, 0) << "off the second at tick " << tick;
          offTheSecondOnce = true;
        }
      }
      if (tick == 3 && c.clockSetBy != 0) fake.shiftWallClock(c.clockSetBy);
    }
    EXPECT_EQ(shown, (std::vector<int>{7, 6, 5, 4, 3, 2, 1, 0}));
    EXPECT_EQ(end.terminated, 1) << "the action at the tick after 0";
  }
}

// Hours of ticks, each timer a little late in its own way: the aim is taken afresh each time,
// so no lateness adds up and every tick still lands just after its second.
TEST(CountdownOnTheSecond, TicksStayOnTheSecondForHours) {
  FakeSystem fake;
  TAlarm alarm(fake);
  ModuleState state;
  HeadlessWindow window(alarm, state);
  RecordingEnd end;
  ClockTick clock(alarm, fake, window, state, end);
  window.UpdateAll();
  fake.advance(777);
  clock.Timer1Timer();
  std::uint32_t worst = 0;
  for (int tick = 0; tick < 3 * 3600; ++tick) {
    fake.advance(window.tickInterval + static_cast<std::uint32_t>(tick % 17));
    clock.Timer1Timer();
    worst = std::max<std::uint32_t>(worst, fake.localTime.wMilliseconds);
  }
  EXPECT_EQ(fake.localTime.wHour, 15);
  EXPECT_LE(worst, 16u);
}

}  // namespace
}  // namespace veltrane::testing
