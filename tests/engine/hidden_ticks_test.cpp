// The clock tick while the window sits in the tray, on the virtual clock: the timer sleeps until
// the next minute by the wall clock, and still every due minute is caught in its first second,
// after clock changes and a suspend too, as a tick every second would catch it.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "engine/headless_run.h"
#include "engine_test_support.h"

namespace veltrane::testing {
namespace {

enum Day { kSun, kMon };

constexpr int kMachineRestartSeconds = 90;
const std::string kUntouched = "caption before the tray";

// A program that logs off at hour:minute of one day, at once.
ShutdownProgram LogOffAt(int day, int hour, int minute) {
  ShutdownProgram program = DueAt(day, hour, minute);
  program.LogOff = 1;
  return program;
}

struct Start {
  int day;
  int hour;
  int minute;
  int second;
  std::int32_t program;
  friend bool operator==(const Start&, const Start&) = default;
};

std::ostream& operator<<(std::ostream& out, const Start& s) {
  return out << "{day " << s.day << ' ' << s.hour << ':' << s.minute << ':' << s.second
             << " program " << s.program << '}';
}

Start StartNow(const FakeSystem& fake, std::int32_t program) {
  const SystemTime& t = fake.localTime;
  return {t.wDayOfWeek, t.wHour, t.wMinute, t.wSecond, program};
}

// One run that sits in the tray from its start: store, state, window and tick of its own.
struct HiddenRun {
  explicit HiddenRun(FakeSystem& fake) : alarm(fake), clock(alarm, fake, window, state, end) {
    alarm.LoadSettings();
    window.UpdateAll();
    window.captionVisible = false;
    window.caption = kUntouched;
  }
  // Sleeps as the timer was armed, through wait, and ticks once.
  void Tick(const HeadlessWait& wait) { RunHeadless(clock, window, {}, 1, wait); }

