/*
 * Puts the two logon values in the registry back as one command line describes them.
 * RunLogonRestore splits the line, has the arguments parsed into a request and applies that to the
 * registry. Parsing ends before the registry is touched, so a malformed line changes nothing. The
 * exit status is 2 for bad arguments and 1 for a RegistryError.
 */
#include "engine/logon_restore.h"

#include "engine/auto_logon_keys.h"
#include "engine/command_line_quoting.h"
#include "system/registry.h"

namespace veltrane {
namespace {

constexpr std::size_t kArgumentCount = 4;
constexpr const char* kProgramName = "VRNUtil";

std::optional<bool> ParseFlag(const std::string& text) {
  if (text == "1") return true;
  if (text == "0") return false;
  return std::nullopt;
}

// The text counts only when the value existed: an empty one that existed is written back as empty,
// not deleted.
void RestoreValue(Registry& registry, const char* name, bool existed, const std::string& text) {
  if (existed) {
    registry.WriteString(name, text);
  } else {
    registry.DeleteValue(name);
  }
}

}  // namespace

std::optional<LogonRestoreRequest> ParseLogonRestoreArguments(
    const std::vector<std::string>& arguments, std::string& error) {
  if (arguments.size() != kArgumentCount) {
    error =
        "expected 4 arguments (user name existed 0|1, password existed 0|1, old user name, "
        "old password), got " +
        std::to_string(arguments.size());
    return std::nullopt;
  }
  const std::optional<bool> userNameExisted = ParseFlag(arguments[0]);
  const std::optional<bool> passwordExisted = ParseFlag(arguments[1]);
  if (!userNameExisted || !passwordExisted) {
    // The first bad flag is the one named: with "1" and "x" the user name's flag parsed, so the
    // message says argument 2 and quotes arguments[1].
    error = "argument " + std::string(userNameExisted ? "2" : "1") + " must be 0 or 1, not \"" +
            arguments[userNameExisted ? 1 : 0] + "\"";
    return std::nullopt;
  }
  return LogonRestoreRequest{*userNameExisted, *passwordExisted, arguments[2], arguments[3]};
}

void RestoreLogonValues(System& system, const LogonRestoreRequest& request) {
  Registry registry(system);
  if (!registry.OpenKey(kWinlogonKey)) {
    // Without the key there is no value to remove; an old text to put back needs it.
    if (request.userNameExisted || request.passwordExisted)
      throw RegistryError("the key HKEY_LOCAL_MACHINE\\" + std::string(kWinlogonKey) +
                          " cannot be opened");
    return;
  }
  RestoreValue(registry, kDefaultUserNameValue, request.userNameExisted, request.oldUserName);
  RestoreValue(registry, kDefaultPasswordValue, request.passwordExisted, request.oldPassword);
  registry.CloseKey();
}

int RunLogonRestore(System& system, std::string_view commandLine, std::string& errorLine) {
  std::vector<std::string> arguments = SplitCommandLine(commandLine);
  // The first piece is the program's own name; an empty list has none to drop and then fails the
  // count of four.
  if (!arguments.empty()) arguments.erase(arguments.begin());

  std::string error;
  const std::optional<LogonRestoreRequest> request = ParseLogonRestoreArguments(arguments, error);
  if (!request) {
    errorLine = std::string(kProgramName) + ": " + error + "; nothing was changed";
    return 2;
  }
  try {
    RestoreLogonValues(system, *request);
  } catch (const RegistryError& failure) {
    errorLine = std::string(kProgramName) + ": " + failure.what();
    return 1;
  }
  return 0;
}

}  // namespace veltrane
