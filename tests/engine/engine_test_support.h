#pragma once

// Small helpers shared by the engine's suites.

#include <array>
#include <cstdint>
#include <cstring>
#include <string>

#include "store/alarm.h"
#include "support/fake_system.h"
#include "support/programs.h"

namespace veltrane::testing {

inline constexpr std::uint32_t kWin32Windows = 1;  // the 9x family's platform id
inline const std::string kSettingsPath = "/home/tester/.config/veltrane/VRN20.VRN";
inline const std::string kLastRunPath = "/home/tester/.config/veltrane/LASTRUN.VRN";
inline const std::string kWinlogonKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Winlogon";
inline const std::string kRunOnceKey = "Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce";

// Counts the application's end requests.
class RecordingEnd : public EndRequest {
 public:
  void Terminate() override { ++terminated; }
  int terminated = 0;
};

// The record's bytes, for comparing whole records.
inline std::array<std::uint8_t, kShutdownProgramSize> Bytes(const ShutdownProgram& program) {
  std::array<std::uint8_t, kShutdownProgramSize> bytes;
  std::memcpy(bytes.data(), &program, bytes.size());
  return bytes;
}

// Whether the settings were written: the whole image reached the file beside the executable.
inline bool SettingsSaved(const FakeSystem& fake) {
  const auto file = fake.files.find(kSettingsPath);
  return file != fake.files.end() && file->second.data.size() == kSettingsFileSize;
}

// Position of the first call equal to text, or -1.
inline int IndexOfCall(const FakeSystem& fake, const std::string& text) {
  for (std::size_t i = 0; i < fake.calls.size(); ++i)
    if (fake.calls[i] == text) return static_cast<int>(i);
  return -1;
}

}  // namespace veltrane::testing
