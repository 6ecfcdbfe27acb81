#include <string>
#include <utility>

#include "engine/auto_logon_keys.h"
#include "engine/command_line_quoting.h"
#include "store/alarm.h"
#include "system/registry.h"

namespace veltrane {
namespace {

constexpr const char* kMissingValue = "xxxx";
// Windows runs a Run/RunOnce command line of up to 260 characters, its terminating zero
// included; a longer one is not started, and the old logon values would never come back.
constexpr std::size_t kLongestRestoreLine = 259;

// The system runs this line as a command at the next start, so every part is quoted: a blank
// in the directory or in an old value must not split it or change what runs.
std::string RestoreCommandLine(const std::string& directory, bool userNameExisted,
                               bool passwordExisted, const std::string& oldUserName,
                               const std::string& oldPassword) {
  return QuoteCommandLineArgument(directory + kRestoreUtility) + " " +
         (userNameExisted ? "1" : "0") + " " + (passwordExisted ? "1" : "0") + " " +
         QuoteCommandLineArgument(oldUserName) + " " + QuoteCommandLineArgument(oldPassword);
}

constexpr const char* kRestoreValue = "VRN";

// The registry's own text for a value that could not be written.
std::string WriteFailure(const std::string& name) {
  return "Fehler beim Setzen der Daten für '" + name + "'";
}

// A logon value as it was before: put back after a failed write.
struct OldValue {
  const char* name;
  bool existed = false;
  std::string text = kMissingValue;
};

// Puts back the values a failed call had written, as far as the registry lets it: the next
// start must not log anybody on with a password no restore entry would take away.
void PutBack(Registry& registry, const OldValue& userName, bool userNameWritten,
             const OldValue& password, bool passwordWritten) {
  try {
    registry.CloseKey();
    if (!registry.OpenKey(kWinlogonKey)) return;
    for (const auto& [old, written] :
         {std::pair{&userName, userNameWritten}, std::pair{&password, passwordWritten}}) {
      if (!written) continue;
      if (old->existed)
        registry.WriteString(old->name, old->text);
      else
        registry.DeleteValue(old->name);
    }
  } catch (const RegistryError&) {
    // Nothing more can be done here; the error that brought us here is the one reported.
  }
}

}  // namespace

// Everything that can fail before a write is tried first (both old values, the restore line's
// length, the RunOnce key), so that a failure leaves the registry as it was.
std::string TAlarm::PrepareAutoLogon() {
  OldValue oldUserName{kDefaultUserNameValue};
  OldValue oldPassword{kDefaultPasswordValue};

  // The NT family keeps its logon values elsewhere and has no restore utility: nothing to do.
  if (IsNTPlatform()) return std::string();

  Registry registry(system_);
  bool userNameWritten = false;
  bool passwordWritten = false;
  try {
    const bool logonKey = registry.OpenKey(kWinlogonKey);
    if (logonKey) {
      // Value names are compared without regard to case: this tests "DefaultUserName".
      if (registry.ValueExists("DefaultUsername")) {
        oldUserName.existed = true;
        oldUserName.text = registry.ReadString(kDefaultUserNameValue);
      }
      if (registry.ValueExists(kDefaultPasswordValue)) {
        oldPassword.existed = true;
        oldPassword.text = registry.ReadString(kDefaultPasswordValue);
      }
    }

    // The short form of the folder where the long one makes the line too long for Windows.
    const std::string directory = ExecutableDirectory(system_);
    std::string line = RestoreCommandLine(directory, oldUserName.existed, oldPassword.existed,
                                          oldUserName.text, oldPassword.text);
    if (line.size() > kLongestRestoreLine)
      line = RestoreCommandLine(system_.GetShortPathNameA(directory), oldUserName.existed,
                                oldPassword.existed, oldUserName.text, oldPassword.text);
    if (line.size() > kLongestRestoreLine) {
      return "The automatic logon is not prepared: the entry that puts the old logon values "
             "back would be " +
             std::to_string(line.size()) + " characters long, and Windows runs no more than " +
             std::to_string(kLongestRestoreLine) + ".";
    }

    if (!registry.OpenKey(kRunOnceKey)) {
      registry.CloseKey();
      throw RegistryError(WriteFailure(kRestoreValue));
    }

    if (logonKey) {
      if (!registry.OpenKey(kWinlogonKey)) throw RegistryError(WriteFailure(kDefaultUserNameValue));
      const std::string userName = FCurrent.UserName.value();
      registry.WriteString(kDefaultUserNameValue, userName);
      userNameWritten = true;
      registry.WriteString(kDefaultPasswordValue,
                           UnscramblePassword(userName, FCurrent.Password.value()));
      passwordWritten = true;
    }
    if (!registry.OpenKey(kRunOnceKey)) throw RegistryError(WriteFailure(kRestoreValue));
    registry.WriteString(kRestoreValue, line);
    registry.CloseKey();
  } catch (const RegistryError& error) {
    PutBack(registry, oldUserName, userNameWritten, oldPassword, passwordWritten);
    return error.what();
  }
  return std::string();
}

}  // namespace veltrane
