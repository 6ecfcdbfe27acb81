/*
 * Lays the administrator's programs over the user's, from the first machine-plan folder whose file
 * opens. A folder without the file is passed over silently, while other failures add to
 * settingsNotice_ and the search goes on.
 */
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "store/alarm.h"

namespace veltrane {
namespace {

constexpr const char* kNotUsed =
    ". Its programs are not used: only a plan that nobody but the administrator can change runs "
    "for every user of this machine.";

void Tell(std::string& notice, const std::string& text) {
  if (!notice.empty()) notice += "\n\n";
  notice += text;
}

}  // namespace

void TAlarm::LoadMachinePlan() {
  // Cleared first, so that every program is the user's when no folder yields a plan.
  machineOwned_.fill(false);
  machinePrograms_ = {};
  for (const std::string& directory : system_.MachinePlanDirectories()) {
    const std::string path = directory + kSettingsFileName;
    TrustedFileResult opened = system_.OpenMachinePlan(path);
    if (!opened.file) {
      if (opened.error == kERROR_FILE_NOT_FOUND) continue;
      Tell(settingsNotice_, (opened.refusal.empty() ? "The machine plan " + path + " cannot be read"
                                                    : opened.refusal) +
                                kNotUsed);
      continue;
    }
    // Bytes past the end of a short file are zero: programs it does not reach stay the users'.
    std::array<std::uint8_t, kSettingsFileSize> image{};
    const std::size_t programsSize = kShutdownProgramSize * kProgramCount;
    opened.file->ReadFile(image.data(), programsSize);
    opened.file.reset();
    for (std::size_t i = 0; i < machinePrograms_.size(); ++i) {
      // Record i is program i + 1: program 3 comes from offset 2 * kShutdownProgramSize.
      std::memcpy(&machinePrograms_[i], image.data() + i * kShutdownProgramSize,
                  kShutdownProgramSize);
      machineOwned_[i] = IsPlannedProgram(machinePrograms_[i]);
    }
    // The first file opened ends the search, even if none of its programs is planned.
    return;
  }
}

}  // namespace veltrane
