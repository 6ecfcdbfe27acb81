#include "system/linux/logind_manager.h"

#include <utility>

namespace veltrane {

BusMethod LogindManagerMethod(std::string member) {
  return BusMethod{kLogindService, kLogindPath, kLogindManagerInterface, std::move(member)};
}

std::optional<bool> LogindBlocks(sd_bus* bus, std::string_view what) {
  const std::optional<std::string> blocked = ReadStringProperty(
      bus, kLogindService, kLogindPath, kLogindManagerInterface, "BlockInhibited");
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

}  // namespace veltrane
