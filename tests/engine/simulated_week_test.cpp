// A week of the headless loop on the virtual clock, one tick a second: ten programs planned on
// different days and times, runs that end with the action and start again after the machine
// is back, and one countdown aborted, with a start by hand within its minute.

#include <malloc.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <tuple>
#include <vector>

#include "app/startup.h"
#include "engine/headless_run.h"
#include "engine_test_support.h"

#if defined(__SANITIZE_ADDRESS__)
// The address sanitizer's allocator keeps the heap; glibc's counters do not see it.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace veltrane::testing {
namespace {

enum Day { kSun, kMon, kTue, kWed, kThu, kFri, kSat };

struct Plan {
  std::int32_t number;
  std::vector<int> days;
  int hour;
  int minute;
  std::int32_t delaySeconds;
  std::uint32_t exitFlags;
};

// No due minute falls into another program's countdown or into the three minutes the machine
// takes to come back after an action.
const std::vector<Plan> kWeek = {
    {1, {kMon, kTue, kWed, kThu, kFri}, 22, 30, 60, kEWX_POWEROFF},
    {2, {kSat}, 9, 0, 0, kEWX_REBOOT},
    {3, {kWed}, 13, 15, 30, kEWX_SHUTDOWN},  // due in the same minute as 7, which wins
    {4, {kThu}, 23, 59, 120, kEWX_POWEROFF | kEWX_FORCE},  // counts down across midnight
    {5, {kTue}, 7, 45, 300, kEWX_REBOOT},  // aborted, Veltrane started again within its minute
    {6, {kFri, kSun}, 18, 0, 10, kEWX_SHUTDOWN},
    {7, {kWed}, 13, 15, 5, kEWX_LOGOFF},
    {8, {kTue}, 0, 0, 0, kEWX_REBOOT | kEWX_FORCE},  // the first minute of a day
    {9, {kSat, kMon}, 23, 0, 45, kEWX_POWEROFF},
    {10, {kThu}, 12, 0, 15, kEWX_SHUTDOWN | kEWX_FORCE},
};

constexpr int kMinutesPerDay = 24 * 60;
constexpr int kWeekMinutes = 7 * kMinutesPerDay;
constexpr int kMachineRestartSeconds = 180;

// The rule, read straight off the plan: of the programs planned for this day and minute, the
// one with the highest number.
std::int32_t ExpectedPick(int weekday, int hour, int minute) {
  std::int32_t picked = 0;
  for (const Plan& plan : kWeek)
    for (const int day : plan.days)
      if (day == weekday && plan.hour == hour && plan.minute == minute) picked = plan.number;
  return picked;
}

ShutdownProgram Record(const Plan& plan) {
  ShutdownProgram program;
  for (const int day : plan.days) program.Days[static_cast<std::size_t>(day)] = 1;
  program.Hour.set(plan.hour);
  program.Minute.set(plan.minute);
  program.DelaySeconds.set(plan.delaySeconds);
  program.PowerOff = (plan.exitFlags & kEWX_POWEROFF) != 0;
  program.Reboot = (plan.exitFlags & kEWX_REBOOT) != 0;
  program.ShutDown = (plan.exitFlags & kEWX_SHUTDOWN) != 0;
  program.LogOff = (plan.exitFlags & (kEWX_POWEROFF | kEWX_REBOOT | kEWX_SHUTDOWN)) == 0;
  program.Forced = (plan.exitFlags & kEWX_FORCE) != 0;
  program.Active = 1;
  return program;
}

std::size_t HeapInUse() {
#if defined(__SANITIZE_ADDRESS__)
  return __sanitizer_get_current_allocated_bytes();
#elif defined(_WIN32)
  // The C runtime's heap has no running total: add up the blocks in use.
  std::size_t used = 0;
  _HEAPINFO block{};
  while (_heapwalk(&block) == _HEAPOK)
    if (block._useflag == _USEDENTRY) used += block._size;
  return used;
#else
  return mallinfo2().uordblks;
#endif
}

// Minutes since the week began (Monday 00:00).
int WeekMinute(const SystemTime& t) {
  const int day = (t.wDayOfWeek + 6) % 7;
  return day * kMinutesPerDay + t.wHour * 60 + t.wMinute;
}

struct CountdownStart {
  int weekMinute;
  std::int32_t program;
  int run;
};

TEST(SimulatedWeek, EveryDueMinutePicksWhatTheRulesPickAndMemoryStaysFlat) {
  FakeSystem fake;
  fake.setLocalTime(2026, 12, 14, 0, 0, 0);  // a Monday
  {
    TAlarm planner(fake);
    for (const Plan& plan : kWeek) planner.PutProgram(plan.number, Record(plan));
    planner.SaveSettings();
  }
  const std::uint64_t weekSeconds = std::uint64_t{kWeekMinutes} * 60;
  std::uint64_t elapsed = 0;  // seconds on the virtual clock since the week began
  const auto pass = [&](std::uint32_t seconds) {
    fake.advance(seconds * 1000);
    elapsed += seconds;
  };

  // Room for the week's records up front, so that only the program's own heap can grow.
  std::vector<CountdownStart> starts;
  starts.reserve(64);
  fake.exitRequests.reserve(64);
  fake.adjustedPrivileges.reserve(64);
  std::array<std::size_t, 8> heapAtEndOfDay{};  // [d]: bytes in use as day d ends
  std::uint64_t nextDayEnd = 24 * 3600;
  bool aborted = false;
  int run = 0;

  while (elapsed < weekSeconds) {
    ++run;
    TAlarm alarm(fake);
    ModuleState state;
    ASSERT_FALSE(ModuleStartup(fake, alarm, state, {}).anotherInstanceRunning);
    HeadlessWindow window(alarm, state);
    RecordingEnd end;
    ClockTick clock(alarm, fake, window, state, end);
    window.UpdateAll();

    bool counting = false;
    const auto observe = [&](int) {
      ++elapsed;
      fake.calls.clear();
      if (state.ShutdownInProgress && !counting) {
        counting = true;
        starts.push_back({WeekMinute(fake.localTime), state.SelectedProgram, run});
      }
      // The user aborts program 5's first countdown 20 seconds into its minute.
      if (counting && state.SelectedProgram == 5 && !aborted && fake.localTime.wSecond >= 20) {
        aborted = true;
        window.InputAll();
        window.StopTimer();
        alarm.SaveSettings();
      }
      if (elapsed >= nextDayEnd) {
        heapAtEndOfDay[nextDayEnd / (24 * 3600)] = HeapInUse();
        nextDayEnd += 24 * 3600;
      }
    };
    const int maxTicks = static_cast<int>(weekSeconds - elapsed);
    RunHeadless(
        clock, window, {1000}, maxTicks, [&](std::uint32_t ms) { fake.advance(ms); }, observe);

    if (end.terminated == 1) {
      pass(kMachineRestartSeconds);
    } else if (window.timerStopped) {
      pass(20);  // restarted by hand within the same minute
    }
    ASSERT_LE(end.terminated, 1) << "run " << run;
  }

  // Every due minute of the week as the plan says, against what the runs started and asked.
  // The aborted countdown is not begun again by the start within its minute: Abort meant "not
  // this time", and program 5 asks for nothing that week.
  const int abortedMinute = (kTue - kMon) * kMinutesPerDay + 7 * 60 + 45;
  std::vector<std::tuple<int, std::int32_t>> expectedStarts, actualStarts;
  std::vector<std::uint32_t> expectedExits;
  for (int m = 0; m < kWeekMinutes; ++m) {
    const int weekday = (m / kMinutesPerDay + 1) % 7;
    const std::int32_t pick = ExpectedPick(weekday, m % kMinutesPerDay / 60, m % 60);
    if (pick == 0) continue;
    expectedStarts.emplace_back(m, pick);
    if (m != abortedMinute)
      expectedExits.push_back(kWeek[static_cast<std::size_t>(pick - 1)].exitFlags);
  }
  ASSERT_EQ(expectedExits.size(), 14u);
  for (const CountdownStart& start : starts)
    actualStarts.emplace_back(start.weekMinute, start.program);
  EXPECT_EQ(actualStarts, expectedStarts);
  EXPECT_EQ(fake.exitRequests, expectedExits);

  // One countdown per run at most, so nothing fires twice in a minute of one run.
  for (std::size_t i = 1; i < starts.size(); ++i)
    EXPECT_NE(starts[i].run, starts[i - 1].run) << "minute " << starts[i].weekMinute;
  EXPECT_TRUE(aborted);

  ASSERT_NE(heapAtEndOfDay[1], 0u);
  ASSERT_NE(heapAtEndOfDay[7], 0u);
  std::printf("heap in use: %zu bytes at the end of day 1, %zu bytes at the end of day 7\n",
              heapAtEndOfDay[1], heapAtEndOfDay[7]);
  // The test keeps room for its own records from the start: the heap must match to the byte.
  EXPECT_EQ(heapAtEndOfDay[7], heapAtEndOfDay[1]);
}

}  // namespace
}  // namespace veltrane::testing
