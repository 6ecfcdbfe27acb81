#include "system/linux/linux_power.h"

namespace veltrane {

// TODO(engine): logind over D-Bus.
Handle LinuxPower::GetCurrentProcess() { return 0; }
bool LinuxPower::OpenProcessToken(Handle, std::uint32_t, Handle&) { return false; }
bool LinuxPower::LookupPrivilegeValueA(const char*, const std::string&, Luid&) { return false; }
bool LinuxPower::AdjustTokenPrivileges(Handle, bool, const TokenPrivileges&, std::uint32_t,
                                       std::uint32_t*) {
  return false;
}
bool LinuxPower::ExitWindowsEx(std::uint32_t, std::uint32_t) { return false; }

}  // namespace veltrane
