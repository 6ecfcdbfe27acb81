#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "engine_test_support.h"

namespace veltrane::testing {
namespace {

constexpr std::uint32_t kNt = kVER_PLATFORM_WIN32_NT;

enum class Action { None, LogOff, ShutDown, Reboot, PowerOff };

// forced and autoLogon are the bytes of the record: any non-zero one counts, not only 1.
ShutdownProgram ProgramFor(Action action, std::uint8_t forced, std::uint8_t autoLogon) {
  ShutdownProgram program;
  program.LogOff = action == Action::LogOff;
  program.ShutDown = action == Action::ShutDown;
  program.Reboot = action == Action::Reboot;
  program.PowerOff = action == Action::PowerOff;
  program.Forced = forced;
  program.AutoLogon = autoLogon;
  program.UserName.assign("alice");
  program.Password.assign(TAlarm::ScramblePassword("alice", "pw"));
  return program;
}

class ExecuteShutdown : public ::testing::Test {
 protected:
  ExecuteShutdown() {
    fake.registry[kWinlogonKey];
    fake.registry[kRunOnceKey];
  }

  ShutdownOutcome Run(const ShutdownProgram& program) {
    alarm.PutProgram(3, program);
    alarm.SelectProgram(3);
    return alarm.ExecuteShutdown(end);
  }

  bool LogonWritten() const { return !fake.regText(kRunOnceKey, "VRN").empty(); }

