// Every call the program makes of the system, failed once in a whole run: start-up, the first
// activation, the clock ticks, the countdown of a due program and its action, or the user's
// Exit where no action comes. Whatever fails, nothing crashes, the settings file holds either
// what was there or what the user last had, the documented message is shown where there is
// one, and the action is not requested where it must not be.

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/startup.h"
#include "engine/engine_test_support.h"
#include "engine/headless_run.h"

namespace veltrane::testing {
namespace {

using FileBytes = std::vector<std::uint8_t>;

const std::string kTemporaryPath = kSettingsPath + ".tmp";
constexpr std::uint32_t kReboot = kEWX_REBOOT;

enum class Family { NT, NineX };
enum class Landed { Old, New };

// The settings file the run starts from: program 3, due now (Tuesday 12:00) with a delay of
// two seconds, reboots and asks for the automatic logon.
FileBytes OldFile() {
  FakeSystem scratch;
  TAlarm alarm(scratch);
  ShutdownProgram program = DueAt(2, 12, 0, 2);
  program.Reboot = 1;
  program.AutoLogon = 1;
  program.UserName.assign("alice");
  program.Password.assign(TAlarm::ScramblePassword("alice", "s3cret"));
  alarm.PutProgram(3, program);
  const auto image = alarm.SettingsImage();
  return FileBytes(image.begin(), image.end());
}

// What the user has after the run's edit: start minimized switched on.
FileBytes NewFile() {
  FileBytes file = OldFile();
  file[1270] = 1;
  return file;
}

struct Outcome {
  FileBytes file;
  bool fileExists = false;
  bool temporaryLeft = false;
  std::vector<std::uint32_t> exits;
  int terminated = 0;
  std::string message;  // the text of the error box or of the notice told, "" when none
  std::vector<std::string> calls;
};

// One run as app/ wires it, without a window: start-up, the instance marker, the first
// activation, the user's edit, up to ten ticks, and Exit if the run is still there.
Outcome RunProgram(Family family, const std::vector<std::string>& failOnce) {
  FakeSystem fake;
  fake.files[kSettingsPath].data = OldFile();
  if (family == Family::NineX) {
    fake.platformId = kWin32Windows;
    fake.setRegText(kWinlogonKey, "DefaultUserName", "guest");
    fake.setRegText(kWinlogonKey, "DefaultPassword", "old pw");
    fake.registry[kRunOnceKey];
  }
  // A machine-plan folder without a plan: the user's programs are all theirs.
  fake.machinePlanDirectories = {"/etc/xdg/veltrane/"};
  for (const std::string& call : failOnce) fake.failOnce(call);

  TAlarm alarm(fake);
  ModuleState state;
  Outcome outcome;
  const StartupResult startup = ModuleStartup(fake, alarm, state, {});
  if (!startup.instanceMarkerRefusal.empty()) {
    // The run ends here, before any window, as app/ ends it.
    outcome.message = startup.instanceMarkerRefusal;
    outcome.fileExists = fake.files.count(kSettingsPath) != 0;
    if (outcome.fileExists) outcome.file = fake.files[kSettingsPath].data;
    outcome.calls = fake.calls;
    return outcome;
  }
  HeadlessWindow window(alarm, state);
  RecordingEnd end;
  ClockTick clock(alarm, fake, window, state, end);
  window.UpdateAll();
  window.startMinimized = true;

  try {
    RunHeadless(clock, window, {1000}, 10, [&](std::uint32_t ms) { fake.advance(ms); });
  } catch (const std::exception& error) {
    outcome.message = error.what();
  }
  if (window.refusals != 0) outcome.message = window.refusal;
  if (end.terminated == 0) {
    window.InputAll();
    window.StopTimer();
    alarm.SaveSettings();
  }

  const auto file = fake.files.find(kSettingsPath);
  outcome.fileExists = file != fake.files.end();
  if (outcome.fileExists) outcome.file = file->second.data;
  outcome.temporaryLeft = fake.files.count(kTemporaryPath) != 0;
  outcome.exits = fake.exitRequests;
  outcome.terminated = end.terminated;
  outcome.calls = fake.calls;
  return outcome;
}

struct Fault {
  const char* name;
  Family family;
  std::vector<std::string> failOnce;
  Landed landed;
  std::vector<std::uint32_t> exits;
  int terminated;
  std::string message;
};

const std::string kSettingsRead = "CreateFileA(" + kSettingsPath + ",read)";
const std::string kSettingsWrite = "CreateFileA(" + kSettingsPath + ",write)";
const std::string kTemporaryCreate = "CreateFileA(" + kTemporaryPath + ",create)";

const Fault kFaults[] = {
    // Start-up.
    {"settings folder unknown at the load: nothing loaded, nothing overwritten",
     Family::NT,
     {"SettingsDirectory"},
     Landed::Old,
     {},
     0,
     ""},
    {"settings file does not open: nothing loaded, nothing overwritten",
     Family::NT,
     {kSettingsRead},
     Landed::Old,
     {},
     0,
     ""},
    {"first read fails: nothing loaded, nothing overwritten",
     Family::NT,
     {"ReadFile(1010)"},
     Landed::Old,
     {},
     0,
     ""},
    {"a middle read fails: nothing loaded, nothing overwritten",
     Family::NT,
     {"ReadFile(256)"},
     Landed::Old,
     {},
     0,
     ""},
    {"last read fails: reads as a shorter file",
     Family::NT,
     {"ReadFile(8)"},
     Landed::New,
     {kReboot},
     1,
     ""},
    {"closing the loaded file fails", Family::NT, {"CloseHandle"}, Landed::New, {kReboot}, 1, ""},
    {"machine plan folders unknown: the user's plan runs",
     Family::NT,
     {"MachinePlanDirectories"},
     Landed::New,
     {kReboot},
     1,
     ""},
    {"machine plan does not open: the user's plan runs",
     Family::NT,
     {"OpenMachinePlan"},
     Landed::New,
     {kReboot},
     1,
     ""},
    {"no instance marker: the start says why and ends, its plan untouched",
     Family::NT,
     {"TakeInstanceMarker"},
     Landed::Old,
     {},
     0,
     kNoInstanceMarker},
    // The tick's save; the execution saves once more.
    {"old file not held for the save", Family::NT, {kSettingsWrite}, Landed::New, {kReboot}, 1, ""},
    {"temporary file not created", Family::NT, {kTemporaryCreate}, Landed::New, {kReboot}, 1, ""},
    {"programs not written", Family::NT, {"WriteFile(1010)"}, Landed::New, {kReboot}, 1, ""},
    {"last piece not written", Family::NT, {"WriteFile(8)"}, Landed::New, {kReboot}, 1, ""},
    {"flush fails",
     Family::NT,
     {"FlushFileBuffers(" + kTemporaryPath + ")"},
     Landed::New,
     {kReboot},
     1,
     ""},
    {"replacement fails",
     Family::NT,
     {"ReplaceFileA(" + kSettingsPath + ")"},
     Landed::New,
     {kReboot},
     1,
     ""},
    {"replacement and the temporary file's deletion fail",
     Family::NT,
     {"ReplaceFileA(" + kSettingsPath + ")", "DeleteFileA(" + kTemporaryPath + ")"},
     Landed::New,
     {kReboot},
     1,
     ""},
    // The memory of what began in this minute, at the countdown's start: whatever fails, the
    // due program still runs.
    {"memory of the last run does not open",
     Family::NT,
     {"CreateFileA(" + kLastRunPath + ",read)"},
     Landed::New,
     {kReboot},
     1,
     ""},
    {"settings folder not made for the memory",
     Family::NT,
     {"CreateDirectoryA"},
     Landed::New,
     {kReboot},
     1,
     ""},
    {"memory's temporary file not created, twice",
     Family::NT,
     {"CreateFileA(" + kLastRunPath + ".tmp,create)", "DeleteFileA(" + kLastRunPath + ".tmp)"},
     Landed::New,
     {kReboot},
     1,
     ""},
    {"memory not written", Family::NT, {"WriteFile(12)"}, Landed::New, {kReboot}, 1, ""},
    {"memory not flushed",
     Family::NT,
     {"FlushFileBuffers(" + kLastRunPath + ".tmp)"},
     Landed::New,
     {kReboot},
     1,
     ""},
    {"memory not put in place, nor its temporary file deleted",
     Family::NT,
     {"ReplaceFileA(" + kLastRunPath + ")", "DeleteFileA(" + kLastRunPath + ".tmp)"},
     Landed::New,
     {kReboot},
     1,
     ""},
    // The action on the NT family.
    {"version query fails: the 9x way, no logon values on NT",
     Family::NT,
     {"GetVersionExA"},
     Landed::New,
     {kReboot},
     1,
     ""},
    {"process token does not open: asked without the privilege",
     Family::NT,
     {"OpenProcessToken"},
     Landed::New,
     {kReboot},
     1,
     ""},
    {"privilege lookup fails: the adjustment decides",
     Family::NT,
     {"LookupPrivilegeValueA"},
     Landed::New,
     {kReboot},
     1,
     ""},
    // A refusal no longer ends the run: it is told, and the plan goes on (Exit ends it here).
    {"privilege refused: no action, the run goes on",
     Family::NT,
     {"AdjustTokenPrivileges"},
     Landed::New,
     {},
     0,
     "The system refused to restart the computer: Access is denied."},
    {"action refused: the run goes on, not asked again in that minute",
     Family::NT,
     {"ExitWindowsEx"},
     Landed::New,
     {kReboot},
     0,
     "The system refused to restart the computer: Access is denied."},
    // The automatic logon on the 9x family.
    {"9x: logon key does not open: restore entry only",
     Family::NineX,
     {"RegOpenKeyExA(" + kWinlogonKey + ",0xF003F)"},
     Landed::New,
     {kReboot},
     1,
     ""},
    {"9x: old user name not found: counted as missing",
     Family::NineX,
     {"RegQueryValueExA(DefaultUsername)"},
     Landed::New,
     {kReboot},
     1,
     ""},
    {"9x: old user name unreadable",
     Family::NineX,
     {"RegQueryValueExA(DefaultUserName,data)"},
     Landed::New,
     {},
     0,
     "Fehler beim Holen der Daten für 'DefaultUserName'"},
    {"9x: user name not written",
     Family::NineX,
     {"RegSetValueExA(DefaultUserName)"},
     Landed::New,
     {},
     0,
     "Fehler beim Setzen der Daten für 'DefaultUserName'"},
    {"9x: old password unreadable",
     Family::NineX,
     {"RegQueryValueExA(DefaultPassword,data)"},
     Landed::New,
     {},
     0,
     "Fehler beim Holen der Daten für 'DefaultPassword'"},
    {"9x: password not written",
     Family::NineX,
     {"RegSetValueExA(DefaultPassword)"},
     Landed::New,
     {},
     0,
     "Fehler beim Setzen der Daten für 'DefaultPassword'"},
    {"9x: restore key does not open",
     Family::NineX,
     {"RegOpenKeyExA(" + kRunOnceKey + ",0xF003F)"},
     Landed::New,
     {},
     0,
     "Fehler beim Setzen der Daten für 'VRN'"},
    {"9x: restore entry not written",
     Family::NineX,
     {"RegSetValueExA(VRN)"},
     Landed::New,
     {},
     0,
     "Fehler beim Setzen der Daten für 'VRN'"},
    {"9x: executable path unknown: the restore entry names the utility alone",
     Family::NineX,
     {"GetModuleFileNameA"},
     Landed::New,
     {kReboot},
     1,
     ""},
    {"9x: closing a key fails", Family::NineX, {"RegCloseKey"}, Landed::New, {kReboot}, 1, ""},
};

// Calls that report no failure on Windows, so that there is nothing to fail.
const std::set<std::string> kCallsThatCannotFail = {"GetTickCount", "GetLocalTime",
                                                    "GetCurrentProcess"};

std::string CallName(const std::string& call) {
  return call.substr(0, call.find('('));
}

TEST(FaultTable, EachFailedCallEndsAsTheRulesSay) {
  for (const Fault& fault : kFaults) {
    SCOPED_TRACE(fault.name);
    const Outcome outcome = RunProgram(fault.family, fault.failOnce);

    ASSERT_TRUE(outcome.fileExists);
    EXPECT_EQ(outcome.file, fault.landed == Landed::New ? NewFile() : OldFile());
    EXPECT_FALSE(outcome.temporaryLeft);
    EXPECT_EQ(outcome.exits, fault.exits);
    EXPECT_EQ(outcome.terminated, fault.terminated);
    EXPECT_EQ(outcome.message, fault.message);
    // The failure was met: the run did make the call.
    for (const std::string& call : fault.failOnce) {
      bool made = false;
      for (const std::string& c : outcome.calls) made = made || c == call || CallName(c) == call;
      EXPECT_TRUE(made) << call;
    }
  }
}

TEST(FaultTable, CoversEveryCallOfACleanRun) {
  std::set<std::string> failed;
  for (const Fault& fault : kFaults)
    for (const std::string& call : fault.failOnce) failed.insert(CallName(call));

  for (const Family family : {Family::NT, Family::NineX}) {
    const Outcome clean = RunProgram(family, {});
    EXPECT_EQ(clean.file, NewFile());
    EXPECT_EQ(clean.exits, std::vector<std::uint32_t>{kReboot});
    for (const std::string& call : clean.calls) {
      const std::string name = CallName(call);
      EXPECT_TRUE(failed.count(name) != 0 || kCallsThatCannotFail.count(name) != 0)
          << "no row fails " << call;
    }
  }
}

}  // namespace
}  // namespace veltrane::testing
