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

}  // namespace veltrane
