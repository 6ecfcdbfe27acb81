#pragma once

#include <string>
#include <vector>

#include "system/system.h"

namespace veltrane {

// %ProgramData%\Veltrane\ as UTF-8; none when Windows does not know the folder.
std::vector<std::string> Win32MachinePlanDirectories();

// "" when a security descriptor (owner and access list) lets only the Administrators, SYSTEM
// or TrustedInstaller write, delete or re-permit its object; else why not, starting with what.
std::string MachinePlanPermissionRefusal(void* securityDescriptor, const std::string& what);

// Opens path for reading, shared with other readers. Refused unless the file and its folder
// belong to the administrators (or the system) and their access lists let nobody else write,
// delete or re-permit them.
TrustedFileResult OpenWin32MachinePlan(const std::string& path);

}  // namespace veltrane
