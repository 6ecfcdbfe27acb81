/*
 * Gives stored program records their meaning and moves text in and out of their fixed 36-byte
 * fields. EffectiveProgram works on a copy and normalises it field by field, so the stored bytes
 * stay untouched. IsDueAt and IsPlannedProgram answer narrower questions straight from the stored
 * bytes, so a change to how a day, a time or the Active flag is read must be made in all three.
 */
#include "store/shutdown_program.h"

#include <algorithm>

namespace veltrane {

std::string CountedString::value() const {
  const std::size_t length = std::min<std::size_t>(Length, Chars.size());
  return std::string(reinterpret_cast<const char*>(Chars.data()), length);
}

void CountedString::assign(std::string_view text) {
  // Longer text is cut at 36 bytes without regard to character boundaries, so a multi-byte
  // character can be split.
  const std::size_t length = std::min(text.size(), Chars.size());
  std::copy_n(reinterpret_cast<const std::uint8_t*>(text.data()), length, Chars.begin());
  Length = static_cast<std::uint8_t>(length);
}

namespace {

std::uint8_t Flag(std::uint8_t byte) {
  return byte != 0 ? 1 : 0;
}

}  // namespace

ShutdownProgram EffectiveProgram(const ShutdownProgram& stored) {
  ShutdownProgram program = stored;
  // A day byte of 2 becomes 0, whereas Flag turns a 2 in the other switches into 1.
  for (std::uint8_t& day : program.Days) day = day == 1 ? 1 : 0;
  // value() caps the length, so a stored 200 becomes 36 while the characters stay as they are.
  for (CountedString* text : {&program.UserName, &program.Password})
    text->Length = static_cast<std::uint8_t>(text->value().size());
  program.Forced = Flag(stored.Forced);
  program.AutoLogon = Flag(stored.AutoLogon);
  program.BringToFront = Flag(stored.BringToFront);
  // The window's radio buttons: the last set in this order is the one selected.
  program.LogOff = program.PowerOff = program.Reboot = program.ShutDown = 0;
  // With both Reboot and LogOff set, Reboot wins and LogOff stays 0.
  if (stored.ShutDown != 0)
    program.ShutDown = 1;
  else if (stored.Reboot != 0)
    program.Reboot = 1;
  else if (stored.PowerOff != 0)
    program.PowerOff = 1;
  else if (stored.LogOff != 0)
    program.LogOff = 1;

  const std::int32_t hour = stored.Hour.get();
  const std::int32_t minute = stored.Minute.get();
  const bool timeOfDay = hour >= 0 && hour <= kLastHour && minute >= 0 && minute <= kLastMinute;
  // Judged on the unclamped time: hour 25 is shown as 23, but the program must not fire at 23.
  program.Active = timeOfDay ? Flag(stored.Active) : 0;
  program.Hour.set(std::clamp(hour, 0, kLastHour));
  program.Minute.set(std::clamp(minute, 0, kLastMinute));

  // Divided as the window divides; a negative delay shows, and so runs, as none.
  const std::int32_t delay = stored.DelaySeconds.get();
  // A delay of 90061 s is 25 h 1 min 1 s; the hours stop at 23, giving 82861 s.
  const std::int32_t hours = std::clamp(delay / 3600, 0, kLastDelayHour);
  const std::int32_t minutes = std::clamp((delay / 60) % 60, 0, kLastDelayMinute);
  const std::int32_t seconds = std::clamp(delay % 60, 0, kLastDelaySecond);
  program.DelaySeconds.set(hours * 3600 + minutes * 60 + seconds);
  return program;
}

bool IsDueAt(const ShutdownProgram& stored, std::size_t day, std::int32_t hour,
             std::int32_t minute) {
  // The day indexes the array unchecked, so callers must pass 0 to 6.
  return stored.Days[day] == 1 && stored.Hour.get() == hour && stored.Minute.get() == minute &&
         stored.Active != 0;
}

bool IsPlannedProgram(const ShutdownProgram& stored) {
  const std::int32_t hour = stored.Hour.get();
  const std::int32_t minute = stored.Minute.get();
  if (hour < 0 || hour > kLastHour || minute < 0 || minute > kLastMinute) return false;
  return stored.Active != 0 ||
         std::any_of(stored.Days.begin(), stored.Days.end(), [](std::uint8_t d) { return d == 1; });
}

}  // namespace veltrane
