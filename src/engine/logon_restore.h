#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "system/system.h"

namespace veltrane {

// What the restore line says of the two logon values before the automatic logon.
struct LogonRestoreRequest {
  bool userNameExisted = false;
  bool passwordExisted = false;
  std::string oldUserName;
  std::string oldPassword;
};

// The arguments after the program's name, as the engine writes them: 1 or 0 for the user
// name, 1 or 0 for the password, then the two old texts. Anything else yields nothing, with
// the reason in error.
std::optional<LogonRestoreRequest> ParseLogonRestoreArguments(
    const std::vector<std::string>& arguments, std::string& error);

// Puts the Winlogon values back: one that existed gets its old text again, one that did not is
// deleted. The key is never created. Throws RegistryError when a value cannot be written.
void RestoreLogonValues(System& system, const LogonRestoreRequest& request);

// The restore utility: the whole command line in, the exit status out (0 on success). On a
// failure errorLine holds one line that says why.
int RunLogonRestore(System& system, std::string_view commandLine, std::string& errorLine);

}  // namespace veltrane
