// The automatic logon on the real system layer, in a Wine prefix told to answer as Windows 98
// or as Windows NT 4.0 (per program, under HKCU\Software\Wine\AppDefaults): store_probe.exe
// loads a crafted settings file beside itself and runs ExecuteShutdown in dry-run mode, then
// VRNUtil.exe runs the restore line as Windows runs it at the next start.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "store/alarm.h"
#include "support/fake_system.h"
#include "system/win32/windows_api.h"
#include "windows_test_support.h"

namespace veltrane {
namespace {

using testing::ProcessResult;
using testing::RunProcess;
using testing::TemporaryFolder;
using Bytes = std::vector<std::uint8_t>;

constexpr const char* kWinlogon = "Software\\Microsoft\\Windows\\CurrentVersion\\Winlogon";
constexpr const char* kRunOnce = "Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce";
constexpr const char* kProbeDefaults = "Software\\Wine\\AppDefaults\\store_probe.exe";
constexpr std::int32_t kProgram = 3;

// The value's bytes, or none when it does not exist.
std::optional<Bytes> RawValue(const char* key, const char* name) {
  DWORD size = 0;
  if (::RegGetValueA(HKEY_LOCAL_MACHINE, key, name, RRF_RT_ANY, nullptr, nullptr, &size) !=
      ERROR_SUCCESS)
    return std::nullopt;
  Bytes data(size);
  if (::RegGetValueA(HKEY_LOCAL_MACHINE, key, name, RRF_RT_ANY, nullptr, data.data(), &size) !=
      ERROR_SUCCESS)
    return std::nullopt;
  data.resize(size);
  return data;
}

Bytes Sz(const std::string& text) {
  Bytes data(text.begin(), text.end());
  data.push_back(0);
  return data;
}

void SetText(HKEY root, const char* key, const char* name, const std::string& text) {
  HKEY opened = nullptr;
  ASSERT_EQ(::RegCreateKeyExA(root, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &opened, nullptr),
            ERROR_SUCCESS);
  const Bytes data = Sz(text);
  ASSERT_EQ(::RegSetValueExA(opened, name, 0, REG_SZ, data.data(), static_cast<DWORD>(data.size())),
            ERROR_SUCCESS);
  ::RegCloseKey(opened);
}

void EnsureKey(HKEY root, const char* key) {
  HKEY opened = nullptr;
  ASSERT_EQ(::RegCreateKeyExA(root, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &opened, nullptr),
            ERROR_SUCCESS);
  ::RegCloseKey(opened);
}

void DeleteValue(HKEY root, const char* key, const char* name) {
  HKEY opened = nullptr;
  if (::RegOpenKeyExA(root, key, 0, KEY_ALL_ACCESS, &opened) != ERROR_SUCCESS) return;
  ::RegDeleteValueA(opened, name);
  ::RegCloseKey(opened);
}

class AutoLogonUnderWine : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::RunningUnderWine())
      GTEST_SKIP() << "sets the Windows version through Wine's own registry settings";
    testing::CopyProgram("store_probe.exe", folder);
    testing::CopyProgram("VRNUtil.exe", folder);
    WriteCraftedSettings();
    // A 9x machine with an old user name and no old password; the fresh prefix has no such key.
    SetText(HKEY_LOCAL_MACHINE, kWinlogon, "DefaultUserName", "old user");
    DeleteValue(HKEY_LOCAL_MACHINE, kWinlogon, "DefaultPassword");
    EnsureKey(HKEY_LOCAL_MACHINE, kRunOnce);
    DeleteValue(HKEY_LOCAL_MACHINE, kRunOnce, "VRN");
    ::SetEnvironmentVariableA("VELTRANE_DRY_RUN", "1");
  }
  void TearDown() override {
    ::RegDeleteKeyA(HKEY_CURRENT_USER, kProbeDefaults);
    DeleteValue(HKEY_LOCAL_MACHINE, kRunOnce, "VRN");
    ::SetEnvironmentVariableA("VELTRANE_DRY_RUN", nullptr);
  }

  // Program 3 reboots with an automatic logon for alice; its password is stored scrambled.
  void WriteCraftedSettings() {
    testing::FakeSystem scratch;
    TAlarm alarm(scratch);
    ShutdownProgram program;
    program.UserName.assign("alice");
    program.Password.assign(TAlarm::ScramblePassword("alice", "s3cret pw"));
    program.Reboot = 1;
    program.AutoLogon = 1;
    alarm.PutProgram(kProgram, program);
    testing::WriteWholeFile(folder / kSettingsFileName, alarm.SettingsImage());
  }

  ProcessResult RunShutdownAs(const char* windowsVersion) {
    SetText(HKEY_CURRENT_USER, kProbeDefaults, "Version", windowsVersion);
    return RunProcess(testing::Quoted(folder / "store_probe.exe") + " shutdown " +
                      std::to_string(kProgram));
  }

  TemporaryFolder folder;
};

