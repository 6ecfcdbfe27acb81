#include "system/linux/session_bus_probe.h"

#include <stdlib.h>

#include <cerrno>

namespace veltrane {

std::string BoundInWords(std::uint64_t boundMicroseconds) {
  if (boundMicroseconds % 1'000'000 == 0)
    return std::to_string(boundMicroseconds / 1'000'000) + " s";
  return std::to_string(boundMicroseconds / 1000) + " ms";
}

std::string SetAsideSilentSessionBus(std::uint64_t boundMicroseconds) {
  const std::string address = BusAddressesFromEnvironment().session;
  if (address.empty()) return "";
  // A bus that is not there at all fails at once, and every later attempt will too. One
  // whose queue of connections is full (a stopped daemon that many programs have tried)
  // refuses our connect, which does not wait, but holds the D-Bus library's, which does, for
  // good: that one is as silent as a daemon that takes the connection and never answers.
  sd_bus* raw = nullptr;
  if (sd_bus_new(&raw) < 0) return "";
  int started = -EINVAL;
  if (sd_bus_set_address(raw, address.c_str()) >= 0 && sd_bus_set_bus_client(raw, 1) >= 0)
    started = sd_bus_start(raw);
  sd_bus_close_unref(raw);
  if (started < 0 && started != -EAGAIN) return "";
  if (started >= 0 && OpenBusWithin(address, boundMicroseconds)) return "";
  setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
  return "the session bus did not answer within " + BoundInWords(boundMicroseconds) +
         "; this run goes on without it: no desktop notices";
}

}  // namespace veltrane
