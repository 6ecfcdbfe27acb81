#pragma once

#include <string>
#include <vector>

#include "system/system.h"

namespace veltrane {

// The folders where the administrator's plan is looked for, each + "veltrane/": the default place
// (defaultConfigDir, /etc/xdg in the program) first, whatever xdgConfigDirs says, then the
// absolute entries of xdgConfigDirs (colon-separated) in their order, the default not twice.
// The environment may add places, never take the administrator's away: the first trusted plan
// wins, and had an entry of the user's come first, any other plan root once left in a folder
// the user can name would have stood in for the administrator's. Null stands for an unset
// variable.
std::vector<std::string> MachinePlanDirectoriesFrom(const char* xdgConfigDirs,
                                                    const std::string& defaultConfigDir);

// The same for this process's environment, from /etc/xdg.
std::vector<std::string> LinuxMachinePlanDirectories();

// Opens path for reading without a lock. Refused unless the file is a regular file, and it and
// every folder from the root down to it belong to root and can be written by nobody else: not by
// group or others through their mode, and not by the running user (an access list could let
// them). A link on the way is followed to where it leads, and that way is judged.
TrustedFileResult OpenLinuxMachinePlan(const std::string& path);

}  // namespace veltrane