  FakeSystem fake;
  TAlarm alarm{fake};
  RecordingEnd end;
};

struct FlagCase {
  Action action;
  std::uint8_t forced;
  std::uint32_t flags;
};

const FlagCase kFlagCases[] = {
    {Action::ShutDown, 0, 1}, {Action::ShutDown, 1, 5}, {Action::Reboot, 0, 2},
    {Action::Reboot, 1, 6},   {Action::PowerOff, 0, 8}, {Action::PowerOff, 1, 12},
    {Action::LogOff, 0, 0},   {Action::LogOff, 1, 4},   {Action::None, 0, 0},
    {Action::None, 1, 4},     {Action::Reboot, 2, 6},   {Action::LogOff, 2, 4},
};

// On the NT family with a working token every action gets the privilege first, and the logon
// step never runs, whatever AutoLogon holds.
TEST_F(ExecuteShutdown, NtFamilyEnablesThePrivilegeForEveryAction) {
  for (const FlagCase& c : kFlagCases) {
    SCOPED_TRACE(::testing::Message() << "flags " << c.flags << ", Forced byte " << int{c.forced});
    fake.calls.clear();
    fake.exitRequests.clear();
    fake.adjustedPrivileges.clear();
    end.terminated = 0;

    Run(ProgramFor(c.action, c.forced, true));

    const std::string exit = "ExitWindowsEx(" + std::to_string(c.flags) + ",0)";
    const std::vector<std::string> expected = {"GetVersionExA(148)",
                                               "GetCurrentProcess",
                                               "OpenProcessToken(0x28)",
                                               "LookupPrivilegeValueA(,SeShutdownPrivilege)",
                                               "AdjustTokenPrivileges(keep,0,0)",
                                               exit};
    const int first = IndexOfCall(fake, "GetVersionExA(148)");
    ASSERT_GE(first, 0);
    EXPECT_EQ(std::vector<std::string>(fake.calls.begin() + first, fake.calls.end()), expected);
    EXPECT_LT(IndexOfCall(fake, "ReplaceFileA(" + kSettingsPath + ")"), first) << "saved first";
    ASSERT_EQ(fake.adjustedPrivileges.size(), 1u);
    EXPECT_EQ(fake.adjustedPrivileges[0].PrivilegeCount, 1u);
    EXPECT_EQ(fake.adjustedPrivileges[0].PrivilegeLuid, fake.shutdownLuid);
    EXPECT_EQ(fake.adjustedPrivileges[0].Attributes, kSE_PRIVILEGE_ENABLED);
    EXPECT_FALSE(LogonWritten());
    EXPECT_EQ(end.terminated, 1);
  }
}

// A damaged record with several action bytes does the one action the window shows of it, and
// keeps its bytes.
TEST_F(ExecuteShutdown, SeveralActionBytesAskForTheShownActionOnly) {
  ShutdownProgram program = ProgramFor(Action::Reboot, false, false);
  program.ShutDown = 2;
  program.PowerOff = 1;
  Run(program);
  EXPECT_EQ(fake.exitRequests, std::vector<std::uint32_t>{kEWX_SHUTDOWN});
  ShutdownProgram stored;
  alarm.GetProgram(3, stored);
  EXPECT_EQ(stored, program);
}

struct NineXCase {
  const char* name;
  Action action;
  std::uint8_t autoLogon;
  bool logonStep;
  std::uint32_t flags;
};

const NineXCase kNineXCases[] = {
    {"RebootWithAutoLogon", Action::Reboot, 1, true, 2},
    {"AutoLogonByteTwoCounts", Action::Reboot, 2, true, 2},
    {"LogOffWithAutoLogonSkipsTheLogonStep", Action::LogOff, 1, false, 0},
    {"NoActionWithAutoLogonRunsTheLogonStep", Action::None, 1, true, 0},
    {"ShutDownWithoutAutoLogon", Action::ShutDown, 0, false, 1},
};

// A failing case prints its name, not its bytes.
void PrintTo(const NineXCase& c, std::ostream* out) {
  *out << c.name;
}

class ExecuteShutdown9x : public ExecuteShutdown,
                          public ::testing::WithParamInterface<NineXCase> {};

TEST_P(ExecuteShutdown9x, SavesPreparesTheLogonWhereAskedAndExits) {
  const NineXCase& c = GetParam();
  fake.platformId = kWin32Windows;

  Run(ProgramFor(c.action, false, c.autoLogon));

  EXPECT_TRUE(SettingsSaved(fake));
  EXPECT_TRUE(fake.callsStartingWith("OpenProcessToken").empty());
  EXPECT_EQ(LogonWritten(), c.logonStep);
  EXPECT_EQ(fake.exitRequests, std::vector<std::uint32_t>{c.flags});
  const int exit = IndexOfCall(fake, "ExitWindowsEx(" + std::to_string(c.flags) + ",0)");
  EXPECT_LT(IndexOfCall(fake, "ReplaceFileA(" + kSettingsPath + ")"), exit);
  if (c.logonStep) {
    EXPECT_EQ(fake.regText(kWinlogonKey, "DefaultPassword"), "pw");
    EXPECT_LT(IndexOfCall(fake, "RegSetValueExA(VRN)"), exit);
  }
  EXPECT_EQ(end.terminated, 1);
}

INSTANTIATE_TEST_SUITE_P(Table, ExecuteShutdown9x, ::testing::ValuesIn(kNineXCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct FailureCase {
  const char* name;
  std::uint32_t platformId;
  const char* failingCall;  // "" for none
  bool removeRunOnce;       // makes the logon step raise
  bool logonStep;           // the 9x way was taken: PrepareAutoLogon ran
  bool logonWritten;        // the restore entry was written
  bool exitRequested;
  bool refused;  // the run goes on and the user is told; otherwise it ends
};

// All a reboot with AutoLogon set. On the NT family the logon step writes nothing. A refused
// request no longer ends the run: the plan must go on for the next program.
const FailureCase kFailureCases[] = {
    {"VersionQueryFailsGoesThe9xWay", kNt, "GetVersionExA", false, true, true, true, false},
    {"TokenFailsGoesThe9xWay", kNt, "OpenProcessToken", false, true, false, true, false},
    {"LuidLookupFailureIsNotActedOn", kNt, "LookupPrivilegeValueA", false, false, false, true,
     false},
    {"PrivilegeRefusedIsToldAndTheRunGoesOn", kNt, "AdjustTokenPrivileges", false, false, false,
     false, true},
    {"ExitRefusedIsToldAndTheRunGoesOn", kNt, "ExitWindowsEx", false, false, false, true, true},
    {"SettingsUnwritableActionGoesAhead", kNt, "CreateFileA", false, false, false, true, false},
    // A logon that cannot be prepared writes nothing, asks for nothing and is told.
    {"LogonNotPreparedIsToldAndTheRunGoesOn", kWin32Windows, "", true, true, false, false, true},
    // The logon values stay with their restore line: the next start puts them back.
    {"ExitRefusedOn9xKeepsTheLogonValues", kWin32Windows, "ExitWindowsEx", false, true, true, true,
     true},
};

// A failing case prints its name, not its bytes.
void PrintTo(const FailureCase& c, std::ostream* out) {
  *out << c.name;
}

class ExecuteShutdownFailure : public ExecuteShutdown,
                               public ::testing::WithParamInterface<FailureCase> {};

TEST_P(ExecuteShutdownFailure, FollowsTheFailureToItsDescribedEnd) {
  const FailureCase& c = GetParam();
  fake.platformId = c.platformId;
  if (*c.failingCall) fake.fail(c.failingCall);
  if (c.removeRunOnce) fake.registry.erase(kRunOnceKey);

  const ShutdownOutcome outcome = Run(ProgramFor(Action::Reboot, false, true));

  // PrepareAutoLogon asks for the version once more; on the NT family it then writes nothing.
  EXPECT_EQ(fake.callsStartingWith("GetVersionExA").size(), c.logonStep ? 2u : 1u);
  EXPECT_EQ(LogonWritten(), c.logonWritten);
  if (c.logonWritten) {
    EXPECT_EQ(fake.regText(kWinlogonKey, "DefaultPassword"), "pw");
  }
  if (c.logonStep) {
    EXPECT_TRUE(fake.callsStartingWith("AdjustTokenPrivileges").empty());
  }
  EXPECT_EQ(fake.exitRequests.size(), c.exitRequested ? 1u : 0u);
  if (c.exitRequested) {
    EXPECT_EQ(fake.exitRequests[0], kEWX_REBOOT);
  }
  EXPECT_EQ(outcome.refused, c.refused);
  const char* message = !c.refused ? ""
                        : c.removeRunOnce
                            ? "Fehler beim Setzen der Daten für 'VRN'"
                            : "The system refused to restart the computer: Access is denied.";
  EXPECT_EQ(outcome.message, message);
  EXPECT_EQ(end.terminated, c.refused ? 0 : 1);
  EXPECT_EQ(SettingsSaved(fake), std::string(c.failingCall) != "CreateFileA");
}

INSTANTIATE_TEST_SUITE_P(Table, ExecuteShutdownFailure, ::testing::ValuesIn(kFailureCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The refusal names the action the system was asked for and gives the system's own reason for
// the code the failed call left, read right after that call.
TEST_F(ExecuteShutdown, RefusalNamesTheActionAndTheSystemsReason) {
  struct Case {
    Action action;
    const char* words;
  };
  const Case cases[] = {{Action::PowerOff, "turn the power off"},
                        {Action::ShutDown, "shut the computer down"},
                        {Action::Reboot, "restart the computer"},
                        {Action::LogOff, "end the session"},
                        {Action::None, "end the session"}};
  fake.fail("ExitWindowsEx");
  fake.failureCode = 1234;
  fake.errorTexts[1234] = "another program blocks it (Backup: Backing up)";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words);
    fake.calls.clear();
    const ShutdownOutcome outcome = Run(ProgramFor(c.action, true, false));
    EXPECT_TRUE(outcome.refused);
    EXPECT_EQ(outcome.message, std::string("The system refused to ") + c.words +
                                   ": another program blocks it (Backup: Backing up).");
    const std::vector<std::string> tail(fake.calls.end() - 3, fake.calls.end());
    EXPECT_EQ(tail[1], "GetLastError");
    EXPECT_EQ(tail[2], "FormatMessageA(1234)");
  }
  fake.errorTexts.clear();
  EXPECT_EQ(Run(ProgramFor(Action::Reboot, false, false)).message,
            "The system refused to restart the computer: no reason given.");
  EXPECT_EQ(end.terminated, 0);
}

}  // namespace
}  // namespace veltrane::testing
