#pragma once

#include <string>
#include <vector>

#include "system/system.h"

namespace veltrane {

// %ProgramData%\Veltrane\ as UTF-8; none when Windows does not know the folder.
std::vector<std::string> Win32MachinePlanDirectories();

// Opens path for reading, shared with other readers. Refused unless the file and its folder
// belong to the administrators (or the system) and their access lists let nobody else write,
// delete or re-permit them.
TrustedFileResult OpenWin32MachinePlan(const std::string& path);

}  // namespace veltrane
