#pragma once

#include <string>

namespace veltrane {

// The user's settings folder by the XDG rules: $XDG_CONFIG_HOME/veltrane/ where that value is
// an absolute path (a relative one is ignored, as the rules ask), else <home>/.config/veltrane/
// with home an absolute path; "" where neither holds. Null stands for an unset variable.
std::string SettingsDirectoryFrom(const char* xdgConfigHome, const char* home);

// The same for this process: the environment first, the user's entry in the password database
// where HOME is of no use, and the executable's directory as the last resort.
std::string LinuxSettingsDirectory(const std::string& executableDirectory);

// Why the folder, or fileName in it, may not hold the plan of the user running this process:
// either belongs to another user or may be written by others. "" when both may be used,
// a folder or file not made yet included.
std::string SettingsPlaceRefusal(const std::string& directory, const std::string& fileName);

// Whether a folder that exists is this user's alone to write: owned by the effective user and
// writable by neither group nor others.
bool IsPrivateDirectory(const std::string& directory);

}  // namespace veltrane
