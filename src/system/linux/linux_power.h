#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "system/linux/exit_request.h"
#include "system/system.h"

namespace veltrane {

// The process token, the shutdown right and the exit request, answered by systemd-logind and
// the desktop's session manager over D-Bus. The buses are opened for each call and closed
// after it. With VELTRANE_DRY_RUN=1 nothing is asked of any bus: the exit request only says
// on standard error what it would ask, and every call succeeds.
class LinuxPower {
 public:
  LinuxPower();

  // A pseudo handle standing for this process.
  Handle GetCurrentProcess();
  // Succeeds when logind answers on the system bus.
  bool OpenProcessToken(Handle process, std::uint32_t desiredAccess, Handle& token);
  // Knows "SeShutdownPrivilege" only.
  bool LookupPrivilegeValueA(const char* systemName, const std::string& name, Luid& luid);
  // Succeeds when logind answers on the system bus.
  bool AdjustTokenPrivileges(Handle token, bool disableAllPrivileges,
                             const TokenPrivileges& newState, std::uint32_t bufferLength,
                             std::uint32_t* returnLength);
  // Sends the request to the first way that serves it.
  bool ExitWindowsEx(std::uint32_t flags, std::uint32_t reserved);
  // The code of the last refusal of the calls above.
  std::uint32_t GetLastError();
  // Why, in a user's words ("another program blocks it (...)"), for the last code; "" for any
  // other.
  std::string FormatMessageA(std::uint32_t code);

 private:
  // Notes why a call failed, and fails.
  bool Fail(std::string reason);

  std::uint32_t lastError_ = 0;
  std::uint32_t failures_ = 0;
  std::string lastReason_;
  std::vector<std::unique_ptr<ExitStrategy>> strategies_;
};

}  // namespace veltrane
