#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <utility>

#include "store/alarm.h"

namespace veltrane {
namespace {

constexpr std::size_t kProgramsSize = kShutdownProgramSize * kProgramCount;
constexpr std::size_t kReserved1Offset = kProgramsSize;
constexpr std::size_t kStartMinimizedOffset = kReserved1Offset + kReserved1Size;
constexpr std::size_t kDisableHintsOffset = kStartMinimizedOffset + 1;
constexpr std::size_t kReserved2Offset = kDisableHintsOffset + 1;

static_assert(kReserved1Offset == 1010);
static_assert(kStartMinimizedOffset == 1270);
static_assert(kDisableHintsOffset == 1271);
static_assert(kReserved2Offset == 1272);
static_assert(kReserved2Offset + kReserved2Size == kSettingsFileSize);
static_assert(std::is_trivially_copyable_v<ShutdownProgram>);

// The file is read and written in the pieces the format has always used; together they cover
// the image from its first byte to its last.
struct Piece {
  std::size_t offset;
  std::size_t size;
};
constexpr std::array<Piece, 7> kPieces{{{0, kProgramsSize},
                                        {kReserved1Offset, 256},
                                        {kReserved1Offset + 256, 4},
                                        {kStartMinimizedOffset, 1},
                                        {kDisableHintsOffset, 1},
                                        {kReserved2Offset, 1},
                                        {kReserved2Offset + 1, 8}}};

constexpr bool PiecesTileTheImage() {
  std::size_t next = 0;
  for (const Piece& piece : kPieces) {
    if (piece.offset != next) return false;
    next += piece.size;
  }
  return next == kSettingsFileSize;
}
static_assert(PiecesTileTheImage());

// The temporary file sits beside the settings file so that the replacement stays on one volume.
constexpr const char* kTemporarySuffix = ".tmp";

// A name that stays blocked (a folder with something in it, a read-only file) is left as it
// is, and the save goes on under the next name.
constexpr int kTemporaryNames = 4;

constexpr const char* kKeptInMemory =
    ". Nothing is read from there, and the plan made now is kept in memory only: nothing is "
    "saved there.";
constexpr const char* kFormerNotUsed =
    "The settings of an earlier version, beside the program, are not used: ";
constexpr const char* kUnreadable =
    " cannot be read. Its plan is not used and is not saved over; the plan made now is kept "
    "in memory only.";

constexpr const char* kNotSaved = "The settings could not be saved";
constexpr const char* kOldFileKept = ". The file there keeps the plan saved before.";

std::string WithoutFinalStop(std::string text) {
  while (!text.empty() && (text.back() == '.' || text.back() == ' ')) text.pop_back();
  return text;
}

// Words a person can act on for the usual failures, with the system's own text beside them;
// the system's text alone for the rest.
std::string FileErrorWords(System& system, long code) {
  std::string words;
  switch (code) {
    case kERROR_DISK_FULL:
    case kERROR_HANDLE_DISK_FULL:
      words = "the disk is full";
      break;
    case kERROR_WRITE_PROTECT:
      words = "the disk is read-only";
      break;
    case kERROR_ACCESS_DENIED:
      words = "the file or its folder may not be written";
      break;
    case kERROR_SHARING_VIOLATION:
      words = "another program holds the file";
      break;
    default:
      break;
  }
  const std::string text =
      WithoutFinalStop(system.FormatMessageA(static_cast<std::uint32_t>(code)));
  if (words.empty()) return text.empty() ? "error " + std::to_string(code) : text;
  if (!text.empty() && text != words) words += " (" + text + ")";
  return words;
}

// Where earlier versions kept the file on every system; a portable copy on Windows still does.
std::string FormerSettingsPath(System& system) {
  const std::string directory = ExecutableDirectory(system);
  return directory.empty() ? std::string() : directory + kSettingsFileName;
}

}  // namespace

std::array<std::uint8_t, kSettingsFileSize> TAlarm::SettingsImage() const {
  std::array<std::uint8_t, kSettingsFileSize> image{};
  for (std::size_t i = 0; i < FPrograms.size(); ++i)
    std::memcpy(image.data() + i * kShutdownProgramSize, &FPrograms[i], kShutdownProgramSize);
  std::memcpy(image.data() + kReserved1Offset, FReserved1.data(), kReserved1Size);
  image[kStartMinimizedOffset] = FStartMinimized;
  image[kDisableHintsOffset] = FDisableHints;
  std::memcpy(image.data() + kReserved2Offset, FReserved2.data(), kReserved2Size);
  return image;
}

void TAlarm::OverlaySettingsImage(const std::uint8_t* bytes, std::size_t length) {
  auto image = SettingsImage();
  std::memcpy(image.data(), bytes, std::min(length, kSettingsFileSize));
  for (std::size_t i = 0; i < FPrograms.size(); ++i)
    std::memcpy(&FPrograms[i], image.data() + i * kShutdownProgramSize, kShutdownProgramSize);
  std::memcpy(FReserved1.data(), image.data() + kReserved1Offset, kReserved1Size);
  FStartMinimized = image[kStartMinimizedOffset];
  FDisableHints = image[kDisableHintsOffset];
  std::memcpy(FReserved2.data(), image.data() + kReserved2Offset, kReserved2Size);
}

// A file that is there but cannot be read still holds the user's plan: the store keeps what it
// has, and no save of this store may take the file's place.
void TAlarm::LoadSettings() {
  settingsNotice_.clear();
  // "" when the executable's path is unknown: a bare name would be a file in whatever folder
  // the program was started from, not the user's settings.
  const std::string directory = system_.SettingsDirectory();
  if (directory.empty()) {
    settingsUnread_ = true;
    return;
  }
  // A plan someone else can write could fire an action the user never set.
  if (const std::string refusal = system_.SettingsPlaceRefusal(directory, kSettingsFileName);
      !refusal.empty()) {
    settingsUnread_ = true;
    settingsNotice_ = refusal + kKeptInMemory;
    return;
  }
  const std::string path = directory + kSettingsFileName;
  FileOpenResult opened = system_.CreateFileA(path, FileAccess::Read, FileCreation::OpenExisting);
  // The plan of an earlier version is picked up until the first save writes the new file; the
  // old file stays where it is. It is held to the same rules as the user's own, and whatever
  // is wrong with it never keeps the user's own file from being saved: that one is not there.
  bool fromFormer = false;
  std::string former;
  const std::string formerNotUsedTail = ". The plan made now is saved in " + path + ".";
  if (!opened.file && opened.error == kERROR_FILE_NOT_FOUND) former = FormerSettingsPath(system_);
  if (!former.empty() && former != path) {
    opened = system_.CreateFileA(former, FileAccess::Read, FileCreation::OpenExisting);
    if (!opened.file) {
      if (opened.error != kERROR_FILE_NOT_FOUND)
        settingsNotice_ = kFormerNotUsed + former + " cannot be read" + formerNotUsedTail;
      return;
    }
    // Beside a program in a folder others may write, anybody may have put a plan that fires.
    if (const std::string refusal =
            system_.SettingsPlaceRefusal(ExecutableDirectory(system_), kSettingsFileName);
        !refusal.empty()) {
      settingsNotice_ = kFormerNotUsed + refusal + formerNotUsedTail;
      return;
    }
    fromFormer = true;
  }
  if (!opened.file) {
    settingsUnread_ = opened.error != kERROR_FILE_NOT_FOUND;
    if (settingsUnread_) settingsNotice_ = "The settings file " + path + kUnreadable;
    return;
  }
  // Each piece lands at its own place; whatever a short read leaves out keeps its value. A
  // short read is the end of the file, after which nothing more can come: bytes that do come
  // after one mean that the read before failed.
  auto image = SettingsImage();
  bool ended = false;
  bool failed = false;
  for (const Piece& piece : kPieces) {
    const std::size_t read = opened.file->ReadFile(image.data() + piece.offset, piece.size);
    failed = failed || (ended && read > 0);
    ended = ended || read < piece.size;
  }
  opened.file.reset();
  if (failed && fromFormer) {
    settingsNotice_ = kFormerNotUsed + former + " cannot be read" + formerNotUsedTail;
    return;
  }
  settingsUnread_ = failed;
  if (failed) settingsNotice_ = "The settings file " + path + kUnreadable;
  if (!failed) OverlaySettingsImage(image.data(), image.size());
}

std::string TAlarm::SaveSettings() const {
  lastSaveFailure_ = WriteSettingsFile();
  return lastSaveFailure_;
}

// The new image goes to a temporary file first and then takes the old file's place in one
// step, so that a failure or a crash at any moment leaves either the old or the new file.
std::string TAlarm::WriteSettingsFile() const {
  if (settingsUnread_) return {};
  const std::string directory = system_.SettingsDirectory();
  if (directory.empty()) return std::string(kNotSaved) + ": the settings folder is not known.";
  const std::string path = directory + kSettingsFileName;
  const auto failure = [this, &path](long code) {
    return std::string(kNotSaved) + " in " + path + ": " + FileErrorWords(system_, code) +
           kOldFileKept;
  };
  // Holding the old file keeps another instance out, and a file that may not be written
  // (read-only, held, a directory) must survive the save as it is.
  FileOpenResult target =
      system_.CreateFileA(path, FileAccess::ReadWrite, FileCreation::OpenExisting);
  if (!target.file && target.error != kERROR_FILE_NOT_FOUND) return failure(target.error);
  // The first save makes the folder; whether it was made here is not looked at.
  if (!target.file) system_.CreateDirectoryA(directory);
  // Asked again: the place may have changed hands since the load.
  if (const std::string refusal = system_.SettingsPlaceRefusal(directory, kSettingsFileName);
      !refusal.empty())
    return std::string(kNotSaved) + ". " + WithoutFinalStop(refusal) + kOldFileKept;

  std::string temporaryPath;
  FileOpenResult temporary;
  for (int name = 0; name < kTemporaryNames && !temporary.file; ++name) {
    temporaryPath = path + kTemporarySuffix;
    if (name > 0) temporaryPath += '.' + std::to_string(name);
    temporary =
        system_.CreateFileA(temporaryPath, FileAccess::ReadWrite, FileCreation::CreateAlways);
    if (temporary.file) break;
    // A killed save may have left the name taken by a file we may not open, or something
    // made a folder of it: clear it away once and try again.
    system_.DeleteFileA(temporaryPath);
    system_.RemoveDirectoryA(temporaryPath);
    temporary =
        system_.CreateFileA(temporaryPath, FileAccess::ReadWrite, FileCreation::CreateAlways);
  }
  if (!temporary.file) return failure(temporary.error);

  // The reason is read at the failing call, before anything else can leave one of its own.
  const auto image = SettingsImage();
  long error = kERROR_SUCCESS;
  for (const Piece& piece : kPieces) {
    if (temporary.file->WriteFile(image.data() + piece.offset, piece.size) != piece.size) {
      error = static_cast<long>(system_.GetLastError());
      break;
    }
  }
  if (error == kERROR_SUCCESS && !temporary.file->FlushFileBuffers())
    error = static_cast<long>(system_.GetLastError());
  temporary.file.reset();

  if (error == kERROR_SUCCESS && !system_.ReplaceFileA(path, temporaryPath, std::move(target.file)))
    error = static_cast<long>(system_.GetLastError());
  if (error == kERROR_SUCCESS) return {};
  std::string told = failure(error);
  system_.DeleteFileA(temporaryPath);
  return told;
}

}  // namespace veltrane
