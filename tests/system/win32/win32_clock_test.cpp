/*
 * Checks the clock, version and path calls of the Windows system layer, mostly against the Windows
 * API asked directly in the same test. Readings that move on between two calls are held to a
 * range, fixed times are compared text for text. The tests share no state, since each builds its
 * own clock or system object.
 */
#include "system/win32/win32_clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>

#include "system/win32/win32_system.h"
#include "system/win32/windows_api.h"

namespace veltrane {
namespace {

// 13:05:09 gives 46800 + 300 + 9 = 47109. The signed result lets a difference of two times go
// below zero instead of wrapping.
std::int64_t SecondsOfDay(std::uint16_t hour, std::uint16_t minute, std::uint16_t second) {
  return hour * 3600 + minute * 60 + second;
}

TEST(Win32Clock, TickCounterIsTheSystemsMillisecondCounter) {
  Win32Clock clock;
  // Both differences below are taken in 32 bits, so a wrap of the counter does no harm: from
  // 0xFFFFFFF0 to 0x10 is still 0x20.
  const std::uint64_t before = ::GetTickCount64();
  const std::uint32_t tick = clock.GetTickCount();
  const std::uint64_t after = ::GetTickCount64();
  // The 32-bit counter is the low half of the 64-bit one, read between the two.
  EXPECT_LE(static_cast<std::uint32_t>(tick - static_cast<std::uint32_t>(before)),
            static_cast<std::uint32_t>(after - before));
}

TEST(Win32Clock, LocalTimeIsUniversalTimeInTheLocalZone) {
  Win32Clock clock;
  SYSTEMTIME universal{};
  ::GetSystemTime(&universal);
  SYSTEMTIME expected{};
  // The null zone means the one currently active. The clock is read after this, so it may be
  // slightly ahead, hence the two seconds allowed below.
  ASSERT_TRUE(::SystemTimeToTzSpecificLocalTime(nullptr, &universal, &expected));
  const SystemTime local = clock.GetLocalTime();

  EXPECT_EQ(local.wYear, expected.wYear);
  EXPECT_EQ(local.wMonth, expected.wMonth);
  EXPECT_EQ(local.wDay, expected.wDay);
  EXPECT_LE(SecondsOfDay(local.wHour, local.wMinute, local.wSecond) -
                SecondsOfDay(expected.wHour, expected.wMinute, expected.wSecond),
            2);
  // Sunday is 0, as the weekday table of the caption expects.
  using namespace std::chrono;
  const weekday day{sys_days{year{local.wYear} / month{local.wMonth} / local.wDay}};
  EXPECT_EQ(local.wDayOfWeek, day.c_encoding());
}

TEST(Win32Clock, LongTimeFormatShowsHoursMinutesAndSeconds) {
  Win32Clock clock;
  // The weekday stands before the day: 2, 15 is Tuesday the 15th.
  const SystemTime afternoon{2026, 12, 2, 15, 13, 5, 9, 0};
  const SystemTime morning{2026, 12, 2, 15, 1, 2, 3, 0};

  const std::string text = clock.FormatLongTime(afternoon);
  EXPECT_NE(text.find("05"), std::string::npos) << text;
  EXPECT_NE(text.find("09"), std::string::npos) << text;
  // A 24-hour locale shows "13", a 12-hour one "1:".
  EXPECT_TRUE(text.find("13") != std::string::npos || text.find("1:") != std::string::npos) << text;
  EXPECT_NE(clock.FormatLongTime(morning), text);
  char expected[64] = {};
  const SYSTEMTIME time{2026, 12, 2, 15, 13, 5, 9, 0};
  ::GetTimeFormatA(LOCALE_USER_DEFAULT, 0, &time, nullptr, expected, sizeof expected);
  EXPECT_EQ(text, expected);
}

// The caption shows the time as the user set it up, not as the system's locale has it. The
// run of the suites gives this one a user locale other than the system's (German against
// English: "13:05:09" against "1:05:09 PM").
TEST(Win32Clock, LongTimeFollowsTheUsersLocaleNotTheSystems) {
  const SYSTEMTIME time{2026, 12, 2, 15, 13, 5, 9, 0};
  char user[64] = {};
  char systems[64] = {};
  ::GetTimeFormatA(LOCALE_USER_DEFAULT, 0, &time, nullptr, user, sizeof user);
  ::GetTimeFormatA(LOCALE_SYSTEM_DEFAULT, 0, &time, nullptr, systems, sizeof systems);
  // With equal texts the check below could not tell which locale was used.
  if (std::string(user) == systems) {
    GTEST_SKIP() << "the user's locale formats the time as the system's: " << user;
  }
  EXPECT_EQ(Win32Clock{}.FormatLongTime(SystemTime{2026, 12, 2, 15, 13, 5, 9, 0}), user);
}

TEST(Win32Clock, TimeNoClockGivesIsShownPlainly) {
  Win32Clock clock;
  // Hour 25 is outside what GetTimeFormatA accepts, so the plain numbers are expected, two digits
  // each.
  EXPECT_EQ(clock.FormatLongTime(SystemTime{2026, 12, 2, 15, 25, 0, 7, 0}), "25:00:07");
}

TEST(Win32Version, AnswersOnlyTheClassicRecordSize) {
  Win32System system;
  OsVersionInfo info;
  info.dwOSVersionInfoSize = sizeof(OsVersionInfo);
  ASSERT_TRUE(system.GetVersionExA(info));
  OSVERSIONINFOA expected{};
  expected.dwOSVersionInfoSize = sizeof expected;
  ASSERT_TRUE(::GetVersionExA(&expected));
  EXPECT_EQ(info.dwPlatformId, expected.dwPlatformId);
  EXPECT_EQ(info.dwMajorVersion, expected.dwMajorVersion);
  EXPECT_EQ(info.dwMinorVersion, expected.dwMinorVersion);
  EXPECT_EQ(info.dwBuildNumber, expected.dwBuildNumber);

  OsVersionInfo extended;
  // Windows also knows this larger record, but the layer must refuse its size and leave the
  // platform at 0.
  extended.dwOSVersionInfoSize = sizeof(OSVERSIONINFOEXA);
  EXPECT_FALSE(system.GetVersionExA(extended));
  EXPECT_EQ(extended.dwPlatformId, 0u);
}

TEST(Win32Version, ExecutablePathIsTheFullPathOfThisProgram) {
  Win32System system;
  const std::string path = system.GetModuleFileNameA();
  const std::string name = "\\win32_clock_test.exe";
  // Keeps the subtraction in the next line from wrapping below zero.
  ASSERT_GT(path.size(), name.size());
  EXPECT_EQ(path.substr(path.size() - name.size()), name);
  EXPECT_EQ(path[1], ':');
  // The + 1 keeps the closing backslash: C:\t\win32_clock_test.exe gives C:\t\.
  EXPECT_EQ(ExecutableDirectory(system), path.substr(0, path.size() - name.size() + 1));
}

}  // namespace
}  // namespace veltrane
