#include "system/linux/session_bus_probe.h"

#include <stdlib.h>

namespace veltrane {

std::string BoundInWords(std::uint64_t boundMicroseconds) {
  if (boundMicroseconds % 1'000'000 == 0)
    return std::to_string(boundMicroseconds / 1'000'000) + " s";
  return std::to_string(boundMicroseconds / 1000) + " ms";
}

std::string SetAsideSilentSessionBus(std::uint64_t boundMicroseconds) {
  const std::string address = BusAddressesFromEnvironment().session;
  if (address.empty()) return "";
  // A bus that is not there at all fails at once, and every later attempt will too.
  sd_bus* raw = nullptr;
  if (sd_bus_new(&raw) < 0) return "";
  const bool reachable = sd_bus_set_address(raw, address.c_str()) >= 0 &&
                         sd_bus_set_bus_client(raw, 1) >= 0 && sd_bus_start(raw) >= 0;
  sd_bus_close_unref(raw);
  if (!reachable) return "";
  if (OpenBusWithin(address, boundMicroseconds)) return "";
  setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
  return "the session bus did not answer within " + BoundInWords(boundMicroseconds) +
         "; this run goes on without it: no desktop notices";
}

}  // namespace veltrane
