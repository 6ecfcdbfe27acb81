/*
 * Runs TAlarm::PrepareAutoLogon against a FakeSystem whose registry lives in memory, and checks
 * the logon values it writes, the RunOnce line that is to bring the old ones back, and the state
 * left behind by a failure. A fixture stores and selects a shutdown program with automatic logon.
 * The tests then shape the registry, the program path or the failing call, make the call, and
 * compare its returned text ("" for success) and the registry with what they expect. Two case
 * tables reuse the fixture through parameterized subclasses, so each row starts from a fresh fake.
 */
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "engine_test_support.h"
#include "system/registry.h"

namespace veltrane::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;

class AutoLogon : public ::testing::Test {
 protected:
  // The password is scrambled with the same user name that the program carries. PrepareAutoLogon
  // has to undo it with that name, so changing "alice" in one place only would break the expected
  // "s3cret pw".
  AutoLogon() {
    fake.platformId = kWin32Windows;
    // Indexing alone creates the key, still without values. Without the RunOnce key the call
    // fails, as the RunOnceMissing case shows.
    fake.registry[kWinlogonKey];
    fake.registry[kRunOnceKey];
    ShutdownProgram program;
    program.UserName.assign("alice");
    program.Password.assign(TAlarm::ScramblePassword("alice", "s3cret pw"));
    program.Reboot = 1;
    program.AutoLogon = 1;
    alarm.PutProgram(1, program);
    alarm.SelectProgram(1);
  }

  // Gives "" when there is no VRN value, which the failure tests use as proof that nothing was
  // written.
  std::string RestoreLine() const { return fake.regText(kRunOnceKey, "VRN"); }

  // Runs PrepareAutoLogon and returns why it failed ("" when it did not).
  std::string PrepareAndCatch() { return alarm.PrepareAutoLogon(); }

  // Must stay declared before alarm, which is constructed from it.
  FakeSystem fake;
  TAlarm alarm{fake};
};

// The expected call list fixes the order: each old value is queried first without and then with
// its data, the logon values are written next, and the restore entry comes last. The first query
// spells DefaultUsername differently and still finds the value, since registry names ignore case.
TEST_F(AutoLogon, ChecksEverythingThenWritesLogonValuesAndTheRestoreEntry) {
  fake.setRegText(kWinlogonKey, "DefaultUserName", "guest");
  fake.setRegText(kWinlogonKey, "DefaultPassword", "old pw");

  EXPECT_EQ(alarm.PrepareAutoLogon(), "");

  EXPECT_EQ(fake.regText(kWinlogonKey, "DefaultUserName"), "alice");
  EXPECT_EQ(fake.regText(kWinlogonKey, "DefaultPassword"), "s3cret pw");
  // The fake's map is indexed with lower-case value names, while regText takes the usual spelling.
  EXPECT_EQ(fake.registry[kWinlogonKey]["defaultpassword"].type, kREG_SZ);
  // The two digits say whether an old user name and an old password existed, and the values follow
  // in that order. "old pw" is quoted because its blank would otherwise split it into two
  // arguments.
  EXPECT_EQ(RestoreLine(), "/opt/veltrane/VRNUtil.exe 1 1 guest \"old pw\"");
  // Both old values are read, and the restore entry's key is found, before anything is written.
  EXPECT_EQ(fake.callsStartingWith("Reg"), (std::vector<std::string>{
                                               "RegOpenKeyExA(" + kWinlogonKey + ",0xF003F)",
                                               "RegQueryValueExA(DefaultUsername)",
                                               "RegQueryValueExA(DefaultUserName,data)",
                                               "RegQueryValueExA(DefaultPassword)",
                                               "RegQueryValueExA(DefaultPassword,data)",
                                               "RegOpenKeyExA(" + kRunOnceKey + ",0xF003F)",
                                               "RegCloseKey",
                                               "RegOpenKeyExA(" + kWinlogonKey + ",0xF003F)",
                                               "RegCloseKey",
                                               "RegSetValueExA(DefaultUserName)",
                                               "RegSetValueExA(DefaultPassword)",
                                               "RegOpenKeyExA(" + kRunOnceKey + ",0xF003F)",
                                               "RegCloseKey",
                                               "RegSetValueExA(VRN)",
                                               "RegCloseKey",
                                           }));
}

