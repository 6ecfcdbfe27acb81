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
  // The real ExitWindowsEx, or a stand-in that sees its exact arguments (for tests: a real
  // request would end the test's own session).
  using ExitWindowsExCall = bool (*)(std::uint32_t flags, std::uint32_t reserved);
  void SetExitWindowsExCall(ExitWindowsExCall call) { exitWindowsEx_ = call; }

  Handle GetCurrentProcess();
  bool OpenProcessToken(Handle process, std::uint32_t desiredAccess, Handle& token);
  bool LookupPrivilegeValueA(const char* systemName, const std::string& name, Luid& luid);
  bool AdjustTokenPrivileges(Handle token, bool disableAllPrivileges,
                             const TokenPrivileges& newState, std::uint32_t bufferLength,
                             std::uint32_t* returnLength);
  bool ExitWindowsEx(std::uint32_t flags, std::uint32_t reserved);
  std::uint32_t GetLastError();
  // The system's text for the code, in the user's language (the wide call, as UTF-8).
  std::string FormatMessageA(std::uint32_t code);

 private:
  ExitWindowsExCall exitWindowsEx_ = nullptr;
};

// The flags in the names of the Windows constants, "EWX_REBOOT | EWX_FORCE".
std::string DescribeExitFlags(std::uint32_t flags);

}  // namespace veltrane
