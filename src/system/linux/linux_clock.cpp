/*
 * Reads the system clocks for a wrapping tick count and for local calendar time, and formats the
 * time of day through strftime. The constructor prepares the time zone and the locale object that
 * the later calls rely on; the destructor frees that object.
 */
#include "system/linux/linux_clock.h"

#include <langinfo.h>

#include <array>
#include <ctime>

namespace veltrane {

namespace {

constexpr const char* kFallbackTimeFormat = "%H:%M:%S";

}  // namespace

// A private locale object keeps the program's global locale untouched: the toolkit and the
// number formatting of the settings must not change behind their backs.
LinuxClock::LinuxClock() {
  // localtime_r need not load the time zone itself, so it is loaded here.
  tzset();
  timeLocale_ = newlocale(LC_TIME_MASK, "", static_cast<locale_t>(nullptr));
  // The environment may name a locale that is not installed; "C" then stands in.
  if (timeLocale_ == static_cast<locale_t>(nullptr)) {
    timeLocale_ = newlocale(LC_TIME_MASK, "C", static_cast<locale_t>(nullptr));
  }
}

LinuxClock::~LinuxClock() {
  if (timeLocale_ != static_cast<locale_t>(nullptr)) freelocale(timeLocale_);
}

std::uint32_t LinuxClock::GetTickCount() {
  timespec now{};
  clock_gettime(CLOCK_BOOTTIME, &now);
  // Summed in 64 bits, then cut: 4294967 s and 296 ms make 4294967296, which returns as 0.
  const std::uint64_t milliseconds = static_cast<std::uint64_t>(now.tv_sec) * 1000u +
                                     static_cast<std::uint64_t>(now.tv_nsec) / 1000000u;
  return static_cast<std::uint32_t>(milliseconds);
}

SystemTime LinuxClock::GetLocalTime() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  SystemTime result;
  // tm counts years from 1900 and months from 0: 124 and 0 become 2024 and 1.
  result.wYear = static_cast<std::uint16_t>(local.tm_year + 1900);
  result.wMonth = static_cast<std::uint16_t>(local.tm_mon + 1);
  result.wDayOfWeek = static_cast<std::uint16_t>(local.tm_wday);
  result.wDay = static_cast<std::uint16_t>(local.tm_mday);
  result.wHour = static_cast<std::uint16_t>(local.tm_hour);
  result.wMinute = static_cast<std::uint16_t>(local.tm_min);
  result.wSecond = static_cast<std::uint16_t>(local.tm_sec);
  // Taken from the same reading as the seconds, so the two cannot disagree.
  result.wMilliseconds = static_cast<std::uint16_t>(now.tv_nsec / 1000000);
  return result;
}

std::string LinuxClock::FormatLongTime(const SystemTime& t) {
  tm fields{};
  fields.tm_year = t.wYear - 1900;
  fields.tm_mon = t.wMonth - 1;
  fields.tm_mday = t.wDay;
  fields.tm_wday = t.wDayOfWeek;
  fields.tm_hour = t.wHour;
  fields.tm_min = t.wMinute;
  fields.tm_sec = t.wSecond;
  // Negative means that it is unknown whether daylight saving time applies.
  fields.tm_isdst = -1;

  const char* format = kFallbackTimeFormat;
  if (timeLocale_ != static_cast<locale_t>(nullptr)) {
    const char* localeFormat = nl_langinfo_l(T_FMT, timeLocale_);
    if (localeFormat != nullptr && *localeFormat != '\0') format = localeFormat;
  }
  std::array<char, 256> text{};
  const std::size_t length =
      timeLocale_ != static_cast<locale_t>(nullptr)
          ? strftime_l(text.data(), text.size(), format, &fields, timeLocale_)
          : strftime(text.data(), text.size(), format, &fields);
  // strftime returns 0 when the text does not fit, which gives an empty string here.
  return std::string(text.data(), length);
}

}  // namespace veltrane
