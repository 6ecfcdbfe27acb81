/*
 * Checks LinuxClock against the operating system's own clocks and against fixed texts. The two
 * tests of current time read the system clock before and after the call and require the result to
 * fall between the readings, so they need no fixed time. The formatting tests set the locale
 * environment before they construct the clock, and a guard object puts the variables back
 * afterwards.
 */
#include "system/linux/linux_clock.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace veltrane {
namespace {

// Nanoseconds are cut, not rounded: 5 s and 7,999,999 ns give 5007.
std::uint64_t BootTimeMilliseconds() {
  timespec now{};
  clock_gettime(CLOCK_BOOTTIME, &now);
  return static_cast<std::uint64_t>(now.tv_sec) * 1000u +
         static_cast<std::uint64_t>(now.tv_nsec) / 1000000u;
}

TEST(LinuxClockTest, TickCountIsBootTimeInMillisecondsModulo32Bits) {
  LinuxClock clock;
  const std::uint64_t before = BootTimeMilliseconds();
  const std::uint32_t tick = clock.GetTickCount();
  const std::uint64_t after = BootTimeMilliseconds();
  // Unsigned differences stay right across a wrap of the 32-bit counter.
  const std::uint32_t sinceBefore = tick - static_cast<std::uint32_t>(before);
  // With before 4294967290, after 4294967300 and tick 2, sinceBefore is 8 and span 10. A tick
  // earlier than before would wrap to a huge difference and fail.
  const std::uint32_t span = static_cast<std::uint32_t>(after - before);
  EXPECT_LE(sinceBefore, span) << "tick " << tick << ", boot time " << before << ".." << after;
}

// The clock GetLocalTime reads; time() reads a coarser one that may lag it across a second.
time_t RealTimeSeconds() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return now.tv_sec;
}

TEST(LinuxClockTest, LocalTimeIsNowInTheLocalZone) {
  LinuxClock clock;
  const time_t before = RealTimeSeconds();
  const SystemTime now = clock.GetLocalTime();
  const time_t after = RealTimeSeconds();

  tm fields{};
  fields.tm_year = now.wYear - 1900;
  fields.tm_mon = now.wMonth - 1;
  fields.tm_mday = now.wDay;
  fields.tm_hour = now.wHour;
  fields.tm_min = now.wMinute;
  fields.tm_sec = now.wSecond;
  // A negative value makes mktime work out itself whether daylight saving time applies.
  fields.tm_isdst = -1;
  const time_t read = mktime(&fields);
  EXPECT_GE(read, before);
  EXPECT_LE(read, after);
  EXPECT_LT(now.wMilliseconds, 1000);

  tm expected{};
  localtime_r(&read, &expected);
  EXPECT_EQ(now.wDayOfWeek, expected.tm_wday) << "0 is Sunday, as in struct tm";
}

// Sets LC_TIME (and clears LC_ALL, which would win) for the life of a test.
class TimeLocaleEnvironment {
 public:
  explicit TimeLocaleEnvironment(const char* lcTime)
      : savedAll_(Read("LC_ALL")), savedTime_(Read("LC_TIME")) {
    unsetenv("LC_ALL");
    setenv("LC_TIME", lcTime, 1);
  }
  ~TimeLocaleEnvironment() {
    Restore("LC_ALL", savedAll_);
    Restore("LC_TIME", savedTime_);
  }

 private:
  // The value is copied because a later setenv may invalidate getenv's pointer; nullopt keeps an
  // unset variable distinct from an empty one.
  static std::optional<std::string> Read(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
  }
  static void Restore(const char* name, const std::optional<std::string>& value) {
    if (value) {
      setenv(name, value->c_str(), 1);
    } else {
      unsetenv(name);
    }
  }
  std::optional<std::string> savedAll_;
  std::optional<std::string> savedTime_;
};

TEST(LinuxClockTest, LongTimeInTheCLocaleIsHoursMinutesSeconds) {
  TimeLocaleEnvironment locale("C");
  // A null locale only queries. The copy is needed because later setlocale calls may overwrite the
  // returned string.
  const std::string globalBefore = std::setlocale(LC_TIME, nullptr);
  LinuxClock clock;
  struct Case {
    SystemTime time;
    const char* text;
  };
  // The weekday stands before the day: 5 is Friday, 31 the date. The 999 milliseconds must not
  // round up.
  const Case cases[] = {
      {{2024, 3, 0, 10, 7, 5, 9, 500}, "07:05:09"},
      {{2024, 3, 0, 10, 0, 0, 0, 0}, "00:00:00"},
      {{1999, 12, 5, 31, 23, 59, 59, 999}, "23:59:59"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(clock.FormatLongTime(c.time), c.text);
  }
  EXPECT_EQ(std::setlocale(LC_TIME, nullptr), globalBefore) << "the global locale is untouched";
}

TEST(LinuxClockTest, UnknownLocaleFallsBackToHoursMinutesSeconds) {
  TimeLocaleEnvironment locale("xx_NOWHERE.UTF-8");
  LinuxClock clock;
  // Hour 13 tells a 24-hour fallback from a 12-hour one.
  EXPECT_EQ(clock.FormatLongTime({2024, 3, 0, 10, 13, 4, 5, 0}), "13:04:05");
}

}  // namespace
}  // namespace veltrane
