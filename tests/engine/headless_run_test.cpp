#include "engine/headless_run.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "engine_test_support.h"

namespace veltrane::testing {
namespace {

constexpr int kTuesday = 2;  // the fake starts on Tuesday 2026-12-15 12:00:00, counter 0

// A whole run without a window on the fake's virtual clock; nothing sleeps.
class HeadlessRun : public ::testing::Test {
 protected:
  // Runs until the action or maxTicks; captions[i] is the caption after tick i + 1.
  // The first run shows the store first, as the window's first activation does.
  int Run(int maxTicks, const std::vector<std::uint32_t>& gaps = {1000}) {
    if (!activated) {
      window.UpdateAll();
      activated = true;
    }
    return RunHeadless(
        clock, window, gaps, maxTicks, [this](std::uint32_t ms) { fake.advance(ms); },
        [this](int) { captions.push_back(window.caption); });
  }

  static std::string Left(int seconds) {
    return "Shutdown in progress - time left: 0 h, 0 min, " + std::to_string(seconds) + " sec.";
  }

  FakeSystem fake;
  TAlarm alarm{fake};
  ModuleState state;
  HeadlessWindow window{alarm, state};
  RecordingEnd end;
  ClockTick clock{alarm, fake, window, state, end};
  std::vector<std::string> captions;
  bool activated = false;
};

TEST_F(HeadlessRun, DelayZeroFiresOnTheNextTickShowingMinusOne) {
  alarm.PutProgram(1, DueAt(kTuesday, 12, 0, 0));

  EXPECT_EQ(Run(10), 2);

  EXPECT_EQ(captions, (std::vector<std::string>{"Tue, 12:00:01", Left(-1)}));
  EXPECT_EQ(fake.exitRequests, std::vector<std::uint32_t>{kEWX_LOGOFF});
  EXPECT_EQ(end.terminated, 1);
  EXPECT_TRUE(SettingsSaved(fake));
}

TEST_F(HeadlessRun, DelayTenShowsNineToZeroAndFiresOnTheEleventhTick) {
  alarm.PutProgram(1, DueAt(kTuesday, 12, 0, 10));

  EXPECT_EQ(Run(30), 12);

  std::vector<std::string> expected = {"Tue, 12:00:01"};
  for (int left = 9; left >= -1; --left) expected.push_back(Left(left));
  EXPECT_EQ(captions, expected);
  EXPECT_EQ(fake.exitRequests.size(), 1u);
  EXPECT_TRUE(window.abortShown);
  EXPECT_TRUE(window.locked);
}

TEST_F(HeadlessRun, CountdownAcrossTheCounterWrapEnds) {
  fake.tickCount = 4294960000u;  // the countdown starts at 4294961 s and wraps at tick 8
  alarm.PutProgram(1, DueAt(kTuesday, 12, 0, 10));

  // Counted in the counter's milliseconds, the wrap costs nothing: it ends as any other does.
  EXPECT_EQ(Run(30), 12);
  EXPECT_EQ(fake.exitRequests.size(), 1u);
}

TEST_F(HeadlessRun, LateAndLostTicksNeverLengthenTheCountdown) {
  alarm.PutProgram(1, DueAt(kTuesday, 12, 0, 10));

  // Starts at 1 s (end 11); the next tick comes 5.5 s late, the one after skips seven.
  EXPECT_EQ(Run(30, {1000, 5500, 7000}), 3);

  EXPECT_EQ(captions[1], Left(5));
  EXPECT_EQ(fake.exitRequests.size(), 1u);
}

TEST_F(HeadlessRun, DueProgramWhileEditingAnotherStoresTheEditsFirst) {
  ShutdownProgram edited = DueAt(kTuesday, 8, 0, 5);
  alarm.PutProgram(2, edited);
  ShutdownProgram due = DueAt(kTuesday, 12, 0, 30);
  due.BringToFront = 1;
  alarm.PutProgram(5, due);
  state.SelectedProgram = 2;
  window.UpdateAll();
  activated = true;
  window.shown.Hour.set(9);
  window.shown.DelaySeconds.set(77);

  Run(1);

  ShutdownProgram stored;
  alarm.GetProgram(2, stored);
  EXPECT_EQ(stored.Hour.get(), 9);
  EXPECT_EQ(stored.DelaySeconds.get(), 77);
  EXPECT_EQ(state.SelectedProgram, 5);
  EXPECT_EQ(Bytes(window.shown), Bytes(due));
  EXPECT_EQ(state.CountdownEnd - state.CountdownStart, 30);
  EXPECT_TRUE(window.locked);
  EXPECT_TRUE(window.broughtToFront);
}

TEST_F(HeadlessRun, IdleCaptionOnASunday) {
  fake.setLocalTime(2026, 12, 13, 23, 59, 58);

  EXPECT_EQ(Run(3), 3);

  EXPECT_EQ(captions,
            (std::vector<std::string>{"Sun, 23:59:59", "Mon, 00:00:00", "Mon, 00:00:01"}));
  EXPECT_FALSE(state.ShutdownInProgress);
}

TEST_F(HeadlessRun, SecondDueProgramDuringACountdownIsIgnored) {
  alarm.PutProgram(1, DueAt(kTuesday, 12, 0, 120));
  alarm.PutProgram(2, DueAt(kTuesday, 12, 1, 0));

  EXPECT_EQ(Run(70), 70);

  EXPECT_EQ(alarm.CurrentProgramNumber(), 1);
  EXPECT_EQ(state.SelectedProgram, 1);
  EXPECT_TRUE(fake.exitRequests.empty());
  EXPECT_EQ(captions.back(), "Shutdown in progress - time left: 0 h, 0 min, 51 sec.");
  // Two readings per tick (its own and the aim at the next second), plus the due check's own
  // and the countdown start's aim on the idle first tick only.
  EXPECT_EQ(fake.callsStartingWith("GetLocalTime").size(), 142u);
}

TEST_F(HeadlessRun, HugeDelayCountsAsShownAndNeverOverflows) {
  fake.tickCount = 4294966000u;
  alarm.PutProgram(1, DueAt(kTuesday, 12, 0, std::numeric_limits<std::int32_t>::max()));

  EXPECT_EQ(Run(5), 5);

  EXPECT_EQ(state.CountdownEnd - state.CountdownStart, 23 * 3600 + 14 * 60 + 7);
  EXPECT_EQ(captions.back(), "Shutdown in progress - time left: 23 h, 14 min, 3 sec.")
      << "four counted seconds, the counter's wrap among them";
  EXPECT_TRUE(fake.exitRequests.empty());
  EXPECT_FALSE(window.timerStopped);
}

TEST_F(HeadlessRun, NegativeDelayCountsAsNoneAndFiresOnTheNextTick) {
  alarm.PutProgram(1, DueAt(kTuesday, 12, 0, -3600));

  EXPECT_EQ(Run(10), 2);

  EXPECT_EQ(captions.back(), "Shutdown in progress - time left: 0 h, 0 min, -1 sec.");
  EXPECT_EQ(fake.exitRequests.size(), 1u);
}

}  // namespace
}  // namespace veltrane::testing
