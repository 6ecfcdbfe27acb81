#include "system/win32/win32_clock.h"

#include <array>

#include "system/win32/windows_api.h"

namespace veltrane {

std::uint32_t Win32Clock::GetTickCount() {
  return ::GetTickCount();
}

SystemTime Win32Clock::GetLocalTime() {
  SYSTEMTIME now{};
  ::GetLocalTime(&now);
  return SystemTime{now.wYear, now.wMonth,  now.wDayOfWeek, now.wDay,
                    now.wHour, now.wMinute, now.wSecond,    now.wMilliseconds};
}

std::string Win32Clock::FormatLongTime(const SystemTime& t) {
  const SYSTEMTIME time{t.wYear, t.wMonth,  t.wDayOfWeek, t.wDay,
                        t.wHour, t.wMinute, t.wSecond,    t.wMilliseconds};
  std::array<char, 128> text{};
  const int length = ::GetTimeFormatA(LOCALE_USER_DEFAULT, 0, &time, nullptr, text.data(),
                                      static_cast<int>(text.size()));
  if (length > 0) return std::string(text.data());
  // Only a time that no clock gives (an hour of 24 or more) is refused; show it plainly.
  // Built by hand: snprintf would bring MinGW's whole printf (20 KB) into the program.
  const auto twoDigits = [](unsigned value) {
    return (value < 10 ? "0" : "") + std::to_string(value);
  };
  return twoDigits(t.wHour) + ":" + twoDigits(t.wMinute) + ":" + twoDigits(t.wSecond);
}

}  // namespace veltrane
