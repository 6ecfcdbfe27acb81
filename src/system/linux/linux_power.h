#pragma once

#include <cstdint>
#include <string>

#include "system/system.h"

namespace veltrane {

// The process token, the shutdown right and the exit request, answered by systemd-logind and
// the desktop's session manager over D-Bus.
class LinuxPower {
 public:
  Handle GetCurrentProcess();
  bool OpenProcessToken(Handle process, std::uint32_t desiredAccess, Handle& token);
  bool LookupPrivilegeValueA(const char* systemName, const std::string& name, Luid& luid);
  bool AdjustTokenPrivileges(Handle token, bool disableAllPrivileges,
                             const TokenPrivileges& newState, std::uint32_t bufferLength,
                             std::uint32_t* returnLength);
  bool ExitWindowsEx(std::uint32_t flags, std::uint32_t reserved);
};

}  // namespace veltrane
