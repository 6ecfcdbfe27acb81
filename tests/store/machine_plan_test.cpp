/*
 * Checks how a plan set by the administrator for the whole machine is laid over the user's own
 * settings. Each test places settings images as files in the fake system, loads the user's file
 * and then the machine plan, and looks at which programs the plan has taken over, what is due and
 * what is saved back. Ownership goes by whole programs: one that the plan really schedules
 * replaces the user's, while the user's bytes are kept aside for saving. Further tests cover
 * damaged, short, refused and unreadable plans, and the notices they leave.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "store/alarm.h"
#include "store/settings_image_pattern.h"
#include "support/fake_system.h"
#include "support/programs.h"

namespace veltrane {
namespace {

using testing::DueAt;
using testing::FakeSystem;
using testing::PatternImage;

using Bytes = std::vector<std::uint8_t>;

const std::string kUserPath = "/home/tester/.config/veltrane/VRN20.VRN";
const std::string kFirstDir = "/etc/xdg/veltrane/";
const std::string kSecondDir = "/usr/local/etc/xdg/veltrane/";
const std::string kMachinePath = kFirstDir + "VRN20.VRN";
const std::string kSecondPath = kSecondDir + "VRN20.VRN";

// Days are counted from Sunday as 0, so this is also the index of Tuesday's byte in Days.
constexpr int kTuesday = 2;  // the fake clock's day: Tuesday 2026-12-15 12:00:00

Bytes Record(const ShutdownProgram& program) {
  Bytes bytes(kShutdownProgramSize);
  std::memcpy(bytes.data(), &program, bytes.size());
  return bytes;
}

// A settings image, all zero but for the programs given.
Bytes PlanWith(std::initializer_list<std::pair<int, ShutdownProgram>> programs) {
  // Program n starts at kShutdownProgramSize * (n - 1): with records of 101 bytes, program 1 is at
  // 0 and program 5 at 404. Numbers therefore begin at 1, and the options behind the programs stay
  // zero.
  Bytes image(kSettingsFileSize, 0);
  for (const auto& [n, program] : programs)
    std::memcpy(image.data() + kShutdownProgramSize * static_cast<std::size_t>(n - 1), &program,
                kShutdownProgramSize);
  return image;
}

// Cuts out program n by the same offsets that PlanWith uses, so for n = 2 it takes bytes 101 to
// 201. The image must reach that far, which is why the saved file's size is asserted before this
// is called.
Bytes ProgramBytesOf(const Bytes& image, int n) {
  const auto start = image.begin() + static_cast<std::ptrdiff_t>(kShutdownProgramSize * (n - 1));
  return Bytes(start, start + static_cast<std::ptrdiff_t>(kShutdownProgramSize));
}

ShutdownProgram Get(const TAlarm& alarm, int n) {
  ShutdownProgram program;
  alarm.GetProgram(n, program);
  return program;
}

// The administrator's power-off at 12:00 on Tuesdays, with a delay and a name the user's own
// program 1 does not have.
ShutdownProgram MachineProgram() {
  // Due exactly at the fake clock's starting time, so a test can call FindDueProgram without
  // moving the clock first.
  ShutdownProgram program = DueAt(kTuesday, 12, 0, 30);
  program.PowerOff = 1;
  program.Forced = 1;
  program.UserName.assign("lab");
  return program;
}

// The user's own program 1: a reboot at 18:45 on Mondays, the tail bytes after the name set.
ShutdownProgram UsersOwnProgram() {
  ShutdownProgram program = DueAt(1, 18, 45, 5);
  program.Reboot = 1;
  program.UserName.assign("me");
  // Index 20 lies well past the two characters of the name. Saving that rebuilt the string from
  // its value would lose this byte, and the comparison of saved bytes would fail.
  program.UserName.Chars[20] = 0x5A;
  return program;
}

class MachinePlanTest : public ::testing::Test {
 protected:
  // The order matters: the plan in the first directory is preferred to the one in the second.
  MachinePlanTest() { system.machinePlanDirectories = {kFirstDir, kSecondDir}; }

  // Loads as start-up does: the user's file, then the machine plan.
  void Start() {
    // Files, refusals and failures have to be set up before this call, because both plans are read
    // here.
    alarm.LoadSettings();
    alarm.LoadMachinePlan();
  }

  FakeSystem system;
  // Built from the system, so it has to be declared after it.
  TAlarm alarm{system};
};

// Two different readings of a byte meet here: a day counts only when its byte is exactly 1, while
// Timer mode counts for both 1 and 2. Either one is enough, but only together with an hour from 0
// to 23 and a minute from 0 to 59.
TEST(MachinePlanOwnershipTest, PlannedMeansATimeOfDayAndADayOrTimerMode) {
  struct Case {
    const char* name;
    void (*change)(ShutdownProgram&);
    bool planned;
  };
  const Case cases[] = {
      {"all zero", [](ShutdownProgram&) {}, false},
      {"Timer mode on at 00:00", [](ShutdownProgram& p) { p.Active = 1; }, true},
      {"Timer mode byte 2", [](ShutdownProgram& p) { p.Active = 2; }, true},
      {"one day lit, Timer mode off", [](ShutdownProgram& p) { p.Days[3] = 1; }, true},
      {"day byte 2 only", [](ShutdownProgram& p) { p.Days[3] = 2; }, false},
      {"day lit, hour 24", [](ShutdownProgram& p) { p.Days[0] = 1, p.Hour.set(24); }, false},
      {"active, minute 60", [](ShutdownProgram& p) { p.Active = 1, p.Minute.set(60); }, false},
      {"active, hour -1", [](ShutdownProgram& p) { p.Active = 1, p.Hour.set(-1); }, false},
      {"active, 23:59", [](ShutdownProgram& p) { p.Active = 1, p.Hour.set(23), p.Minute.set(59); },
       true},
      {"an action and Forced but nothing planned",
       [](ShutdownProgram& p) { p.PowerOff = 1, p.Forced = 1, p.DelaySeconds.set(60); }, false},
      {"a user name only", [](ShutdownProgram& p) { p.UserName.assign("x"); }, false},
  };
  for (const Case& c : cases) {
    // A fresh record per case: its zero hour and minute are already a valid time, 00:00, so the
    // rows that leave them alone turn on the days and Timer mode only.
    ShutdownProgram program;
    c.change(program);
    EXPECT_EQ(IsPlannedProgram(program), c.planned) << c.name;
  }
}

TEST_F(MachinePlanTest, PlannedProgramsAreTheAdministratorsAndTheRestStayTheUsers) {
  ShutdownProgram leftover;  // planned by nobody: Forced and a delay only
  leftover.Forced = 1;
  leftover.DelaySeconds.set(90);
  // Program 5 is in both files. The plan's version has bytes set but neither a day nor Timer mode,
  // so the user's Thursday 07:30 has to remain.
  const ShutdownProgram own5 = DueAt(4, 7, 30);
  system.files[kUserPath].data = PlanWith({{1, UsersOwnProgram()}, {5, own5}});
  system.files[kMachinePath].data = PlanWith({{1, MachineProgram()}, {5, leftover}});
  Start();

  EXPECT_TRUE(alarm.IsMachineProgram(1));
  // The whole record comes from the plan, name and delay included; nothing of the user's program 1
  // is mixed in.
  EXPECT_EQ(Get(alarm, 1), MachineProgram());
  for (int n = 2; n <= kProgramCount; ++n) EXPECT_FALSE(alarm.IsMachineProgram(n)) << n;
  EXPECT_EQ(Get(alarm, 5), own5);
  EXPECT_EQ(alarm.SettingsNotice(), "");
}

TEST_F(MachinePlanTest, AUsersEditReachesOnlyTheirOwnProgramsAndTheirBytesAreSavedUntouched) {
  const Bytes userFile = PlanWith({{1, UsersOwnProgram()}, {5, DueAt(4, 7, 30)}});
  const Bytes machineFile = PlanWith({{1, MachineProgram()}});
  system.files[kUserPath].data = userFile;
  system.files[kMachinePath].data = machineFile;
  Start();

  // Program 1 belongs to the administrator, so this edit is dropped. It must not show in the next
  // reads, nor end up in the user's file as a hidden change.
  alarm.PutProgram(1, DueAt(kTuesday, 12, 1));
  const ShutdownProgram edited5 = DueAt(6, 23, 0);
  alarm.PutProgram(5, edited5);
  EXPECT_EQ(Get(alarm, 1), MachineProgram());
  EXPECT_EQ(Get(alarm, 5), edited5);

  alarm.SaveSettings();
  const Bytes saved = system.files[kUserPath].data;
  ASSERT_EQ(saved.size(), kSettingsFileSize);
  // The user's record from before the plan was laid over it, neither the administrator's version
  // nor the edit tried above. Once the plan is withdrawn, the user's file still holds their own
  // program.
  EXPECT_EQ(ProgramBytesOf(saved, 1), Record(UsersOwnProgram()));
  EXPECT_EQ(ProgramBytesOf(saved, 5), Record(edited5));
  // The administrator's file is only ever opened for reading through its own call.
  EXPECT_EQ(system.files[kMachinePath].data, machineFile);
  for (const std::string& call : system.calls) {
    // Calls that do not name the administrator's folder are of no interest here; the rest must be
    // the plan's own open call or the closing of its handle.
    if (call.find(kFirstDir) == std::string::npos) continue;
    // Searching backwards from position 0 can only match at the start, so this asks whether the
    // call begins with that name.
    EXPECT_TRUE(call.rfind("OpenMachinePlan(", 0) == 0 || call.rfind("CloseHandle(", 0) == 0)
        << call;
  }
}

TEST_F(MachinePlanTest, TheAdministratorsProgramIsDueAndRunsAsItsOwnRecord) {
  system.files[kUserPath].data = PlanWith({{1, UsersOwnProgram()}, {5, DueAt(4, 7, 30)}});
  system.files[kMachinePath].data = PlanWith({{1, MachineProgram()}});
  Start();

  // Half a minute into 12:00: a program is due during its whole minute, not only at second 0.
  system.setLocalTime(2026, 12, 15, 12, 0, 30);
  ASSERT_TRUE(alarm.FindDueProgram());
  EXPECT_EQ(alarm.CurrentProgramNumber(), 1);
  EXPECT_EQ(alarm.CurrentProgram(), MachineProgram());

  // The user's own bytes for program 1 (Monday 18:45) no longer fire.
  system.setLocalTime(2026, 12, 14, 18, 45, 0);
  // The record the user's file holds for program 1 would match this Monday minute, so a true
  // result would mean that the hidden bytes were still consulted.
  EXPECT_FALSE(alarm.FindDueProgram());

  // Choosing the program by number must give the same record as finding it due.
  alarm.SelectProgram(1);
  EXPECT_EQ(alarm.CurrentProgram(), MachineProgram());
}

TEST_F(MachinePlanTest, DamagedRecordsOfTheMachinePlanReadAsTheyDoInAUsersFile) {
  // Program 2: active but at hour 99, a day byte of 2: planned by nobody, stays the user's.
  ShutdownProgram broken = DueAt(kTuesday, 99, 0);
  // Replaces the valid Tuesday byte that DueAt set. The record is still active, so it is the
  // impossible hour that keeps it from being planned.
  broken.Days[kTuesday] = 2;
  // Program 3: a day byte of 2 for today and a real one for Wednesday, Active 7, two actions.
  ShutdownProgram odd = DueAt(3, 12, 0);
  odd.Days[kTuesday] = 2;
  // Not a value the store writes itself, but any byte other than zero turns Timer mode on.
  odd.Active = 7;
  odd.ShutDown = 1;
  odd.LogOff = 1;
  const ShutdownProgram own2 = DueAt(kTuesday, 12, 0);
  system.files[kUserPath].data = PlanWith({{2, own2}});
  system.files[kMachinePath].data = PlanWith({{2, broken}, {3, odd}});
  Start();

  EXPECT_FALSE(alarm.IsMachineProgram(2));
  EXPECT_EQ(Get(alarm, 2), own2);
  ASSERT_TRUE(alarm.IsMachineProgram(3));
  // Kept byte for byte; shown and run as the window reads it.
  EXPECT_EQ(Get(alarm, 3), odd);
  const ShutdownProgram shown = EffectiveProgram(Get(alarm, 3));
  // A day byte of 2 reads as not lit, and Active 7 as 1. Of the two actions set, ShutDown is kept
  // and LogOff gives way.
  EXPECT_EQ(shown.Days[kTuesday], 0);
  EXPECT_EQ(shown.Active, 1);
  EXPECT_EQ(shown.ShutDown, 1);
  EXPECT_EQ(shown.LogOff, 0);

  // Tuesday 12:00: the user's program 2 is due; the administrator's 3 is not (day byte 2).
  ASSERT_TRUE(alarm.FindDueProgram());
  // Both programs are set for 12:00, and the higher number wins a shared minute. If the day byte
  // of 2 counted as Tuesday, program 3 would be chosen here.
  EXPECT_EQ(alarm.CurrentProgramNumber(), 2);
  system.setLocalTime(2026, 12, 16, 12, 0, 0);  // Wednesday
  ASSERT_TRUE(alarm.FindDueProgram());
  EXPECT_EQ(alarm.CurrentProgramNumber(), 3);
}

TEST_F(MachinePlanTest, AShortPlanIsReadAsFarAsItReaches) {
  // 101 bytes of program 1 and the first 19 of program 2 (days, hour, minute, delay).
  Bytes machine = PlanWith({{1, MachineProgram()}, {2, DueAt(kTuesday, 9, 0)}});
  // Leaves 101 + 19 = 120 bytes. Program 3 would begin at byte 202, so nothing of it or of the
  // later ones is in the file.
  machine.resize(kShutdownProgramSize + 19);
  system.files[kMachinePath].data = machine;
  Start();
  EXPECT_TRUE(alarm.IsMachineProgram(1));
  // Program 2's front was enough to plan it; its tail reads as zero, Timer mode included.
  EXPECT_TRUE(alarm.IsMachineProgram(2));
  EXPECT_EQ(Get(alarm, 2).Active, 0);
  // With Timer mode zero, this day byte and the valid time 09:00 are all that make program 2 a
  // planned one.
  EXPECT_EQ(Get(alarm, 2).Days[kTuesday], 1);
  for (int n = 3; n <= kProgramCount; ++n) EXPECT_FALSE(alarm.IsMachineProgram(n)) << n;
}

TEST_F(MachinePlanTest, OnlyTheProgramsOfThePlanAreTakenNotItsOptions) {
  auto image = PatternImage(3);
  Bytes machine(image.begin(), image.end());
  // Clears the ten programs and leaves the rest of the pattern, so that no program is planned and
  // anything taken over must come from behind them.
  std::fill(machine.begin(), machine.begin() + kShutdownProgramSize * kProgramCount, 0);
  // The bytes of the two options, start minimized and hints disabled, both switched on in the
  // plan. There is no user's file, so both must still read as off.
  machine[1270] = 1;
  machine[1271] = 1;
  system.files[kMachinePath].data = machine;
  Start();
  EXPECT_FALSE(alarm.StartMinimized());
  EXPECT_FALSE(alarm.DisableHints());
  for (int n = 1; n <= kProgramCount; ++n) EXPECT_FALSE(alarm.IsMachineProgram(n)) << n;
}

TEST_F(MachinePlanTest, TheFirstTrustworthyPlanWinsAndEveryIgnoredOneIsTold) {
  const ShutdownProgram first = MachineProgram();
  const ShutdownProgram second = DueAt(5, 20, 0);
  struct Case {
    const char* name;
    bool firstThere;
    const char* firstRefusal;  // null: trusted
    bool secondThere;
    const char* secondRefusal;
    // Both plans schedule program 1 at different times, so its content tells which of them was
    // used.
    int owner;  // which plan program 1 comes from: 0 none, 1 first, 2 second
    std::vector<std::string> told;
  };
  const Case cases[] = {
      {"both trusted", true, nullptr, true, nullptr, 1, {}},
      {"first missing", false, nullptr, true, nullptr, 2, {}},
      {"first refused",
       true,
       "The machine plan X does not belong to root",
       true,
       nullptr,
       2,
       {"The machine plan X does not belong to root. Its programs are not used"}},
      {"both refused",
       true,
       "first is writable",
       true,
       "second is writable",
       0,
       {"first is writable. Its programs", "second is writable. Its programs"}},
      {"none", false, nullptr, false, nullptr, 0, {}},
  };
  for (const Case& c : cases) {
    FakeSystem fake;
    fake.machinePlanDirectories = {kFirstDir, kSecondDir};
    // A plan that is not there gets no entry at all, which is different from one that exists and
    // is refused.
    if (c.firstThere) fake.files[kMachinePath].data = PlanWith({{1, first}});
    if (c.secondThere) fake.files[kSecondPath].data = PlanWith({{1, second}});
    if (c.firstRefusal) fake.machinePlanRefusals[kMachinePath] = c.firstRefusal;
    if (c.secondRefusal) fake.machinePlanRefusals[kSecondPath] = c.secondRefusal;
    TAlarm store(fake);
    store.LoadSettings();
    store.LoadMachinePlan();
    EXPECT_EQ(store.IsMachineProgram(1), c.owner != 0) << c.name;
    // With no plan accepted, program 1 is all zero, as there is no user's file either.
    const ShutdownProgram expected = c.owner == 1   ? first
                                     : c.owner == 2 ? second
                                                    : ShutdownProgram{};
    EXPECT_EQ(Get(store, 1), expected) << c.name;
    // Every refused plan has to be named, so with both refused the notice must contain both texts.
    for (const std::string& told : c.told)
      EXPECT_NE(store.SettingsNotice().find(told), std::string::npos)
          << c.name << ": " << store.SettingsNotice();
    // The notice is empty exactly when nothing was refused: a missing plan is passed over in
    // silence.
    EXPECT_EQ(store.SettingsNotice().empty(), c.told.empty()) << c.name;
  }
}

TEST_F(MachinePlanTest, AnUnreadablePlanIsToldAndTheUsersOwnNoticeIsKept) {
  system.files[kMachinePath].data = PlanWith({{1, MachineProgram()}});
  // The failure is tied to this one path, so the plan exists and is not refused but cannot be
  // opened.
  system.fail("OpenMachinePlan(" + kMachinePath + ")");
  system.settingsRefusal = "The settings folder /x belongs to another user";
  Start();
  EXPECT_FALSE(alarm.IsMachineProgram(1));
  const std::string& notice = alarm.SettingsNotice();
  // Position 0 means that the notice about the user's settings stays in front; the one about the
  // plan is added after it and does not replace it.
  EXPECT_EQ(notice.find("The settings folder /x belongs to another user"), 0u) << notice;
  EXPECT_NE(notice.find("The machine plan " + kMachinePath + " cannot be read"), std::string::npos)
      << notice;
}

TEST_F(MachinePlanTest, AUsersFileThatCannotBeReadStillRunsTheMachinePlan) {
  // Marks the user's file as belonging to someone else, so it cannot be loaded. That must not keep
  // the machine plan from being loaded after it.
  system.files[kUserPath].foreign = true;
  system.files[kMachinePath].data = PlanWith({{1, MachineProgram()}});
  Start();
  EXPECT_TRUE(alarm.IsMachineProgram(1));
  // The clock still stands at Tuesday 12:00, the minute of the administrator's program.
  EXPECT_TRUE(alarm.FindDueProgram());
  EXPECT_EQ(alarm.CurrentProgramNumber(), 1);
}

}  // namespace
}  // namespace veltrane
