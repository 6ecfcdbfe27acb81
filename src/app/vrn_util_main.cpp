// VRNUtil.exe: run once by Windows at the start after an automatic logon was prepared, it puts
// the two Winlogon values back as they were. A program without a window, so that nothing
// flashes at the logon; a failure is one line on standard error where the process has one,
// and a non-zero exit status.

#include <cstdio>
#include <string>

#include "engine/logon_restore.h"
#include "system/win32/win32_system.h"
#include "system/win32/windows_api.h"

int main() {
  veltrane::Win32System system;
  std::string errorLine;
  // The raw command line, split by the same rules the engine quoted it for.
  const int status = veltrane::RunLogonRestore(system, ::GetCommandLineA(), errorLine);
  if (status != 0) std::fprintf(stderr, "%s\n", errorLine.c_str());
  return status;
}
