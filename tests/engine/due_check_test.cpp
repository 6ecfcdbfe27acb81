/*
 * Checks which stored program FindDueProgram makes current at a given local time. Each table case
 * fills a fresh alarm, makes the empty program 10 current, sets the fake clock and searches once.
 * The result, the current number and the current record's bytes must then agree with the case. A
 * separate test changes the store after a hit to show that the current program is a copy.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <utility>
#include <vector>

#include "engine_test_support.h"

namespace veltrane::testing {
namespace {

constexpr int kSunday = 0;
constexpr int kMonday = 1;
constexpr int kTuesday = 2;

struct DueCase {
  const char* name;
  int day, hour, minute, second;  // December 2026: 13 is a Sunday, 15 a Tuesday
  std::vector<std::pair<std::int32_t, ShutdownProgram>> programs;
  // Zero can stand for a miss because the cases store their programs under 1 to 9.
  std::int32_t expectedNumber;  // 0: nothing due
};

// The record is taken by value, so these helpers return a changed copy and can be wrapped around
// DueAt inside the table.
ShutdownProgram WithDayByte(ShutdownProgram program, int dayIndex, std::uint8_t value) {
  program.Days[static_cast<std::size_t>(dayIndex)] = value;
  return program;
}

ShutdownProgram WithActive(ShutdownProgram program, std::uint8_t value) {
  program.Active = value;
  return program;
}

ShutdownProgram WithReboot(ShutdownProgram program) {
  program.Reboot = 1;
  return program;
}

ShutdownProgram WithPowerOff(ShutdownProgram program) {
  program.PowerOff = 1;
  return program;
}

ShutdownProgram WithHour(ShutdownProgram program, std::int32_t hour) {
  program.Hour.set(hour);
  return program;
}

// The highest number wins, not the one stored last: with 2, 9 and 5 put in that order, 9 is
// expected. A program is due for its whole minute, so 14:30:00 and 14:30:59 match 14:30 while
// 14:29:59 and 14:31:00 don't. The flag bytes differ: an Active of 2 counts as set, a day byte of
// 2 doesn't.
const DueCase kDueCases[] = {
    // Two different programs, so that the current one shows which of them won.
    {"LastOfTwoDueWins",
     15,
     14,
     30,
     0,
     {{3, WithReboot(DueAt(kTuesday, 14, 30))}, {7, WithPowerOff(DueAt(kTuesday, 14, 30))}},
     7},
    {"LastOfThreeDueWins",
     15,
     14,
     30,
     0,
     {{2, WithPowerOff(DueAt(kTuesday, 14, 30))},
      {9, WithReboot(DueAt(kTuesday, 14, 30))},
      {5, DueAt(kTuesday, 14, 30)}},
     9},
    {"InactiveIsNotDue", 15, 14, 30, 0, {{2, WithActive(DueAt(kTuesday, 14, 30), 0)}}, 0},
    {"NoDayIsNotDue", 15, 14, 30, 0, {{2, WithDayByte(DueAt(kTuesday, 14, 30), kTuesday, 0)}}, 0},
    {"OtherDayIsNotDue", 15, 14, 30, 0, {{2, DueAt(kMonday, 14, 30)}}, 0},
    {"FirstSecondOfMinute", 15, 14, 30, 0, {{4, DueAt(kTuesday, 14, 30)}}, 4},
    {"LastSecondOfMinute", 15, 14, 30, 59, {{4, DueAt(kTuesday, 14, 30)}}, 4},
    {"SecondBeforeMinute", 15, 14, 29, 59, {{4, DueAt(kTuesday, 14, 30)}}, 0},
    {"MinuteAfter", 15, 14, 31, 0, {{4, DueAt(kTuesday, 14, 30)}}, 0},
    {"MondayMidnightIsMonday",
     14,
     0,
     0,
     0,
     {{1, DueAt(kMonday, 0, 0)}, {2, DueAt(kSunday, 0, 0)}},
     1},
    {"SundayProgramNotDueOnMondayMidnight", 14, 0, 0, 0, {{2, DueAt(kSunday, 0, 0)}}, 0},
    {"SundayProgramDueOnSunday", 13, 23, 59, 30, {{6, DueAt(kSunday, 23, 59)}}, 6},
    {"DayByteTwoIsNotSelected",
     15,
     14,
     30,
     0,
     {{5, WithDayByte(DueAt(kTuesday, 14, 30), kTuesday, 2)}},
     0},
    {"ActiveByteTwoCounts", 15, 14, 30, 0, {{5, WithActive(DueAt(kTuesday, 14, 30), 2)}}, 5},
    {"Hour24NeverMatchesMidnight", 15, 0, 0, 0, {{8, DueAt(kTuesday, 24, 0)}}, 0},
    {"Minute60NeverMatches", 15, 15, 0, 0, {{8, DueAt(kTuesday, 14, 60)}}, 0},
    // 270 shares its low byte with 14: the whole 32-bit value takes part.
    {"HourComparedAsWholeValue", 15, 14, 30, 0, {{8, WithHour(DueAt(kTuesday, 14, 30), 270)}}, 0},
    {"Hour99FromDamagedFile", 15, 3, 30, 0, {{8, DueAt(kTuesday, 99, 30)}}, 0},
};

// A failing case prints its name, not its bytes.
void PrintTo(const DueCase& c, std::ostream* out) {
  *out << c.name;
}

class DueCheck : public ::testing::TestWithParam<DueCase> {};

TEST_P(DueCheck, FindsTheLastDueProgramOrChangesNothing) {
  const DueCase& c = GetParam();
  FakeSystem fake;
  TAlarm alarm(fake);
  for (const auto& [number, program] : c.programs) alarm.PutProgram(number, program);
  // Program 10 is empty and never due: a false result must leave it current.
  alarm.SelectProgram(10);
  fake.setLocalTime(2026, 12, c.day, c.hour, c.minute, c.second);

  const bool due = alarm.FindDueProgram();

  EXPECT_EQ(due, c.expectedNumber != 0);
  const std::int32_t expectedCurrent = c.expectedNumber != 0 ? c.expectedNumber : 10;
  EXPECT_EQ(alarm.CurrentProgramNumber(), expectedCurrent);
  ShutdownProgram expectedProgram;
  alarm.GetProgram(expectedCurrent, expectedProgram);
  // The number alone could change without its record, so the bytes are compared with what the
  // store holds under that number, after a miss too.
  EXPECT_EQ(Bytes(alarm.CurrentProgram()), Bytes(expectedProgram));
  // With a reading for each program, the minute could change during the search and the programs
  // would be judged by different times.
  EXPECT_EQ(fake.callsStartingWith("GetLocalTime").size(), 1u) << "one reading for all ten";
}

// The case name becomes part of the test's name, so it must be unique and hold only letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Table, DueCheck, ::testing::ValuesIn(kDueCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DueCheckCopy, CurrentIsASnapshotOfTheDueRecord) {
  FakeSystem fake;
  TAlarm alarm(fake);
  ShutdownProgram program = DueAt(kTuesday, 12, 0, 90);
  program.UserName.assign("guest");
  program.Reboot = 1;
  alarm.PutProgram(9, program);
  fake.setLocalTime(2026, 12, 15, 12, 0, 10);

  ASSERT_TRUE(alarm.FindDueProgram());
  // Overwrites the slot that was just found; a current program that merely referred to the store
  // would now read as empty.
  alarm.PutProgram(9, ShutdownProgram{});
  EXPECT_EQ(Bytes(alarm.CurrentProgram()), Bytes(program));
}

}  // namespace
}  // namespace veltrane::testing
