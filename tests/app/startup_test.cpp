/*
 * Checks how a start reads its command line and in which order it calls the system, with a
 * FakeSystem that records the calls. ModuleStartup takes the instance marker, picks the program
 * from the first argument, loads the settings file into the alarm and asks for the machine plan
 * folders last. A refused marker stops it at the first of these steps. Every case builds its own
 * system, alarm and state, so nothing carries over from one to the next.
 */
#include "app/startup.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "support/fake_system.h"

namespace veltrane {
namespace {

using testing::FakeSystem;

// No case expects this number, so a failed conversion that still wrote its output would show.
constexpr std::int32_t kUntouched = 12345;

TEST(TryStrToInt, ConvertsWhatTheCommandLineMayHold) {
  struct Case {
    const char* text;
    bool ok;
    std::int32_t value;
  };
  // Decimal input must fit a signed 32-bit number, while hexadecimal input may use all 32 bits and
  // wraps: $FFFFFFFF is -1, and its negative is 1. $100000000 needs a 33rd bit and is refused, but
  // leading zeros do not count, so the nine digits of $000000001 pass. Blanks are accepted before
  // the number, not after it or behind the sign, and the sign stands before the prefix.
  const Case cases[] = {
      {"3", true, 3},
      {"0", true, 0},
      {"007", true, 7},
      {"+7", true, 7},
      {"  7", true, 7},
      {"\t7", true, 7},
      {" -2", true, -2},
      {"-0", true, 0},
      {"$A", true, 10},
      {"$ff", true, 255},
      {"0x3", true, 3},
      {"0X1f", true, 31},
      {"x3", true, 3},
      {"X3", true, 3},
      {"-$10", true, -16},
      {"+0x10", true, 16},
      {"2147483647", true, 2147483647},
      {"-2147483648", true, std::numeric_limits<std::int32_t>::min()},
      {"$7FFFFFFF", true, 2147483647},
      {"$80000000", true, std::numeric_limits<std::int32_t>::min()},
      {"$FFFFFFFF", true, -1},
      {"-$FFFFFFFF", true, 1},
      {"-$80000000", true, std::numeric_limits<std::int32_t>::min()},
      {"$000000001", true, 1},
      {"2147483648", false, 0},
      {"-2147483649", false, 0},
      {"99999999999999999999999", false, 0},
      {"$100000000", false, 0},
      {"", false, 0},
      {"   ", false, 0},
      {"abc", false, 0},
      {"3x", false, 0},
      {"7 ", false, 0},
      {"1 2", false, 0},
      {"+", false, 0},
      {"-", false, 0},
      {"+-3", false, 0},
      {"- 3", false, 0},
      {"$", false, 0},
      {"0x", false, 0},
      {"x", false, 0},
      {"$G", false, 0},
      {"0x-3", false, 0},
      {"12a", false, 0},
      {"1.5", false, 0},
  };
  for (const Case& c : cases) {
    std::int32_t value = kUntouched;
    EXPECT_EQ(TryStrToInt(c.text, value), c.ok) << '"' << c.text << '"';
    // A refused text must leave the output alone: "3x" keeps 12345 although its first digit could
    // be read.
    EXPECT_EQ(value, c.ok ? c.value : kUntouched) << '"' << c.text << '"';
  }
}

TEST(ModuleStartup, CommandLineChoosesTheProgramToRunAtOnce) {
  struct Case {
    std::vector<std::string> args;
    std::int32_t selected;
    bool runNow;
  };
  // Only the first argument counts, and only 1 to 10 starts a program at once. "0" converts but is
  // out of range, "abc" does not convert; both fall back to program 1 without running it, and the
  // "3" after "abc" is not tried.
  const Case cases[] = {
      {{}, 1, false},
      {{"3"}, 3, true},
      {{"3", "5"}, 3, true},
      {{"10"}, 10, true},
      {{"1"}, 1, true},
      {{"0"}, 1, false},
      {{"11"}, 1, false},
      {{"-2"}, 1, false},
      {{"abc"}, 1, false},
      {{"3x"}, 1, false},
      {{""}, 1, false},
      {{"abc", "3"}, 1, false},
      {{"+7"}, 7, true},
      {{"  7"}, 7, true},
      {{"$A"}, 10, true},
      {{"0x3"}, 3, true},
      {{"X3"}, 3, true},
      {{"2147483648"}, 1, false},
      {{"-2147483648"}, 1, false},
  };
  for (const Case& c : cases) {
    FakeSystem system;
    TAlarm alarm(system);
    ModuleState state;
    // All three fields start with values that no case expects afterwards, so the test fails if the
    // start leaves one of them unset.
    state.SelectedProgram = 9;
    state.RunNowAtStart = !c.runNow;
    state.ShutdownInProgress = true;

    const StartupResult result = ModuleStartup(system, alarm, state, c.args);

    const std::string what = c.args.empty() ? "(none)" : '"' + c.args.front() + '"';
    EXPECT_EQ(state.SelectedProgram, c.selected) << what;
    EXPECT_EQ(state.RunNowAtStart, c.runNow) << what;
    EXPECT_FALSE(state.ShutdownInProgress) << what;
    EXPECT_FALSE(result.anotherInstanceRunning) << what;
  }
}

// A start that could not take the marker might run beside another instance and fire a plan a
// second time: it goes no further than the marker, and the caller is told why.
TEST(ModuleStartup, WithoutAMarkerTheStartGoesNoFurther) {
  FakeSystem system;
  // A settings file of full size and a valid program number are both at hand, so it is the refused
  // marker, not a lack of input, that keeps them from being used.
  system.files["/home/tester/.config/veltrane/VRN20.VRN"].data =
      std::vector<std::uint8_t>(kSettingsFileSize, 1);
  system.failOnce("TakeInstanceMarker");
  TAlarm alarm(system);
  ModuleState state;

  const StartupResult result = ModuleStartup(system, alarm, state, {"4"});

  EXPECT_EQ(result.instanceMarkerRefusal, testing::kNoInstanceMarker);
  EXPECT_FALSE(result.anotherInstanceRunning);
  // The whole list is compared: a single entry shows that neither the settings file was opened nor
  // the machine plan folders were asked for.
  EXPECT_EQ(system.calls,
            std::vector<std::string>{"TakeInstanceMarker(TApplication,Veltrane 2.0.2)"});
  EXPECT_FALSE(state.RunNowAtStart) << "the command line's program is not taken up";
}

TEST(ModuleStartup, TakesTheInstanceMarkerFirstAndLoadsTheSettingsLast) {
  for (const bool otherRunning : {false, true}) {
    FakeSystem system;
    system.otherInstanceRunning = otherRunning;
    // Of a zeroed file, two bytes are set so that the load can be seen: byte 1270 is the start
    // minimized switch and byte 0 the first day of program 1. Both are read back from the alarm
    // below.
    std::vector<std::uint8_t> file(kSettingsFileSize, 0);
    file[1270] = 1;
    file[0] = 1;
    system.files["/home/tester/.config/veltrane/VRN20.VRN"].data = file;
    TAlarm alarm(system);
    ModuleState state;

    const StartupResult result = ModuleStartup(system, alarm, state, {"4"});

    // Another running instance is reported by the flag alone; the refusal text stays empty, as it
    // is kept for a marker that could not be taken.
    EXPECT_EQ(result.anotherInstanceRunning, otherRunning);
    EXPECT_EQ(result.instanceMarkerRefusal, "");
    ASSERT_FALSE(system.calls.empty());
    // Tested and taken in one call, before anything else: no gap for a second start.
    EXPECT_EQ(system.calls.front(), "TakeInstanceMarker(TApplication,Veltrane 2.0.2)");
    EXPECT_EQ(system.callsStartingWith("TakeInstanceMarker").size(), 1u);
    EXPECT_EQ(system.callsStartingWith("FindWindowA").size(), 0u);
    // A second instance runs every start-up step as the first one does.
    EXPECT_EQ(state.SelectedProgram, 4);
    EXPECT_TRUE(state.RunNowAtStart);
    EXPECT_TRUE(alarm.StartMinimized());
    ShutdownProgram first;
    alarm.GetProgram(1, first);
    EXPECT_EQ(first.Days[0], 1);
    // The user's file, then the administrator's plan, which names no folder here.
    ASSERT_GE(system.calls.size(), 2u);
    // The close of the settings file as the next to last call shows that the user's file is done
    // with before the machine plan is looked for.
    EXPECT_EQ(system.calls[system.calls.size() - 2],
              "CloseHandle(/home/tester/.config/veltrane/VRN20.VRN)");
    EXPECT_EQ(system.calls.back(), "MachinePlanDirectories");
    // A marker held by another instance is not taken a second time.
    EXPECT_EQ(system.markersTaken, otherRunning
                                       ? std::vector<std::string>{}
                                       : std::vector<std::string>{"TApplication,Veltrane 2.0.2"});
  }
}

}  // namespace
}  // namespace veltrane
