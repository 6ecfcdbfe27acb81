/*
 * Looks programs up by number, where a machine-owned record hides the user's own. Reads go through
 * slot; a write to a machine-owned number is dropped.
 */
#include "store/alarm.h"

#include <cassert>

namespace veltrane {

const ShutdownProgram& TAlarm::slot(std::int32_t n) const {
  assert(n >= 1 && n <= kProgramCount);
  const auto index = static_cast<std::size_t>(n - 1);
  return machineOwned_[index] ? machinePrograms_[index] : FPrograms[index];
}

bool TAlarm::IsMachineProgram(std::int32_t n) const {
  assert(n >= 1 && n <= kProgramCount);
  return machineOwned_[static_cast<std::size_t>(n - 1)];
}

void TAlarm::GetProgram(std::int32_t n, ShutdownProgram& program) const {
  program = slot(n);
}

// The user's own bytes under an administrator's program are kept as they are.
void TAlarm::PutProgram(std::int32_t n, const ShutdownProgram& program) {
  if (!IsMachineProgram(n)) FPrograms[static_cast<std::size_t>(n - 1)] = program;
}

void TAlarm::SelectProgram(std::int32_t n) {
  FCurrentNumber = n;
  // A copy: a later PutProgram does not change the program already chosen to run.
  FCurrent = slot(n);
}

bool TAlarm::IsNTPlatform() const {
  OsVersionInfo info;
  // GetVersionExA needs the structure's size set beforehand; a failed query counts as not NT.
  info.dwOSVersionInfoSize = sizeof(OsVersionInfo);
  return system_.GetVersionExA(info) && info.dwPlatformId == kVER_PLATFORM_WIN32_NT;
}

}  // namespace veltrane
