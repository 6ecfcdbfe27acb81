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

// "the login manager", as a refusal names it.
inline constexpr const char* kLogindWords = "the login manager";

// Why a request that is not forced may not go out now: a block inhibitor holds off shutdown
// ("another program blocks it (Who: why; ...)", with the programs logind names), or logind did
// not tell whether one does (not running, not in time, or the words of its error). nullopt when
// nothing stands in the way.
std::optional<std::string> ShutdownBlockRefusal(sd_bus* bus);

}  // namespace veltrane
