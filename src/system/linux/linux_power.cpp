#include "system/linux/linux_power.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "system/linux/last_error.h"
#include "system/linux/logind_manager.h"
#include "system/linux/logind_power_request.h"
#include "system/linux/logind_session_termination.h"
#include "system/linux/session_manager_logout.h"

namespace veltrane {

struct LinuxPower::Answer {
  std::mutex mutex;
  bool answered = false;
  bool accepted = false;
  bool lost = false;  // answered, but only that the answer will never come
  std::string refusal;
};

namespace {

// The value Windows gives for the current process; it means nothing to the kernel here.
constexpr Handle kCurrentProcess = ~Handle{0};
constexpr Handle kProcessToken = 0x7E1;
constexpr Luid kShutdownPrivilege{19, 0};

bool DryRun() {
  const char* value = std::getenv("VELTRANE_DRY_RUN");
  return value != nullptr && std::string_view(value) == "1";
}

// Codes of this program's own refusals: Windows leaves bit 29 of an error code to applications.
constexpr std::uint32_t kOwnErrorBit = std::uint32_t{1} << 29;

// Session managers come first for a log-off, so that the desktop asks its programs; logind
// ends the session where no manager answers, and is the only way for the machine.
std::vector<std::unique_ptr<ExitStrategy>> ExitStrategies() {
  std::vector<std::unique_ptr<ExitStrategy>> strategies;
  strategies.push_back(std::make_unique<GnomeLogout>());
  strategies.push_back(std::make_unique<KdeLogout>());
  strategies.push_back(std::make_unique<XfceLogout>());
  strategies.push_back(std::make_unique<LogindSessionTermination>());
  strategies.push_back(std::make_unique<LogindPowerRequest>());
  return strategies;
}

// Runs on the request's own thread: every connection it opens is its own, and so is every
// strategy; only the answer is shared.
void SendRequest(const ExitRequest& request, BusAddresses addresses,
                 const std::shared_ptr<LinuxPower::Answer>& answer) {
  bool accepted = false;
  bool lost = false;
  std::string refusal;
  try {
    BusConnections buses(std::move(addresses));
    bool decided = false;
    for (const std::unique_ptr<ExitStrategy>& strategy : ExitStrategies()) {
      const ExitOutcome outcome = strategy->Attempt(request, buses);
      if (outcome == ExitOutcome::kPassedOn) continue;
      accepted = outcome == ExitOutcome::kDone;
      lost = outcome == ExitOutcome::kAnswerLost;
      if (!accepted) refusal = buses.Refusal().empty() ? "no reason given" : buses.Refusal();
      decided = true;
      break;
    }
    if (!decided)
      refusal = "no way to " + std::string(DescribeExitAction(request.action)) + " answers";
  } catch (...) {
    accepted = false;
    refusal = "the request could not be sent";
  }
  const std::lock_guard<std::mutex> lock(answer->mutex);
  answer->accepted = accepted;
  answer->lost = lost;
  answer->refusal = std::move(refusal);
  answer->answered = true;
}

}  // namespace

LinuxPower::LinuxPower() = default;

// A request still on its way is left to its thread, which owns all it uses: the system may yet
// carry it out, and nothing here can call it back.
LinuxPower::~LinuxPower() = default;

Handle LinuxPower::GetCurrentProcess() {
  return kCurrentProcess;
}

bool LinuxPower::OpenProcessToken(Handle process, std::uint32_t, Handle& token) {
  token = 0;
  if (process != kCurrentProcess) return Fail("this program may act for itself only");
  token = kProcessToken;
  return true;
}

bool LinuxPower::LookupPrivilegeValueA(const char*, const std::string& name, Luid& luid) {
  if (name != "SeShutdownPrivilege") return false;
  luid = kShutdownPrivilege;
  return true;
}

// Like the privilege of a Windows user who holds it. Whether the machine may be powered off,
// and whether logind is there at all, is for the request to find out: it tells the user why.
bool LinuxPower::AdjustTokenPrivileges(Handle token, bool, const TokenPrivileges&, std::uint32_t,
                                       std::uint32_t*) {
  if (token != kProcessToken) return Fail("this program may act for itself only");
  return true;
}

bool LinuxPower::ExitWindowsEx(std::uint32_t flags, std::uint32_t) {
  try {
    const ExitRequest request = DecodeExitFlags(flags);
    if (DryRun()) {
      std::fprintf(stderr, "veltrane: dry run: %s (%s)\n",
                   std::string(DescribeExitAction(request.action)).c_str(),
                   request.forced ? "forced" : "not forced");
      return true;
    }
    if (pending_) {
      const std::lock_guard<std::mutex> lock(pending_->mutex);
      if (!pending_->answered || pending_->lost)
        return Fail("an earlier request has not been answered yet");
    }
    auto answer = std::make_shared<Answer>();
    // The environment is read here, on the caller's thread, once.
    std::thread(SendRequest, request, BusAddressesFromEnvironment(), answer).detach();
    pending_ = std::move(answer);
    return FailWith(kERROR_IO_PENDING, "asked, no answer yet");
  } catch (...) {
    return Fail("the request could not be sent");
  }
}

bool LinuxPower::GetExitRequestResult() {
  if (!pending_) return Fail("nothing was asked");
  bool accepted = false;
  std::string refusal;
  {
    const std::lock_guard<std::mutex> lock(pending_->mutex);
    if (!pending_->answered) return FailWith(kERROR_IO_INCOMPLETE, "asked, no answer yet");
    // Kept: the system may still carry the request out, so no other may follow it.
    if (pending_->lost) return FailWith(kERROR_CONNECTION_ABORTED, pending_->refusal);
    accepted = pending_->accepted;
    refusal = std::move(pending_->refusal);
  }
  pending_.reset();
  return accepted || Fail(std::move(refusal));
}

bool LinuxPower::Fail(std::string reason) {
  return FailWith(kOwnErrorBit | ++failures_ % kOwnErrorBit, std::move(reason));
}

bool LinuxPower::FailWith(std::uint32_t code, std::string reason) {
  lastError_ = code;
  lastReason_ = std::move(reason);
  SetLastSystemError(lastError_, lastReason_);
  return false;
}

std::uint32_t LinuxPower::GetLastError() {
  return lastError_;
}

std::string LinuxPower::FormatMessageA(std::uint32_t code) {
  return code == lastError_ && code != 0 ? lastReason_ : std::string();
}

}  // namespace veltrane
