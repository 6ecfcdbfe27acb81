#pragma once

#include <string>
#include <vector>

#include "system/system.h"

namespace veltrane {

// The folders of the XDG system configuration places, each + "veltrane/": the absolute entries
// of xdgConfigDirs (colon-separated) in their order, or /etc/xdg/ when it names none. Null stands
// for an unset variable.
std::vector<std::string> MachinePlanDirectoriesFrom(const char* xdgConfigDirs);

// The same for this process's environment.
std::vector<std::string> LinuxMachinePlanDirectories();

// Opens path for reading without a lock. Refused unless the file is a regular file, and it and
// every folder from the root down to it belong to root and can be written by nobody else: not by
// group or others through their mode, and not by the running user (an access list could let
// them). A link on the way is followed to where it leads, and that way is judged.
TrustedFileResult OpenLinuxMachinePlan(const std::string& path);

}  // namespace veltrane
