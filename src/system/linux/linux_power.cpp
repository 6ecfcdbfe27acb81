#include "system/linux/linux_power.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <utility>

#include "system/linux/logind_manager.h"
#include "system/linux/logind_power_request.h"
#include "system/linux/logind_session_termination.h"
#include "system/linux/session_manager_logout.h"

namespace veltrane {

namespace {

// The value Windows gives for the current process; it means nothing to the kernel here.
constexpr Handle kCurrentProcess = ~Handle{0};
constexpr Handle kProcessToken = 0x7E1;
constexpr Luid kShutdownPrivilege{19, 0};

bool DryRun() {
  const char* value = std::getenv("VELTRANE_DRY_RUN");
  return value != nullptr && std::string_view(value) == "1";
}

// "" when logind answers, else why not.
std::string LogindSilence() {
  BusConnections buses;
  sd_bus* bus = buses.System();
  if (bus == nullptr) return std::string(kLogindWords) + " cannot be reached";
  const BusMethod ping{kLogindService, kLogindPath, "org.freedesktop.DBus.Peer", "Ping"};
  const BusReply reply = CallBusMethod(bus, ping, BusActivation::kAllowed, "");
  return reply ? std::string() : DescribeBusRefusal(reply, kLogindWords);
}

// Codes of this program's own refusals: Windows leaves bit 29 of an error code to applications.
constexpr std::uint32_t kOwnErrorBit = std::uint32_t{1} << 29;

}  // namespace

// Session managers come first for a log-off, so that the desktop asks its programs; logind
// ends the session where no manager answers, and is the only way for the machine.
LinuxPower::LinuxPower() {
  strategies_.push_back(std::make_unique<GnomeLogout>());
  strategies_.push_back(std::make_unique<KdeLogout>());
  strategies_.push_back(std::make_unique<XfceLogout>());
  strategies_.push_back(std::make_unique<LogindSessionTermination>());
  strategies_.push_back(std::make_unique<LogindPowerRequest>());
}

Handle LinuxPower::GetCurrentProcess() {
  return kCurrentProcess;
}

bool LinuxPower::OpenProcessToken(Handle process, std::uint32_t, Handle& token) {
  token = 0;
  if (process != kCurrentProcess) return Fail("this program may act for itself only");
  try {
    if (!DryRun()) {
      const std::string silence = LogindSilence();
      if (!silence.empty()) return Fail(silence);
    }
  } catch (...) {
    return Fail(std::string(kLogindWords) + " could not be asked");
  }
  token = kProcessToken;
  return true;
}

bool LinuxPower::LookupPrivilegeValueA(const char*, const std::string& name, Luid& luid) {
  if (name != "SeShutdownPrivilege") return false;
  luid = kShutdownPrivilege;
  return true;
}

// Like the privilege of a Windows user who holds it: granted whenever logind is there to ask.
// Whether the machine may be powered off says nothing about a log-off; the request itself is
// what logind or the session manager may refuse.
bool LinuxPower::AdjustTokenPrivileges(Handle token, bool, const TokenPrivileges&, std::uint32_t,
                                       std::uint32_t*) {
  if (token != kProcessToken) return Fail("this program may act for itself only");
  try {
    if (DryRun()) return true;
    const std::string silence = LogindSilence();
    return silence.empty() || Fail(silence);
  } catch (...) {
    return Fail(std::string(kLogindWords) + " could not be asked");
  }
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
    BusConnections buses;
    for (const std::unique_ptr<ExitStrategy>& strategy : strategies_) {
      switch (strategy->Attempt(request, buses)) {
        case ExitOutcome::kDone:
          return true;
        case ExitOutcome::kFailed:
          return Fail(buses.Refusal().empty() ? "no reason given" : buses.Refusal());
        case ExitOutcome::kPassedOn:
          break;
      }
    }
    return Fail("no way to " + std::string(DescribeExitAction(request.action)) + " answers");
  } catch (...) {
    return Fail("the request could not be sent");
  }
}

bool LinuxPower::Fail(std::string reason) {
  lastError_ = kOwnErrorBit | ++failures_ % kOwnErrorBit;
  lastReason_ = std::move(reason);
  return false;
}

std::uint32_t LinuxPower::GetLastError() {
  return lastError_;
}

std::string LinuxPower::FormatMessageA(std::uint32_t code) {
  return code == lastError_ && code != 0 ? lastReason_ : std::string();
}

}  // namespace veltrane
