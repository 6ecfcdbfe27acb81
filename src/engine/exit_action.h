#pragma once

#include <cstdint>
#include <string>

#include "store/shutdown_program.h"

namespace veltrane {

// The exit flags of a program: one kEWX_* flag for each action byte that is set, kEWX_FORCE
// for Forced. A record with none of the four actions logs off (EWX_LOGOFF is 0).
std::uint32_t ExitFlags(const ShutdownProgram& program);

// The action the flags stand for, in a user's words; of several the strongest is named, as the
// system acts on it: "restart the computer", "turn the power off", "shut the computer down",
// "end the session".
const char* ActionWords(std::uint32_t flags);
// The same as a heading: "Restart", "Power off", "Shut down", "Log off".
const char* ActionTitle(std::uint32_t flags);

// A span of seconds as a user reads it: "1 h 2 min 5 s", "5 min 0 s", "30 s".
std::string DescribeSpan(std::int64_t seconds);

}  // namespace veltrane
