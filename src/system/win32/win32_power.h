#pragma once

#include <cstdint>
#include <string>

#include "system/system.h"

namespace veltrane {

// The process token, the shutdown privilege and the exit request, call for call. With
// VELTRANE_DRY_RUN=1 ExitWindowsEx only says on standard error what it would ask, and succeeds;
// the token calls stay real, since they change nothing outside the process.
class Win32Power {
 public:
  Handle GetCurrentProcess();
  bool OpenProcessToken(Handle process, std::uint32_t desiredAccess, Handle& token);
  bool LookupPrivilegeValueA(const char* systemName, const std::string& name, Luid& luid);
  bool AdjustTokenPrivileges(Handle token, bool disableAllPrivileges,
                             const TokenPrivileges& newState, std::uint32_t bufferLength,
                             std::uint32_t* returnLength);
  bool ExitWindowsEx(std::uint32_t flags, std::uint32_t reserved);
};

// The flags in the names of the Windows constants, "EWX_REBOOT | EWX_FORCE".
std::string DescribeExitFlags(std::uint32_t flags);

}  // namespace veltrane
