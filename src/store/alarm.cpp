#include "store/alarm.h"

#include <cassert>

namespace veltrane {

ShutdownProgram& TAlarm::slot(std::int32_t n) {
  assert(n >= 1 && n <= kProgramCount);
  return FPrograms[static_cast<std::size_t>(n - 1)];
}

const ShutdownProgram& TAlarm::slot(std::int32_t n) const {
  assert(n >= 1 && n <= kProgramCount);
  return FPrograms[static_cast<std::size_t>(n - 1)];
}

void TAlarm::GetProgram(std::int32_t n, ShutdownProgram& program) const { program = slot(n); }

void TAlarm::PutProgram(std::int32_t n, const ShutdownProgram& program) { slot(n) = program; }

void TAlarm::SelectProgram(std::int32_t n) {
  FCurrentNumber = n;
  FCurrent = slot(n);
}

bool TAlarm::IsNTPlatform() const {
  OsVersionInfo info;
  info.dwOSVersionInfoSize = sizeof(OsVersionInfo);
  return system_.GetVersionExA(info) && info.dwPlatformId == kVER_PLATFORM_WIN32_NT;
}

}  // namespace veltrane
