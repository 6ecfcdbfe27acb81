#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "engine_test_support.h"
#include "system/registry.h"

namespace veltrane::testing {
namespace {

class AutoLogon : public ::testing::Test {
 protected:
  AutoLogon() {
    fake.platformId = kWin32Windows;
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

  std::string RestoreLine() const { return fake.regText(kRunOnceKey, "VRN"); }

  // Runs PrepareAutoLogon and returns the text of the error it raises ("" when none).
  std::string PrepareAndCatch() {
    try {
      alarm.PrepareAutoLogon();
    } catch (const RegistryError& error) {
      return error.what();
    }
    return "";
  }

  FakeSystem fake;
  TAlarm alarm{fake};
};

TEST_F(AutoLogon, WritesLogonValuesThenTheRestoreEntryInOrder) {
  fake.setRegText(kWinlogonKey, "DefaultUserName", "guest");
  fake.setRegText(kWinlogonKey, "DefaultPassword", "old pw");

  alarm.PrepareAutoLogon();

  EXPECT_EQ(fake.regText(kWinlogonKey, "DefaultUserName"), "alice");
  EXPECT_EQ(fake.regText(kWinlogonKey, "DefaultPassword"), "s3cret pw");
  EXPECT_EQ(fake.registry[kWinlogonKey]["defaultpassword"].type, kREG_SZ);
  EXPECT_EQ(RestoreLine(), "/opt/veltrane/VRNUtil.exe 1 1 guest \"old pw\"");
  EXPECT_EQ(fake.callsStartingWith("Reg"), (std::vector<std::string>{
                                               "RegOpenKeyExA(" + kWinlogonKey + ",0xF003F)",
                                               "RegQueryValueExA(DefaultUsername)",
                                               "RegQueryValueExA(DefaultUserName,data)",
                                               "RegSetValueExA(DefaultUserName)",
                                               "RegQueryValueExA(DefaultPassword)",
                                               "RegQueryValueExA(DefaultPassword,data)",
                                               "RegSetValueExA(DefaultPassword)",
                                               "RegCloseKey",
                                               "RegOpenKeyExA(" + kRunOnceKey + ",0xF003F)",
                                               "RegSetValueExA(VRN)",
                                               "RegCloseKey",
                                           }));
}

struct RestoreCase {
  const char* name;
  std::string executablePath;
  std::optional<std::string> oldUserName;  // none: no such value
  std::optional<std::string> oldPassword;
  bool winlogonExists;
  std::string expectedLine;
};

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
  if (!c.winlogonExists) fake.registry.erase(kWinlogonKey);

  alarm.PrepareAutoLogon();

  EXPECT_EQ(RestoreLine(), c.expectedLine);
  EXPECT_EQ(fake.registry.count(kWinlogonKey), c.winlogonExists ? 1u : 0u) << "never created";
  if (c.winlogonExists) {
    EXPECT_EQ(fake.regText(kWinlogonKey, "DefaultUserName"), "alice");
  }
}

INSTANTIATE_TEST_SUITE_P(Table, RestoreLineTable, ::testing::ValuesIn(kRestoreCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AutoLogon, EmptyUserNameUnscramblesWithTheDefaultKey) {
  ShutdownProgram program;
  program.Password.assign(TAlarm::ScramblePassword("", "door"));
  program.AutoLogon = 1;
  alarm.PutProgram(2, program);
  alarm.SelectProgram(2);

  alarm.PrepareAutoLogon();

  EXPECT_EQ(fake.registry[kWinlogonKey]["defaultusername"].data, std::vector<std::uint8_t>{0});
  EXPECT_EQ(fake.regText(kWinlogonKey, "DefaultPassword"), "door");
}

TEST_F(AutoLogon, NtFamilyWritesNothing) {
  fake.platformId = kVER_PLATFORM_WIN32_NT;
  alarm.PrepareAutoLogon();
  EXPECT_TRUE(fake.callsStartingWith("Reg").empty());
  EXPECT_TRUE(fake.registry[kWinlogonKey].empty());
  EXPECT_TRUE(fake.registry[kRunOnceKey].empty());
}

struct FailureCase {
  const char* name;
  const char* failingCall;   // "" for none
  bool oldPasswordIsNumber;  // DefaultPassword holds a REG_DWORD
  bool runOnceExists;
  std::string error;          // "" when the call returns normally
  std::string userNameAfter;  // DefaultUserName afterwards
  bool restoreWritten;
};

const FailureCase kFailureCases[] = {
    {"WinlogonOpenFails",
     "RegOpenKeyExA(Software\\Microsoft\\Windows\\CurrentVersion\\Winlogon,0xF003F)", false, true,
     "", "guest", true},
    {"ReadFails", "RegQueryValueExA(DefaultUserName,data)", false, true,
     "Fehler beim Holen der Daten für 'DefaultUserName'", "guest", false},
    {"OldValueNotText", "", true, true, "Ungültiger Datentyp für 'DefaultPassword'", "alice",
     false},
    {"PasswordWriteFails", "RegSetValueExA(DefaultPassword)", false, true,
     "Fehler beim Setzen der Daten für 'DefaultPassword'", "alice", false},
    {"RunOnceMissing", "", false, false, "Fehler beim Setzen der Daten für 'VRN'", "alice", false},
    {"RestoreWriteFails", "RegSetValueExA(VRN)", false, true,
     "Fehler beim Setzen der Daten für 'VRN'", "alice", false},
};

// A failing case prints its name, not its bytes.
void PrintTo(const FailureCase& c, std::ostream* out) {
  *out << c.name;
}

class AutoLogonFailure : public AutoLogon, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(AutoLogonFailure, RaisesTheValuesErrorAndKeepsWhatWasWritten) {
  const FailureCase& c = GetParam();
  fake.setRegText(kWinlogonKey, "DefaultUserName", "guest");
  if (c.oldPasswordIsNumber)
    fake.registry[kWinlogonKey]["defaultpassword"] = FakeSystem::RegValue{kREG_DWORD, {1, 0, 0, 0}};
  if (!c.runOnceExists) fake.registry.erase(kRunOnceKey);
  if (*c.failingCall) fake.fail(c.failingCall);

  EXPECT_EQ(PrepareAndCatch(), c.error);

  EXPECT_EQ(fake.regText(kWinlogonKey, "DefaultUserName"), c.userNameAfter);
  EXPECT_EQ(!RestoreLine().empty(), c.restoreWritten);
  if (c.restoreWritten) {
    EXPECT_EQ(RestoreLine(), "/opt/veltrane/VRNUtil.exe 0 0 xxxx xxxx");
  }
  // Every key opened was closed, the error notwithstanding.
  int opened = 0;
  for (const auto& call : fake.callsStartingWith("RegOpenKeyExA"))
    if (fake.failing.count(call) == 0 && fake.registry.count(call.substr(14, call.find(',') - 14)))
      ++opened;
  EXPECT_EQ(fake.callsStartingWith("RegCloseKey").size(), static_cast<std::size_t>(opened));
}

INSTANTIATE_TEST_SUITE_P(Table, AutoLogonFailure, ::testing::ValuesIn(kFailureCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace veltrane::testing
