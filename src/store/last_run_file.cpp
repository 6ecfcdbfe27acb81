#include "store/last_run_file.h"

#include <string>

#include "store/alarm.h"

namespace veltrane {
namespace {

constexpr std::array<std::uint8_t, 4> kSignature = {'V', 'R', 'L', 'R'};
constexpr std::size_t kProgramOffset = 4;
constexpr std::size_t kYearOffset = 5;
constexpr std::size_t kMonthOffset = 7;
constexpr std::size_t kDayOffset = 8;
constexpr std::size_t kHourOffset = 9;
constexpr std::size_t kMinuteOffset = 10;
constexpr std::size_t kCheckOffset = 11;
static_assert(kProgramOffset == kSignature.size());
static_assert(kYearOffset == kProgramOffset + 1 && kMonthOffset == kYearOffset + 2);
static_assert(kDayOffset == kMonthOffset + 1 && kHourOffset == kDayOffset + 1);
static_assert(kMinuteOffset == kHourOffset + 1 && kCheckOffset == kMinuteOffset + 1);
static_assert(kCheckOffset + 1 == kLastRunFileSize);

constexpr const char* kTemporarySuffix = ".tmp";

// A byte that a torn or stray write is unlikely to leave right.
std::uint8_t CheckByte(const std::uint8_t* bytes) {
  std::uint8_t sum = 0x5A;
  for (std::size_t i = 0; i < kCheckOffset; ++i)
    sum = static_cast<std::uint8_t>(sum * 31 + bytes[i]);
  return sum;
}

// "" where the record may not be kept: then it lives in this run's memory only, as the plan
// does.
std::string PlaceOfTheFile(System& system) {
  const std::string directory = system.SettingsDirectory();
  if (directory.empty() || !system.SettingsPlaceRefusal(directory, kLastRunFileName).empty())
    return {};
  return directory;
}

}  // namespace

LastRun LastRun::Of(std::int32_t program, const SystemTime& at) {
  return {program,
          at.wYear,
          static_cast<std::uint8_t>(at.wMonth),
          static_cast<std::uint8_t>(at.wDay),
          static_cast<std::uint8_t>(at.wHour),
          static_cast<std::uint8_t>(at.wMinute)};
}

std::array<std::uint8_t, kLastRunFileSize> LastRunImage(const LastRun& run) {
  std::array<std::uint8_t, kLastRunFileSize> image{};
  for (std::size_t i = 0; i < kSignature.size(); ++i) image[i] = kSignature[i];
  image[kProgramOffset] = static_cast<std::uint8_t>(run.program);
  image[kYearOffset] = static_cast<std::uint8_t>(run.year & 0xFF);
  image[kYearOffset + 1] = static_cast<std::uint8_t>(run.year >> 8);
  image[kMonthOffset] = run.month;
  image[kDayOffset] = run.day;
  image[kHourOffset] = run.hour;
  image[kMinuteOffset] = run.minute;
  image[kCheckOffset] = CheckByte(image.data());
  return image;
}

std::optional<LastRun> ParseLastRun(const std::uint8_t* bytes, std::size_t length) {
  if (length != kLastRunFileSize) return std::nullopt;
  for (std::size_t i = 0; i < kSignature.size(); ++i)
    if (bytes[i] != kSignature[i]) return std::nullopt;
  if (bytes[kCheckOffset] != CheckByte(bytes)) return std::nullopt;
  LastRun run;
  run.program = bytes[kProgramOffset];
  run.year = static_cast<std::uint16_t>(bytes[kYearOffset] | bytes[kYearOffset + 1] << 8);
  run.month = bytes[kMonthOffset];
  run.day = bytes[kDayOffset];
  run.hour = bytes[kHourOffset];
  run.minute = bytes[kMinuteOffset];
  if (run.program < 1 || run.program > kProgramCount || run.month < 1 || run.month > 12 ||
      run.day < 1 || run.day > 31 || run.hour > 23 || run.minute > 59)
    return std::nullopt;
  return run;
}

std::optional<LastRun> ReadLastRunFile(System& system) {
  const std::string directory = PlaceOfTheFile(system);
  if (directory.empty()) return std::nullopt;
  FileOpenResult opened = system.CreateFileA(directory + kLastRunFileName, FileAccess::Read,
                                             FileCreation::OpenExisting);
  if (!opened.file) return std::nullopt;
  // One byte more than a record, so that a longer file is seen as what it is.
  std::array<std::uint8_t, kLastRunFileSize + 1> bytes{};
  std::size_t length = 0;
  while (length < bytes.size()) {
    const std::size_t read = opened.file->ReadFile(bytes.data() + length, bytes.size() - length);
    if (read == 0) break;
    length += read;
  }
  return ParseLastRun(bytes.data(), length);
}

// Written to a temporary file and moved into place, so that a run ended halfway leaves the
// old record or the new one, never a mix that could pass for a third.
bool WriteLastRunFile(System& system, const LastRun& run) {
  const std::string directory = PlaceOfTheFile(system);
  if (directory.empty()) return false;
  // A user who never saved has no folder yet.
  system.CreateDirectoryA(directory);
  const std::string path = directory + kLastRunFileName;
  const std::string temporaryPath = path + kTemporarySuffix;
  FileOpenResult temporary =
      system.CreateFileA(temporaryPath, FileAccess::ReadWrite, FileCreation::CreateAlways);
  if (!temporary.file) {
    // What a killed run may have left under the name, or a folder something made of it.
    system.DeleteFileA(temporaryPath);
    system.RemoveDirectoryA(temporaryPath);
    temporary =
        system.CreateFileA(temporaryPath, FileAccess::ReadWrite, FileCreation::CreateAlways);
    if (!temporary.file) return false;
  }
  const auto image = LastRunImage(run);
  const bool complete = temporary.file->WriteFile(image.data(), image.size()) == image.size() &&
                        temporary.file->FlushFileBuffers();
  temporary.file.reset();
  if (complete && system.ReplaceFileA(path, temporaryPath, nullptr)) return true;
  system.DeleteFileA(temporaryPath);
  return false;
}

}  // namespace veltrane
