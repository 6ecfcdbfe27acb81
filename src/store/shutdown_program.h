#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace veltrane {

// A signed 32-bit integer held as four little-endian bytes, so that records keep their
// packed layout on every host and are copied as plain bytes.
struct LeInt32 {
  std::array<std::uint8_t, 4> bytes{};

  std::int32_t get() const {
    const std::uint32_t v = std::uint32_t{bytes[0]} | (std::uint32_t{bytes[1]} << 8) |
                            (std::uint32_t{bytes[2]} << 16) | (std::uint32_t{bytes[3]} << 24);
    return static_cast<std::int32_t>(v);
  }
  void set(std::int32_t value) {
    const auto v = static_cast<std::uint32_t>(value);
    bytes = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
             static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
  }
  friend bool operator==(const LeInt32&, const LeInt32&) = default;
};

inline constexpr std::size_t kCountedStringCapacity = 36;

// One length byte and 36 character bytes. Bytes past the length belong to no value and are
// kept as they are, so a record survives copies, saves and loads byte for byte.
struct CountedString {
  std::uint8_t Length = 0;
  std::array<std::uint8_t, kCountedStringCapacity> Chars{};

  // The value: the first Length bytes (a damaged length above 36 counts as 36).
  std::string value() const;
  // Stores the first 36 bytes of text; the bytes after them keep what they held.
  void assign(std::string_view text);
  // Byte for byte, the bytes past the length included.
  friend bool operator==(const CountedString&, const CountedString&) = default;
};

// The record of one shutdown program: 101 bytes, packed, the same in the store, the settings
// file and the window's edit buffer. Boolean bytes are 0 for false; the program writes 1.
struct ShutdownProgram {
  std::array<std::uint8_t, 7> Days{};  // Sunday first
  LeInt32 Hour;
  LeInt32 Minute;
  LeInt32 DelaySeconds;
  CountedString UserName;
  CountedString Password;  // scrambled, never plain text
  std::uint8_t Forced = 0;
  std::uint8_t PowerOff = 0;
  std::uint8_t Reboot = 0;
  std::uint8_t ShutDown = 0;
  std::uint8_t LogOff = 0;
  std::uint8_t AutoLogon = 0;
  std::uint8_t Active = 0;
  std::uint8_t BringToFront = 0;

  friend bool operator==(const ShutdownProgram&, const ShutdownProgram&) = default;
};

static_assert(sizeof(LeInt32) == 4 && alignof(LeInt32) == 1);
static_assert(sizeof(CountedString) == 37 && alignof(CountedString) == 1);
static_assert(sizeof(ShutdownProgram) == 101, "the record is 101 bytes, no padding");
static_assert(alignof(ShutdownProgram) == 1);
static_assert(offsetof(ShutdownProgram, Days) == 0);
static_assert(offsetof(ShutdownProgram, Hour) == 7);
static_assert(offsetof(ShutdownProgram, Minute) == 11);
static_assert(offsetof(ShutdownProgram, DelaySeconds) == 15);
static_assert(offsetof(ShutdownProgram, UserName) == 19);
static_assert(offsetof(ShutdownProgram, Password) == 56);
static_assert(offsetof(ShutdownProgram, Forced) == 93);
static_assert(offsetof(ShutdownProgram, PowerOff) == 94);
static_assert(offsetof(ShutdownProgram, Reboot) == 95);
static_assert(offsetof(ShutdownProgram, ShutDown) == 96);
static_assert(offsetof(ShutdownProgram, LogOff) == 97);
static_assert(offsetof(ShutdownProgram, AutoLogon) == 98);
static_assert(offsetof(ShutdownProgram, Active) == 99);
static_assert(offsetof(ShutdownProgram, BringToFront) == 100);

inline constexpr std::size_t kShutdownProgramSize = sizeof(ShutdownProgram);

// The ranges the window can enter: the time of day, and the delay in hours, minutes, seconds.
inline constexpr std::int32_t kLastHour = 23;
inline constexpr std::int32_t kLastMinute = 59;
inline constexpr std::int32_t kLastDelayHour = 23;
inline constexpr std::int32_t kLastDelayMinute = 59;
inline constexpr std::int32_t kLastDelaySecond = 59;

// What a stored record does, which is also what the window shows of it: the one place where a
// damaged record (a hand-made or broken settings file) is read. A day counts only as exactly
// 1; any other non-zero flag as 1; a text's length as at most 36; of several actions only the one
// the window can show; a time of day outside its range is never due, so the program counts as not
// active, shown at the nearest bound; the delay is what its three fields show, each at its nearest
// bound. A record the window wrote comes back unchanged, the bytes after the strings included.
ShutdownProgram EffectiveProgram(const ShutdownProgram& stored);

// Whether EffectiveProgram(stored) is due on that day (0 is Sunday) at that hour and minute of a
// clock, read from the stored bytes without making the copy: the due check asks it of all ten
// programs every second. A day byte counts only as exactly 1, and a time of day outside its
// range equals no clock's, so the copy's rules give the same answer.
bool IsDueAt(const ShutdownProgram& stored, std::size_t day, std::int32_t hour,
             std::int32_t minute);

// Whether a record of the administrator's plan claims its program for the machine: planned,
// read by the damaged-record rules, means a time of day in range and either a day selected
// (exactly 1) or Timer mode on. A slot left as the window writes an unused program (no day, Timer
// mode off), whatever else it holds, stays each user's own.
bool IsPlannedProgram(const ShutdownProgram& stored);

}  // namespace veltrane