TEST_F(AutoLogonUnderWine, NinetyEightWritesTheLogonValuesAndVrnUtilPutsThemBack) {
  const ProcessResult run = RunShutdownAs("win98");
  ASSERT_EQ(run.exitCode, 0u) << run.output;
  std::printf("%s", run.output.c_str());

  EXPECT_NE(run.output.find("GetVersionExA(148) -> 1 platform 1 version 4.10"), std::string::npos)
      << run.output;
  EXPECT_EQ(run.output.find("OpenProcessToken"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("ExitWindowsEx(2, 0)\nveltrane: dry run: ExitWindowsEx(EWX_REBOOT, 0) "
                            "not sent\nTerminate\n"),
            std::string::npos)
      << run.output;
  EXPECT_EQ(RawValue(kWinlogon, "DefaultUserName"), Sz("alice"));
  EXPECT_EQ(RawValue(kWinlogon, "DefaultPassword"), Sz("s3cret pw"));
  const std::string line = folder.path() + "VRNUtil.exe 1 0 \"old user\" xxxx";
  ASSERT_EQ(RawValue(kRunOnce, "VRN"), Sz(line));
  std::printf("RunOnce VRN: %s\n", line.c_str());

  // Windows runs the line as a command at the next start.
  const ProcessResult restore = RunProcess(line);
  EXPECT_EQ(restore.exitCode, 0u) << restore.output;
  EXPECT_EQ(restore.output, "");
  EXPECT_EQ(RawValue(kWinlogon, "DefaultUserName"), Sz("old user"));
  EXPECT_EQ(RawValue(kWinlogon, "DefaultPassword"), std::nullopt);
}

TEST_F(AutoLogonUnderWine, NtTakesThePrivilegePathAndWritesNoLogonValue) {
  const ProcessResult run = RunShutdownAs("nt40");
  ASSERT_EQ(run.exitCode, 0u) << run.output;
  std::printf("%s", run.output.c_str());

  EXPECT_NE(run.output.find("GetVersionExA(148) -> 1 platform 2 version 4.0\n"
                            "OpenProcessToken(0x28) -> 1\n"
                            "LookupPrivilegeValueA(SeShutdownPrivilege) -> 1\n"
                            "AdjustTokenPrivileges(1, 0x2) -> 1\n"
                            "ExitWindowsEx(2, 0)\n"),
            std::string::npos)
      << run.output;
  EXPECT_EQ(run.output.find("RegOpenKeyExA"), std::string::npos) << run.output;
  EXPECT_EQ(RawValue(kWinlogon, "DefaultUserName"), Sz("old user"));
  EXPECT_EQ(RawValue(kWinlogon, "DefaultPassword"), std::nullopt);
  EXPECT_EQ(RawValue(kRunOnce, "VRN"), std::nullopt);
}

TEST_F(AutoLogonUnderWine, VrnUtilWithBadArgumentsChangesNothingAndSaysWhy) {
  const std::string utility = testing::Quoted(folder / "VRNUtil.exe");
  for (const std::string arguments : {"", " 1 1 guest", " 1 1 guest pw extra", " 2 0 a b"}) {
    SCOPED_TRACE(arguments);
    const ProcessResult run = RunProcess(utility + arguments);
    EXPECT_NE(run.exitCode, 0u);
    EXPECT_EQ(run.output.rfind("VRNUtil: ", 0), 0u) << run.output;
    EXPECT_EQ(run.output.find('\n'), run.output.size() - 1) << "one line: " << run.output;
    EXPECT_EQ(RawValue(kWinlogon, "DefaultUserName"), Sz("old user"));
  }
}

// A program folder whose long path would make the restore line longer than the 259 characters
// Windows runs at the next start: the line names the utility by its short path, and runs.
TEST_F(AutoLogonUnderWine, LongProgramFolderStillGivesARestoreLineWindowsRuns) {
  // 230 characters: the ANSI calls still reach every file in it (MAX_PATH), the line does not.
  const std::string deep =
      folder / (std::string(230 - folder.path().size() - 10, 'l') + " programs\\");
  ASSERT_EQ(deep.size(), 230u);
  ASSERT_TRUE(::CreateDirectoryA(deep.c_str(), nullptr));
  const auto copy = [&](const std::string& from, const std::string& name) {
    return ::CopyFileA(from.c_str(), (deep + name).c_str(), FALSE) != 0;
  };
  ASSERT_TRUE(copy(folder / "store_probe.exe", "store_probe.exe"));
  ASSERT_TRUE(copy(folder / "VRNUtil.exe", "VRNUtil.exe"));
  ASSERT_TRUE(copy(folder / kSettingsFileName, kSettingsFileName));
  SetText(HKEY_LOCAL_MACHINE, kWinlogon, "DefaultUserName", "Administrator");
  SetText(HKEY_LOCAL_MACHINE, kWinlogon, "DefaultPassword", "Sommer2024!");
  SetText(HKEY_CURRENT_USER, kProbeDefaults, "Version", "win98");

  const ProcessResult run = RunProcess(testing::Quoted(deep + "store_probe.exe") + " shutdown " +
                                       std::to_string(kProgram));
  EXPECT_EQ(run.exitCode, 0u) << run.output;
  const std::optional<Bytes> written = RawValue(kRunOnce, "VRN");
  ASSERT_TRUE(written.has_value()) << run.output;
  const std::string line(written->begin(), written->end() - 1);
  std::printf("RunOnce VRN (%zu characters): %s\n", line.size(), line.c_str());
  const std::string longLine =
      testing::Quoted(deep + "VRNUtil.exe") + " 1 1 Administrator Sommer2024!";
  EXPECT_GT(longLine.size(), 259u);
  EXPECT_NE(line, longLine);
  EXPECT_LE(line.size(), 259u);
  EXPECT_EQ(RawValue(kWinlogon, "DefaultUserName"), Sz("alice"));

  const ProcessResult restore = RunProcess(line);
  EXPECT_EQ(restore.exitCode, 0u) << restore.output;
  EXPECT_EQ(RawValue(kWinlogon, "DefaultUserName"), Sz("Administrator"));
  EXPECT_EQ(RawValue(kWinlogon, "DefaultPassword"), Sz("Sommer2024!"));

  for (const char* name : {"store_probe.exe", "VRNUtil.exe", kSettingsFileName})
    ::DeleteFileA((deep + name).c_str());
  ::RemoveDirectoryA(deep.c_str());
}

// An old logon value that is not text stops the automatic logon before anything is written:
// the registry stays as it was, the action is not asked for, and the notice names the value.
TEST_F(AutoLogonUnderWine, OldPasswordOfAnotherTypeLeavesTheRegistryAsItWas) {
  HKEY opened = nullptr;
  ASSERT_EQ(::RegOpenKeyExA(HKEY_LOCAL_MACHINE, kWinlogon, 0, KEY_ALL_ACCESS, &opened),
            ERROR_SUCCESS);
  const DWORD number = 1234;
  ASSERT_EQ(::RegSetValueExA(opened, "DefaultPassword", 0, REG_DWORD,
                             reinterpret_cast<const BYTE*>(&number), sizeof number),
            ERROR_SUCCESS);
  ::RegCloseKey(opened);
  const std::optional<Bytes> before = RawValue(kWinlogon, "DefaultPassword");

  const ProcessResult run = RunShutdownAs("win98");
  EXPECT_EQ(run.exitCode, 1u) << run.output;
  EXPECT_NE(run.output.find("refused: Ung"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("'DefaultPassword'"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("ExitWindowsEx"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("RegSetValueExA"), std::string::npos) << run.output;
  EXPECT_EQ(RawValue(kWinlogon, "DefaultUserName"), Sz("old user"));
  EXPECT_EQ(RawValue(kWinlogon, "DefaultPassword"), before);
  EXPECT_EQ(RawValue(kRunOnce, "VRN"), std::nullopt);
  DeleteValue(HKEY_LOCAL_MACHINE, kWinlogon, "DefaultPassword");
}

}  // namespace
}  // namespace veltrane
