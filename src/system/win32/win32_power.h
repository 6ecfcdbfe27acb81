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
  Win32Power();
  // The function called as ExitWindowsEx: the real one, or for tests a stand-in of the same
  // type that sees the exact arguments of the real call (a real request would end the test's
  // own session).
  // BOOL WINAPI (UINT, DWORD), without the Windows headers here.
  using ExitWindowsExCall = int(__stdcall*)(unsigned int flags, unsigned long reserved);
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
  ExitWindowsExCall exitWindowsEx_;
};

// The flags in the names of the Windows constants, "EWX_REBOOT | EWX_FORCE".
std::string DescribeExitFlags(std::uint32_t flags);

}  // namespace veltrane
