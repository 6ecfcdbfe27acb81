#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "system/system.h"

namespace veltrane {

// Beside the settings file: which program ran last, and in which minute. A log off with an
// automatic logon, or a machine back within the minute, starts the next run while the program
// is still due; this file is what tells that run it has already happened.
inline constexpr const char* kLastRunFileName = "LASTRUN.VRN";
inline constexpr std::size_t kLastRunFileSize = 12;

// A program and the local minute (date included) its countdown began in.
struct LastRun {
  std::int32_t program = 0;
  std::uint16_t year = 0;
  std::uint8_t month = 0;
  std::uint8_t day = 0;
  std::uint8_t hour = 0;
  std::uint8_t minute = 0;

  static LastRun Of(std::int32_t program, const SystemTime& at);
  friend bool operator==(const LastRun&, const LastRun&) = default;
};

// The file's bytes for a record.
std::array<std::uint8_t, kLastRunFileSize> LastRunImage(const LastRun& run);
// The record in a file's bytes; nothing unless they are exactly one whole, undamaged record.
std::optional<LastRun> ParseLastRun(const std::uint8_t* bytes, std::size_t length);

// Reads the file in the settings folder; nothing when it is missing, damaged, of another
// size, or in a place that may not hold this user's plan.
std::optional<LastRun> ReadLastRunFile(System& system);
// Puts the record in place of the file in one step; false when it could not, or may not, be
// written there.
bool WriteLastRunFile(System& system, const LastRun& run);

}  // namespace veltrane
