#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "system/linux/bus_connection.h"

namespace veltrane {

inline constexpr const char* kLogindService = "org.freedesktop.login1";
inline constexpr const char* kLogindPath = "/org/freedesktop/login1";
inline constexpr const char* kLogindManagerInterface = "org.freedesktop.login1.Manager";
inline constexpr const char* kLogindSessionInterface = "org.freedesktop.login1.Session";

// Flag of the *WithFlags calls: block inhibitors are passed over (as far as polkit allows).
inline constexpr std::uint64_t kSD_LOGIND_SKIP_INHIBITORS = std::uint64_t{1} << 4;

// A method of logind's manager object.
BusMethod LogindManagerMethod(std::string member);

// Whether a block inhibitor holds off what ("shutdown", "sleep", ...); nullopt when logind
// does not tell, with why in failure.
std::optional<bool> LogindBlocks(sd_bus* bus, std::string_view what, BusReply& failure);

// Why a request is refused when logind did not tell whether something blocks it: not
// running, not in time, or the words of its error.
std::string DescribeUnknownBlock(const BusReply& failure);

// "the login manager", as a refusal names it.
inline constexpr const char* kLogindWords = "the login manager";

// Why a request that a block inhibitor on what holds off is refused: "another program blocks
// it (Who: why; ...)", with the programs logind names.
std::string DescribeBlock(sd_bus* bus, std::string_view what);

}  // namespace veltrane
