#include <string>

#include "engine/auto_logon_keys.h"
#include "engine/command_line_quoting.h"
#include "store/alarm.h"
#include "system/registry.h"

namespace veltrane {
namespace {

constexpr const char* kMissingValue = "xxxx";

// The system runs this line as a command at the next start, so every part is quoted: a blank
// in the directory or in an old value must not split it or change what runs.
std::string RestoreCommandLine(const std::string& directory, bool userNameExisted,
                               bool passwordExisted, const std::string& oldUserName,
                               const std::string& oldPassword) {
  return QuoteCommandLineArgument(directory + kRestoreUtility) + " " +
         (userNameExisted ? "1" : "0") + " " + (passwordExisted ? "1" : "0") + " " +
         QuoteCommandLineArgument(oldUserName) + " " + QuoteCommandLineArgument(oldPassword);
}

}  // namespace

void TAlarm::PrepareAutoLogon() {
  std::string oldUserName = kMissingValue;
  std::string oldPassword = kMissingValue;
  bool userNameExisted = false;
  bool passwordExisted = false;

  // The NT family keeps its logon values elsewhere and has no restore utility: nothing to do.
  if (IsNTPlatform()) return;

  Registry registry(system_);
  if (registry.OpenKey(kWinlogonKey)) {
    // Value names are compared without regard to case: this tests "DefaultUserName".
    if (registry.ValueExists("DefaultUsername")) {
      userNameExisted = true;
      oldUserName = registry.ReadString("DefaultUserName");
    }
    const std::string userName = FCurrent.UserName.value();
    registry.WriteString("DefaultUserName", userName);
    if (registry.ValueExists("DefaultPassword")) {
      passwordExisted = true;
      oldPassword = registry.ReadString("DefaultPassword");
    }
    registry.WriteString("DefaultPassword",
                         UnscramblePassword(userName, FCurrent.Password.value()));
    registry.CloseKey();
  }

  // Not tested: without the key the write below fails and reports it.
  registry.OpenKey(kRunOnceKey);
  registry.WriteString("VRN", RestoreCommandLine(ExecutableDirectory(system_), userNameExisted,
                                                 passwordExisted, oldUserName, oldPassword));
  registry.CloseKey();
}

}  // namespace veltrane