  TAlarm alarm;
  ModuleState state;
  HeadlessWindow window{alarm, state};
  RecordingEnd end;
  ClockTick clock;
};

TEST(HiddenTicks, ADayInTheTrayStartsEachDueProgramInTheFirstSecondOfItsMinuteOnce) {
  FakeSystem fake;
  {
    TAlarm planner(fake);
    planner.PutProgram(2, LogOffAt(kSun, 23, 59));
    planner.PutProgram(3, LogOffAt(kMon, 0, 5));
    planner.PutProgram(5, LogOffAt(kMon, 7, 30));
    planner.PutProgram(7, LogOffAt(kMon, 12, 0));
    planner.PutProgram(8, LogOffAt(kMon, 12, 4));
    planner.PutProgram(10, LogOffAt(kMon, 23, 59));
    ShutdownProgram inactive = LogOffAt(kMon, 8, 0);
    inactive.Active = 0;
    planner.PutProgram(4, inactive);
    planner.SaveSettings();
  }
  fake.setLocalTime(2026, 12, 13, 23, 58, 30);  // a Sunday
  fake.advance(500);
  const auto wait = [&](std::uint32_t ms) { fake.advance(ms); };

  std::vector<Start> starts;
  bool captionWrittenHidden = false;
  while (!(fake.localTime.wDayOfWeek == 2 && fake.localTime.wMinute >= 1)) {  // Tue 00:01
    HiddenRun run(fake);
    while (!run.window.timerStopped && fake.localTime.wDayOfWeek != 2) {
      const bool counting = run.state.ShutdownInProgress;
      run.Tick(wait);
      captionWrittenHidden |= run.window.caption != kUntouched;
      if (run.state.ShutdownInProgress && !counting)
        starts.push_back(StartNow(fake, run.state.SelectedProgram));
    }
    fake.advance(kMachineRestartSeconds * 1000);
  }

  const std::vector<Start> expected = {{kSun, 23, 59, 0, 2}, {kMon, 0, 5, 0, 3},
                                       {kMon, 7, 30, 0, 5},  {kMon, 12, 0, 0, 7},
                                       {kMon, 12, 4, 0, 8},  {kMon, 23, 59, 0, 10}};
  EXPECT_EQ(starts, expected);
  EXPECT_EQ(fake.exitRequests.size(), expected.size());
  EXPECT_FALSE(captionWrittenHidden);
}

TEST(HiddenTicks, ACountdownTicksEverySecondInTheTrayAndACaptionThatShowsIsWrittenAtOnce) {
  FakeSystem fake;
  {
    TAlarm planner(fake);
    ShutdownProgram program = LogOffAt(kMon, 10, 0);
    program.DelaySeconds.set(3);
    planner.PutProgram(1, program);
    planner.SaveSettings();
  }
  fake.setLocalTime(2026, 12, 14, 9, 59, 10);
  HiddenRun run(fake);
  const auto wait = [&](std::uint32_t ms) { fake.advance(ms); };

  run.Tick(wait);  // 09:59:11, idle in the tray
  EXPECT_EQ(run.window.tickInterval, 49020u) << "up to just past 10:00:00";
  run.Tick(wait);
  ASSERT_TRUE(run.state.ShutdownInProgress);
  EXPECT_EQ(fake.localTime.wSecond, 0);
  EXPECT_EQ(run.window.tickInterval, 980u) << "the rest of the second the minute's tick came in";
  run.Tick(wait);
  EXPECT_EQ(run.window.tickInterval, 1000u) << "counting down in the tray, on the second";
  EXPECT_EQ(run.window.caption, kUntouched);

  // Taken out of the tray halfway through a second: the tick that shows it writes what is due.
  fake.advance(500);
  run.window.captionVisible = true;
  run.clock.Timer1Timer();
  EXPECT_EQ(run.window.caption, "Shutdown in progress - time left: 0 h, 0 min, 2 sec.");

  // The same for the idle clock, in a run of its own.
  FakeSystem other;
  other.setLocalTime(2026, 12, 15, 14, 7, 0);
  HiddenRun idle(other);
  idle.Tick([&](std::uint32_t ms) { other.advance(ms); });
  idle.Tick([&](std::uint32_t ms) { other.advance(ms + 31'400); });  // shown at 14:08:31.4
  EXPECT_EQ(idle.window.caption, kUntouched);
  idle.window.captionVisible = true;
  idle.clock.Timer1Timer();
  EXPECT_EQ(idle.window.caption, "Tue, 14:08:31");
  EXPECT_EQ(idle.window.tickInterval, 580u) << "to the next second";
}

// What happens to the wall clock while the timer sleeps. The timer follows the wall clock:
// a clock that is set ends the sleep at once, and a sleep whose end passed during a suspend
// ends at the resume.
struct ClockEvent {
  const char* name;
  std::uint32_t afterMs;  // into the sleep
  bool suspend;           // else the clock is set
  int toHour, toMinute, toSecond;
  Start expected;       // the first countdown start
  int ticksAfterEvent;  // the tick that starts it, counted from the event's wake-up
};

TEST(HiddenTicks, AClockSetOrAResumeIsFollowedAtOnceAndTheNextMinuteStartsAgainOnTime) {
  // Program 1 is due at 10:30; each run starts hidden at 09:00:00.
  const ClockEvent cases[] = {
      {"set forward into the due minute", 10'000, false, 10, 30, 25, {kMon, 10, 30, 25, 1}, 1},
      {"set forward short of it", 10'000, false, 10, 28, 25, {kMon, 10, 30, 0, 1}, 3},
      {"set back into the due minute", 10'000, false, 10, 30, 40, {kMon, 10, 30, 40, 1}, 1},
      {"suspended across its start", 30'000, true, 10, 30, 40, {kMon, 10, 30, 40, 1}, 1},
      {"resumed just before it", 30'000, true, 10, 29, 10, {kMon, 10, 30, 0, 1}, 2},
  };
  for (const ClockEvent& c : cases) {
    SCOPED_TRACE(c.name);
    FakeSystem fake;
    {
      TAlarm planner(fake);
      planner.PutProgram(1, LogOffAt(kMon, 10, 30));
      planner.SaveSettings();
    }
    fake.setLocalTime(2026, 12, 14, 9, 0, 0);
    HiddenRun run(fake);
    const auto wait = [&](std::uint32_t ms) { fake.advance(ms); };
    run.Tick(wait);  // 09:00:01
    run.Tick(wait);  // 09:01:00.020
    if (std::string(c.name).starts_with("set back")) {
      fake.setLocalTime(2026, 12, 14, 10, 40, 0);  // the sleep starts after the due minute
      run.Tick(wait);
    }

    const auto event = [&](std::uint32_t ms) {
      fake.advance(c.afterMs);
      if (c.suspend) {
        // The tick counter counts through a suspend, as the wall clock does; the sleep began
        // at 09:01:00.020.
        const std::uint32_t suspended = (c.toHour * 3600u + c.toMinute * 60u + c.toSecond) * 1000u -
                                        (9 * 3600u + 1 * 60u) * 1000u - 20u - c.afterMs;
        fake.setLocalTime(2026, 12, 14, c.toHour, c.toMinute, c.toSecond);
        fake.tickCount += suspended;
        if (suspended < ms - c.afterMs) fake.advance(ms - c.afterMs - suspended);
      } else {
        fake.setLocalTime(2026, 12, 14, c.toHour, c.toMinute, c.toSecond);
      }
    };
    run.Tick(event);
    int ticks = 1;
    while (!run.state.ShutdownInProgress && ticks < 100) {
      run.Tick(wait);
      ++ticks;
    }
    ASSERT_TRUE(run.state.ShutdownInProgress);
    EXPECT_EQ(StartNow(fake, run.state.SelectedProgram), c.expected);
    EXPECT_EQ(ticks, c.ticksAfterEvent);
  }
}

}  // namespace
}  // namespace veltrane::testing
