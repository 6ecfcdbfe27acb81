#pragma once

#include <cstdint>
#include <string>

#include "system/linux/bus_connection.h"

namespace veltrane {

// A bound as a user reads it: "5 s", or "300 ms" below whole seconds.
std::string BoundInWords(std::uint64_t boundMicroseconds);

// A session bus whose daemon is stopped accepts connections and never answers them; Qt (its
// accessibility bridge, for one) would then wait for it without a bound before the first
// window. Asked once at the start, within bound: a bus that does not answer is set aside for
// the whole run (DBUS_SESSION_BUS_ADDRESS becomes "disabled:", which the D-Bus libraries take
// as no session bus), and the words returned say so; "" when it answered, or when there is none.
std::string SetAsideSilentSessionBus(
    std::uint64_t boundMicroseconds = kBusConnectTimeoutMicroseconds);

}  // namespace veltrane
