#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "system/linux/exit_request.h"
#include "system/system.h"

namespace veltrane {

// The process token, the shutdown right and the exit request, answered by systemd-logind and
// the desktop's session manager over D-Bus. The request is sent from a thread of its own, on
// connections of its own, so that no bus, however slow or hung, holds up the caller: the
// caller looks for the answer when it likes. With VELTRANE_DRY_RUN=1 nothing is asked of any
// bus: the exit request only says on standard error what it would ask, and succeeds at once.
class LinuxPower {
 public:
  LinuxPower();
  ~LinuxPower();
  LinuxPower(const LinuxPower&) = delete;
  LinuxPower& operator=(const LinuxPower&) = delete;

  // A pseudo handle standing for this process.
  Handle GetCurrentProcess();
  // Succeeds for this process; asks no bus, since the request is what logind may refuse.
  bool OpenProcessToken(Handle process, std::uint32_t desiredAccess, Handle& token);
  // Knows "SeShutdownPrivilege" only.
  bool LookupPrivilegeValueA(const char* systemName, const std::string& name, Luid& luid);
  // Succeeds for the token of this process, as for a Windows user who holds the right.
  bool AdjustTokenPrivileges(Handle token, bool disableAllPrivileges,
                             const TokenPrivileges& newState, std::uint32_t bufferLength,
                             std::uint32_t* returnLength);
  // Sends the request to the first way that serves it, without waiting: false with
  // kERROR_IO_PENDING once it is on its way.
  bool ExitWindowsEx(std::uint32_t flags, std::uint32_t reserved);
  // The answer to the request on its way: true when accepted; false with kERROR_IO_INCOMPLETE
  // while there is none yet, with kERROR_CONNECTION_ABORTED (from then on) when the request went
  // out and its answer was lost, or with a refusal's code.
  bool GetExitRequestResult();
  // The code of the last refusal of the calls above.
  std::uint32_t GetLastError();
  // Why, in a user's words ("another program blocks it (...)"), for the last code; "" for any
  // other.
  std::string FormatMessageA(std::uint32_t code);

  // What becomes of one request, shared with the thread that sends it.
  struct Answer;

 private:
  // Notes why a call failed, and fails.
  bool Fail(std::string reason);
  // Notes a code of the system's own (pending, incomplete), and fails.
  bool FailWith(std::uint32_t code, std::string reason);

  std::uint32_t lastError_ = 0;
  std::uint32_t failures_ = 0;
  std::string lastReason_;
  std::shared_ptr<Answer> pending_;  // the request on its way; null when none is
};

}  // namespace veltrane
