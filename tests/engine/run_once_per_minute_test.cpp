// A due program begins once for its minute, across starts: after a log off with an automatic
// logon, a machine back within the minute or an aborted countdown, the next start in that
// minute finds it due and leaves it alone. Each start is a run of its own (store, state,
// window, tick) on one fake system, whose files, the settings folder among them, outlive it.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/startup.h"
#include "engine/headless_run.h"
#include "engine_test_support.h"
#include "store/last_run_file.h"

namespace veltrane::testing {
namespace {

constexpr int kTuesday = 2;  // the fake starts on Tuesday 2026-12-15 12:00:00
const std::string kMachineFolder = "/etc/xdg/veltrane/";

ShutdownProgram LogOffAt(int hour, int minute, std::int32_t delaySeconds = 0) {
  ShutdownProgram program = DueAt(kTuesday, hour, minute, delaySeconds);
  program.Days[3] = 1;  // and on Wednesday, for the day after
  program.LogOff = 1;
  return program;
}

// One start of the program, as a user's session or a machine's boot makes it.
struct Start {
  explicit Start(FakeSystem& fake, const std::vector<std::string>& args = {})
      : fake(fake), clock(alarm, fake, window, state, end) {
    EXPECT_FALSE(ModuleStartup(fake, alarm, state, args).anotherInstanceRunning);
    window.UpdateAll();
    // What the window's first activation does with a program named on the command line.
    if (state.RunNowAtStart) clock.StartCountdown(ClockTick::Choice::ShownProgram);
    exitsBefore = fake.exitRequests.size();
  }
  // Runs until the action or for the given seconds; whether a countdown began.
  bool Run(int seconds) {
    bool began = state.ShutdownInProgress;
    RunHeadless(
        clock, window, {1000}, seconds, [this](std::uint32_t ms) { fake.advance(ms); },
        [&](int) { began = began || state.ShutdownInProgress; });
    return began;
  }
  std::size_t Exits() const { return fake.exitRequests.size() - exitsBefore; }

  FakeSystem& fake;
  TAlarm alarm{fake};
  ModuleState state;
  HeadlessWindow window{alarm, state};
  RecordingEnd end;
  ClockTick clock;
  std::size_t exitsBefore = 0;
};

class RunOncePerMinute : public ::testing::Test {
 protected:
  void Plan(std::int32_t n, const ShutdownProgram& program) {
    TAlarm planner(fake);
    planner.LoadSettings();
    planner.PutProgram(n, program);
    planner.SaveSettings();
  }