// One registry state and the restore line it must give. The digits carry what the placeholder
// cannot: an old user name that really reads xxxx gives "1 0 xxxx xxxx", a missing one "0 0 xxxx
// xxxx".
struct RestoreCase {
  const char* name;
  // Only the folder matters: VRNUtil.exe is expected beside this program, and the whole path is
  // quoted if the folder has a blank.
  std::string executablePath;
  std::optional<std::string> oldUserName;  // none: no such value
  std::optional<std::string> oldPassword;
  bool winlogonExists;
  std::string expectedLine;
};

// An empty old value becomes a quoted pair so that it keeps its place on the line, and quotes
// inside a value are escaped with a backslash.
const RestoreCase kRestoreCases[] = {
    {"BothOldValues", "/opt/veltrane/veltrane", "guest", "pw", true,
     "/opt/veltrane/VRNUtil.exe 1 1 guest pw"},
    {"NeitherOldValue", "/opt/veltrane/veltrane", std::nullopt, std::nullopt, true,
     "/opt/veltrane/VRNUtil.exe 0 0 xxxx xxxx"},
    {"OnlyOldUserName", "/opt/veltrane/veltrane", "guest", std::nullopt, true,
     "/opt/veltrane/VRNUtil.exe 1 0 guest xxxx"},
    {"OldValueThatReadsXxxx", "/opt/veltrane/veltrane", "xxxx", std::nullopt, true,
     "/opt/veltrane/VRNUtil.exe 1 0 xxxx xxxx"},
    {"EmptyOldValueIsQuoted", "/opt/veltrane/veltrane", "", "pw", true,
     "/opt/veltrane/VRNUtil.exe 1 1 \"\" pw"},
    {"BlankInOldValue", "/opt/veltrane/veltrane", "old user", "a \"b\"", true,
     "/opt/veltrane/VRNUtil.exe 1 1 \"old user\" \"a \\\"b\\\"\""},
    {"BlankInDirectory", "/opt/my tools/veltrane", std::nullopt, std::nullopt, true,
     "\"/opt/my tools/VRNUtil.exe\" 0 0 xxxx xxxx"},
    {"NoWinlogonKey", "/opt/veltrane/veltrane", std::nullopt, std::nullopt, false,
     "/opt/veltrane/VRNUtil.exe 0 0 xxxx xxxx"},
};

// A failing case prints its name, not its bytes.
void PrintTo(const RestoreCase& c, std::ostream* out) {
  *out << c.name;
}

class RestoreLineTable : public AutoLogon, public ::testing::WithParamInterface<RestoreCase> {};

TEST_P(RestoreLineTable, NamesTheOldValuesForTheRestoreUtility) {
  const RestoreCase& c = GetParam();
  fake.executablePath = c.executablePath;
  if (c.oldUserName) fake.setRegText(kWinlogonKey, "DefaultUserName", *c.oldUserName);
  if (c.oldPassword) fake.setRegText(kWinlogonKey, "DefaultPassword", *c.oldPassword);
  // Erased last, after any old values were set. With no Winlogon key the call still succeeds and
  // writes the restore line, but no logon values.
  if (!c.winlogonExists) fake.registry.erase(kWinlogonKey);

  EXPECT_EQ(alarm.PrepareAutoLogon(), "");

  EXPECT_EQ(RestoreLine(), c.expectedLine);
  // Uses count because indexing the map would itself create the key being checked for.
  EXPECT_EQ(fake.registry.count(kWinlogonKey), c.winlogonExists ? 1u : 0u) << "never created";
  if (c.winlogonExists) {
    EXPECT_EQ(fake.regText(kWinlogonKey, "DefaultUserName"), "alice");
  }
}

