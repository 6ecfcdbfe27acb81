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
// systemd 256 brought it; an older logind answers InvalidArgs to it.
inline constexpr std::uint64_t kSD_LOGIND_SKIP_INHIBITORS = std::uint64_t{1} << 4;
inline constexpr int kFirstSystemdWithSkipInhibitors = 256;

// A method of logind's manager object.
BusMethod LogindManagerMethod(std::string member);

// "the login manager", as a refusal names it.
inline constexpr const char* kLogindWords = "the login manager";

// Why a request that is not forced may not go out now: a block inhibitor holds off shutdown
// ("another program blocks it (Who: why; ...)", with the programs logind names), or logind did
// not tell whether one does (not running, not in time, or the words of its error). nullopt when
// nothing stands in the way.
std::optional<std::string> ShutdownBlockRefusal(sd_bus* bus);

// Why a forced request that logind did not allow was refused, when a block inhibitor holds off
// shutdown: "another program blocks it (Who: why), and only an administrator may override it",
// naming the programs of other users where there are any (logind passes over the user's own).
// nullopt when no block inhibitor is known.
std::optional<std::string> ForcedBlockRefusal(sd_bus* bus);

// The major version of the systemd whose logind answers, from the service manager's Version
// property ("252.39-1~deb12u2"): logind tells none of its own. nullopt when it cannot be read
// (no systemd, as with elogind, or not in time).
std::optional<int> SystemdVersion(sd_bus* bus);

}  // namespace veltrane