  FakeSystem fake;
};

TEST_F(RunOncePerMinute, ALogOffDoesNotRepeatInItsMinuteButComesAgainTheNextDay) {
  Plan(1, LogOffAt(12, 0));
  {
    Start first(fake);
    EXPECT_TRUE(first.Run(5));
    EXPECT_EQ(first.Exits(), 1u);
    EXPECT_EQ(first.end.terminated, 1);
  }
  ASSERT_EQ(fake.files.count(kLastRunPath), 1u);
  // The session is back seconds later, and again and again until the minute is over.
  for (int again = 0; again < 3; ++again) {
    fake.advance(8000);
    SCOPED_TRACE(fake.localTime.wSecond);
    ASSERT_EQ(fake.localTime.wMinute, 0);
    Start restarted(fake);
    EXPECT_FALSE(restarted.Run(2));
    EXPECT_EQ(restarted.Exits(), 0u);
    EXPECT_EQ(restarted.end.terminated, 0);
  }
  // A start that sits through the rest of the minute and the next one: nothing either.
  {
    Start waiting(fake);
    EXPECT_FALSE(waiting.Run(90));
    EXPECT_EQ(waiting.Exits(), 0u);
  }

  fake.setLocalTime(2026, 12, 16, 11, 59, 58);  // Wednesday
  Start nextDay(fake);
  EXPECT_TRUE(nextDay.Run(10));
  EXPECT_EQ(nextDay.Exits(), 1u);
}

TEST_F(RunOncePerMinute, AnAbortedCountdownDoesNotBeginAgainInItsMinute) {
  Plan(4, LogOffAt(12, 0, 120));
  {
    Start first(fake);
    EXPECT_TRUE(first.Run(10));
    // Abort is Exit during the countdown: the store is saved and the run ends.
    first.window.InputAll();
    first.window.StopTimer();
    first.alarm.SaveSettings();
    EXPECT_EQ(first.Exits(), 0u);
  }
  fake.advance(5000);
  Start restarted(fake);
  EXPECT_FALSE(restarted.Run(60));
  EXPECT_EQ(restarted.Exits(), 0u);
}

TEST_F(RunOncePerMinute, AnotherProgramDueInThatMinuteStillBegins) {
  // Program 2 was run by hand at 12:00; program 4, due at 12:00, is a different one.
  ASSERT_TRUE(WriteLastRunFile(fake, LastRun::Of(2, fake.localTime)));
  Plan(2, LogOffAt(11, 0));
  Plan(4, LogOffAt(12, 0));

  Start start(fake);
  EXPECT_TRUE(start.Run(5));
  EXPECT_EQ(start.state.SelectedProgram, 4);
  EXPECT_EQ(start.Exits(), 1u);
  EXPECT_EQ(ReadLastRunFile(fake), LastRun::Of(4, fake.localTime));
}

TEST_F(RunOncePerMinute, TheCommandLineRunsTheProgramAgainAndItsMinuteIsRemembered) {
  Plan(1, LogOffAt(12, 0));
  {
    Start first(fake);
    EXPECT_TRUE(first.Run(5));
    EXPECT_EQ(first.Exits(), 1u);
  }
  fake.advance(5000);
  // The user's own wish, in the very minute the plan already acted in.
  {
    Start byHand(fake, {"1"});
    EXPECT_TRUE(byHand.state.ShutdownInProgress);
    byHand.Run(5);
    EXPECT_EQ(byHand.Exits(), 1u);
  }
  // And a program run only by hand is not repeated by the plan's due check in its minute.
  Plan(3, LogOffAt(12, 1));
  fake.setLocalTime(2026, 12, 15, 12, 1, 0);
  {
    Start byHand(fake, {"3"});
    byHand.Run(3);
    EXPECT_EQ(byHand.Exits(), 1u);
  }
  fake.advance(4000);
  Start restarted(fake);
  EXPECT_FALSE(restarted.Run(5));
  EXPECT_EQ(restarted.Exits(), 0u);
}

// A second start ("veltrane 1" while Veltrane runs) ends at its first turn and never counts
// down: a record of it would tell the running instance, which reads the memory at its first due
// check, that its own due program had already begun.
TEST_F(RunOncePerMinute, ASecondStartThatEndsAtOnceLeavesNoRecord) {
  Plan(1, LogOffAt(12, 0));
  {
    fake.otherInstanceRunning = true;
    TAlarm alarm(fake);
    ModuleState state;
    HeadlessWindow window(alarm, state);
    RecordingEnd end;
    ClockTick clock(alarm, fake, window, state, end);
    ASSERT_TRUE(ModuleStartup(fake, alarm, state, {"1"}).anotherInstanceRunning);
    window.UpdateAll();
    ASSERT_TRUE(state.RunNowAtStart);
    clock.StartCountdown(ClockTick::Choice::ShownProgram);
    fake.otherInstanceRunning = false;
  }
  EXPECT_EQ(fake.files.count(kLastRunPath), 0u);
  EXPECT_EQ(fake.files.count(kLastRunPath + ".tmp"), 0u);

  Start running(fake);
  EXPECT_TRUE(running.Run(5));
  EXPECT_EQ(running.Exits(), 1u);
}

TEST_F(RunOncePerMinute, TheAdministratorsProgramRunsOnceForItsMinuteToo) {
  FakeSystem planner;
  TAlarm machinePlan(planner);
  machinePlan.PutProgram(6, LogOffAt(12, 0));
  const auto image = machinePlan.SettingsImage();
  fake.machinePlanDirectories = {kMachineFolder};
  fake.files[kMachineFolder + kSettingsFileName].data.assign(image.begin(), image.end());
  {
    Start first(fake);
    ASSERT_TRUE(first.alarm.IsMachineProgram(6));
    EXPECT_TRUE(first.Run(5));
    EXPECT_EQ(first.Exits(), 1u);
  }
  fake.advance(10000);
  Start restarted(fake);
  EXPECT_FALSE(restarted.Run(5));
  EXPECT_EQ(restarted.Exits(), 0u);
}

TEST_F(RunOncePerMinute, AMemoryThatCannotBeReadOrWrittenNeverKeepsAProgramFromRunning) {
  Plan(1, LogOffAt(12, 0));
  fake.files[kLastRunPath].data = std::vector<std::uint8_t>(7, 0xFF);
  fake.fail("CreateFileA(" + kLastRunPath + ".tmp,create)");

  Start start(fake);
  EXPECT_TRUE(start.Run(5));
  EXPECT_EQ(start.Exits(), 1u);
}

TEST_F(RunOncePerMinute, AStartWithNothingDueNeverReadsTheMemory) {
  Plan(1, LogOffAt(13, 0));

  Start start(fake);
  EXPECT_FALSE(start.Run(3));
  EXPECT_TRUE(fake.callsStartingWith("CreateFileA(" + kLastRunPath).empty());
}

}  // namespace
}  // namespace veltrane::testing