INSTANTIATE_TEST_SUITE_P(Table, RestoreLineTable, ::testing::ValuesIn(kRestoreCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Scrambling and unscrambling must also agree when the user name is empty.
TEST_F(AutoLogon, EmptyUserNameUnscramblesWithTheDefaultKey) {
  ShutdownProgram program;
  program.Password.assign(TAlarm::ScramblePassword("", "door"));
  program.AutoLogon = 1;
  alarm.PutProgram(2, program);
  alarm.SelectProgram(2);

  EXPECT_EQ(alarm.PrepareAutoLogon(), "");

  // Compares raw bytes: an empty text is stored as its terminating zero alone, whereas regText
  // would give "" for a missing value too.
  EXPECT_EQ(fake.registry[kWinlogonKey]["defaultusername"].data, std::vector<std::uint8_t>{0});
  EXPECT_EQ(fake.regText(kWinlogonKey, "DefaultPassword"), "door");
}

// The platform is checked before the first registry call, so even the reads are absent from the
// log.
TEST_F(AutoLogon, NtFamilyWritesNothing) {
  fake.platformId = kVER_PLATFORM_WIN32_NT;
  EXPECT_EQ(alarm.PrepareAutoLogon(), "");
  EXPECT_TRUE(fake.callsStartingWith("Reg").empty());
  EXPECT_TRUE(fake.registry[kWinlogonKey].empty());
  EXPECT_TRUE(fake.registry[kRunOnceKey].empty());
}

// One injected fault and the state expected after it. Only WinlogonOpenFails counts as success:
// the key is treated as absent, so the restore line is written with no old values.
struct FailureCase {
  const char* name;
  // Text of the call as the fake logs it, arguments included, so that one particular call can be
  // made to fail.
  const char* failingCall;   // "" for none
  bool oldPasswordIsNumber;  // DefaultPassword holds a REG_DWORD
  bool runOnceExists;
  std::string error;          // "" when the call returns normally
  std::string userNameAfter;  // DefaultUserName afterwards
  bool restoreWritten;
};

// Whatever fails, the registry is left as it was: the old values are checked before anything
// is written, and what a failed write had changed is put back.
const FailureCase kFailureCases[] = {
    {"WinlogonOpenFails",
     "RegOpenKeyExA(Software\\Microsoft\\Windows\\CurrentVersion\\Winlogon,0xF003F)", false, true,
     "", "guest", true},
    {"ReadFails", "RegQueryValueExA(DefaultUserName,data)", false, true,
     "Fehler beim Holen der Daten für 'DefaultUserName'", "guest", false},
    {"OldPasswordIsANumber", "", true, true, "Ungültiger Datentyp für 'DefaultPassword'", "guest",
     false},
    {"UserNameWriteFails", "RegSetValueExA(DefaultUserName)", false, true,
     "Fehler beim Setzen der Daten für 'DefaultUserName'", "guest", false},
    {"PasswordWriteFails", "RegSetValueExA(DefaultPassword)", false, true,
     "Fehler beim Setzen der Daten für 'DefaultPassword'", "guest", false},
    {"RunOnceMissing", "", false, false, "Fehler beim Setzen der Daten für 'VRN'", "guest", false},
    {"RestoreWriteFails", "RegSetValueExA(VRN)", false, true,
     "Fehler beim Setzen der Daten für 'VRN'", "guest", false},
};

// A failing case prints its name, not its bytes.
void PrintTo(const FailureCase& c, std::ostream* out) {
  *out << c.name;
}

class AutoLogonFailure : public AutoLogon, public ::testing::WithParamInterface<FailureCase> {};

// The later a write fails, the more must be undone. In PasswordWriteFails the user name is already
// "alice" and must return to "guest"; in RestoreWriteFails the new password must also vanish,
// since there was none before.
TEST_P(AutoLogonFailure, NamesTheValueAndLeavesTheRegistryAsItWas) {
  const FailureCase& c = GetParam();
  fake.setRegText(kWinlogonKey, "DefaultUserName", "guest");
  if (c.oldPasswordIsNumber)
    fake.registry[kWinlogonKey]["defaultpassword"] = FakeSystem::RegValue{kREG_DWORD, {1, 0, 0, 0}};
  if (!c.runOnceExists) fake.registry.erase(kRunOnceKey);
  if (*c.failingCall) fake.fail(c.failingCall);

  // Looks with count first, because indexing would create the value and alter the case under test.
  // The bytes 9, 9, 9 stand for a missing value, so one left behind with empty data does not pass
  // for absent.
  const auto passwords = [&] {
    return fake.registry[kWinlogonKey].count("defaultpassword") != 0
               ? fake.registry[kWinlogonKey]["defaultpassword"].data
               : Bytes{9, 9, 9};
  };
  const auto passwordTypes = [&] {
    return fake.registry[kWinlogonKey].count("defaultpassword") != 0
               ? fake.registry[kWinlogonKey]["defaultpassword"].type
               : 0u;
  };
  // Taken before the call, since the password may start out missing or as a number.
  const Bytes passwordBefore = passwords();
  const std::uint32_t passwordTypeBefore = passwordTypes();
  EXPECT_EQ(PrepareAndCatch(), c.error);

  EXPECT_EQ(fake.regText(kWinlogonKey, "DefaultUserName"), c.userNameAfter);
  if (!c.error.empty()) {
    EXPECT_EQ(passwordTypes(), passwordTypeBefore);
    EXPECT_EQ(passwords(), passwordBefore);
  }
  EXPECT_EQ(!RestoreLine().empty(), c.restoreWritten);
  if (c.restoreWritten) {
    EXPECT_EQ(RestoreLine(), "/opt/veltrane/VRNUtil.exe 0 0 xxxx xxxx");
  }
  // Every key opened was closed, the error notwithstanding.
  int opened = 0;
  // Counts the opens that succeeded: those not set to fail whose key exists. "RegOpenKeyExA(" is
  // 14 characters long, so the key name runs from position 14 up to the comma.
  for (const auto& call : fake.callsStartingWith("RegOpenKeyExA"))
    if (fake.failing.count(call) == 0 && fake.registry.count(call.substr(14, call.find(',') - 14)))
      ++opened;
  EXPECT_EQ(fake.callsStartingWith("RegCloseKey").size(), static_cast<std::size_t>(opened));
}

INSTANTIATE_TEST_SUITE_P(Table, AutoLogonFailure, ::testing::ValuesIn(kFailureCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Windows starts a RunOnce line of at most 259 characters. A long program folder takes its
// short form; where even that does not fit, nothing is written and the caller is told why.
TEST_F(AutoLogon, RestoreLineStaysWithinWhatWindowsRuns) {
  // The folder has 1 + 222 + 1 = 224 characters, and with the 11 of VRNUtil.exe the utility's path
  // has 235.
  const std::string longFolder = "/" + std::string(222, 'f') + "/";
  const std::string longUtility = longFolder + "VRNUtil.exe";
  struct Case {
    const char* name;
    std::string oldUserName, oldPassword;
    bool shortFormKnown;
    std::string line;  // "" where nothing may be written
  };
  // The first row would need 235 + 5 + 13 + 1 + 11 = 265 characters with the long path, but needs
  // only 51 with the short one. The last two rows sit on the limit: 235 + 5 for " 1 1 " + 16 + 3
  // for a blank and two quotes is 259, and one more letter makes 260.
  const Case cases[] = {
      {"long folder, short form known", "Administrator", "Sommer2024!", true,
       "/FFFFFF~1/VRNUtil.exe 1 1 Administrator Sommer2024!"},
      {"long folder, no short form", "Administrator", "Sommer2024!", false, ""},
      {"long old values", std::string(20000, 'u'), std::string(20000, 'p'), true, ""},
      {"259 characters", std::string(16, 'u'), "", false,
       longUtility + " 1 1 " + std::string(16, 'u') + " \"\""},
      {"260 characters", std::string(17, 'u'), "", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Assigned in place because alarm was built on this object; alarm keeps the program selected
    // by the fixture. The platform and the RunOnce key go with the reset and are set again, and
    // setting the old values brings back the Winlogon key.
    fake = FakeSystem();
    fake.platformId = kWin32Windows;
    fake.registry[kRunOnceKey];
    fake.executablePath = longFolder + "veltrane.exe";
    // The short form is looked up for the folder with its closing slash, not for the utility's
    // full path.
    if (c.shortFormKnown) fake.shortPaths[longFolder] = "/FFFFFF~1/";
    fake.setRegText(kWinlogonKey, "DefaultUserName", c.oldUserName);
    fake.setRegText(kWinlogonKey, "DefaultPassword", c.oldPassword);

    const std::string failure = PrepareAndCatch();
    EXPECT_EQ(failure.empty(), !c.line.empty()) << failure;
    EXPECT_EQ(RestoreLine(), c.line);
    EXPECT_LE(RestoreLine().size(), 259u);
    // A line that is too long must leave the old logon values in place too, since nothing could
    // restore them later.
    EXPECT_EQ(fake.regText(kWinlogonKey, "DefaultUserName"),
              c.line.empty() ? c.oldUserName : "alice");
    if (c.line.empty()) {
      EXPECT_NE(failure.find("characters long"), std::string::npos) << failure;
      EXPECT_EQ(fake.regText(kWinlogonKey, "DefaultPassword"), c.oldPassword);
    }
  }
}

}  // namespace
}  // namespace veltrane::testing
