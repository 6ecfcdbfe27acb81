#include "system/linux/logind_manager.h"

#include <unistd.h>

#include <cctype>
#include <utility>

namespace veltrane {

BusMethod LogindManagerMethod(std::string member) {
  return BusMethod{kLogindService, kLogindPath, kLogindManagerInterface, std::move(member)};
}

namespace {

// Whether a block inhibitor holds off what ("shutdown", "sleep", ...); nullopt when logind
// does not tell, with why in failure.
std::optional<bool> LogindBlocks(sd_bus* bus, std::string_view what, BusReply& failure) {
  const std::optional<std::string> blocked = ReadStringProperty(
      bus, kLogindService, kLogindPath, kLogindManagerInterface, "BlockInhibited", &failure);
  if (!blocked) return std::nullopt;
  std::string_view rest = *blocked;
  while (!rest.empty()) {
    const std::size_t colon = rest.find(':');
    if (rest.substr(0, colon) == what) return true;
    if (colon == std::string_view::npos) break;
    rest.remove_prefix(colon + 1);
  }
  return false;
}

// Why a request is refused when logind did not tell whether something blocks it: not
// running, not in time, or the words of its error.
std::string DescribeUnknownBlock(const BusReply& failure) {
  if (failure.errorName.empty())
    return std::string(kLogindWords) + " did not say whether another program blocks it";
  return DescribeBusRefusal(failure, kLogindWords);
}

// The block inhibitors on what, as "Who: why; ...". Those of user skipUid are left out where
// others hold one too.
std::string BlockHolders(sd_bus* bus, std::string_view what, std::optional<uid_t> skipUid) {
  std::string holders;
  std::string own;
  const BusReply reply = CallBusMethod(bus, LogindManagerMethod("ListInhibitors"),
                                       BusActivation::kAllowed, BusWait::kQuestion, "");
  sd_bus_message* message = reply.message.get();
  if (message != nullptr && sd_bus_message_enter_container(message, 'a', "(ssssuu)") > 0) {
    const char* kinds = nullptr;
    const char* who = nullptr;
    const char* why = nullptr;
    const char* mode = nullptr;
    std::uint32_t uid = 0;
    std::uint32_t pid = 0;
    while (sd_bus_message_read(message, "(ssssuu)", &kinds, &who, &why, &mode, &uid, &pid) > 0) {
      if (std::string_view(mode) != "block") continue;
      bool matches = false;
      for (std::string_view rest = kinds; !rest.empty();) {
        const std::size_t colon = rest.find(':');
        matches = matches || rest.substr(0, colon) == what;
        if (colon == std::string_view::npos) break;
        rest.remove_prefix(colon + 1);
      }
      if (!matches) continue;
      std::string& list = skipUid && uid == *skipUid ? own : holders;
      if (!list.empty()) list += "; ";
      list += std::string(who) + ": " + why;
    }
  }
  return holders.empty() ? own : holders;
}

// Why a request that a block inhibitor on what holds off is refused: "another program blocks
// it (Who: why; ...)", with the programs logind names.
std::string DescribeBlock(const std::string& holders) {
  return holders.empty() ? "another program blocks it"
                         : "another program blocks it (" + holders + ")";
}

}  // namespace

std::optional<std::string> ShutdownBlockRefusal(sd_bus* bus) {
  BusReply failure;
  const std::optional<bool> blocked = LogindBlocks(bus, "shutdown", failure);
  if (!blocked) return DescribeUnknownBlock(failure);
  if (*blocked) return DescribeBlock(BlockHolders(bus, "shutdown", std::nullopt));
  return std::nullopt;
}

std::optional<std::string> ForcedBlockRefusal(sd_bus* bus) {
  BusReply failure;
  const std::optional<bool> blocked = LogindBlocks(bus, "shutdown", failure);
  if (!blocked || !*blocked) return std::nullopt;
  return DescribeBlock(BlockHolders(bus, "shutdown", getuid())) +
         ", and only an administrator may override it";
}

std::optional<int> SystemdVersion(sd_bus* bus) {
  const std::optional<std::string> version =
      ReadStringProperty(bus, "org.freedesktop.systemd1", "/org/freedesktop/systemd1",
                         "org.freedesktop.systemd1.Manager", "Version");
  if (!version) return std::nullopt;
  // "252.39-1~deb12u2", "v256.7", "256~rc3": the first run of digits.
  std::size_t start = 0;
  while (start < version->size() &&
         std::isdigit(static_cast<unsigned char>((*version)[start])) == 0)
    ++start;
  int major = 0;
  std::size_t end = start;
  for (; end < version->size() && end - start < 6 &&
         std::isdigit(static_cast<unsigned char>((*version)[end])) != 0;
       ++end) {
    major = major * 10 + ((*version)[end] - '0');
  }
  if (end == start) return std::nullopt;
  return major;
}

}  // namespace veltrane
