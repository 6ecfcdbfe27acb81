// The memory of the last run on real files, with the real checks of the settings place: two
// starts in one minute on the headless loop, the file the first leaves for the second, and a
// folder that others may write, where nothing is left at all.

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/headless_run.h"
#include "store/alarm.h"
#include "store/last_run_file.h"
#include "support/fake_system.h"
#include "support/programs.h"
#include "support/whole_file.h"
#include "system/file_calls.h"
#include "system/linux/linux_files.h"
#include "system/linux/linux_settings_directory.h"
#include "system/temporary_directory.h"

namespace veltrane {
namespace {

using testing::FakeSystem;
using testing::TemporaryDirectory;

// The scripted system's clock with real files and the real checks of the settings place.
class DiskSystem : public WithFileCalls<FakeSystem, LinuxFiles> {
 public:
  explicit DiskSystem(const std::string& settings) { settingsDirectory = settings + "/"; }
  std::string SettingsPlaceRefusal(const std::string& directory,
                                   const std::string& fileName) override {
    return veltrane::SettingsPlaceRefusal(directory, fileName);
  }
};

class RecordingEnd : public EndRequest {
 public:
  void Terminate() override { ++terminated; }
  int terminated = 0;
};

ShutdownProgram LogOffNow() {
  ShutdownProgram program = testing::DueAt(2, 12, 0);  // Tuesday 12:00, when the fake starts
  program.LogOff = 1;
  return program;
}

// One start on the disk: whether it asked for the action within the given seconds. A plan
// made in the window goes to program 7 after the load.
bool StartAndRun(DiskSystem& system, int seconds, bool planInWindow = false) {
  TAlarm alarm(system);
  alarm.LoadSettings();
  if (planInWindow) alarm.PutProgram(7, LogOffNow());
  ModuleState state;
  HeadlessWindow window(alarm, state);
  RecordingEnd end;
  ClockTick clock(alarm, system, window, state, end);
  window.UpdateAll();
  const std::size_t before = system.exitRequests.size();
  RunHeadless(clock, window, {1000}, seconds, [&](std::uint32_t ms) { system.advance(ms); });
  return system.exitRequests.size() > before;
}

class LastRunOnDisk : public ::testing::Test {
 protected:
  // The settings folder with a log off due now, in a folder of the given mode.
  void PlanIn(mode_t mode) {
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    TAlarm planner(system);
    planner.PutProgram(7, LogOffNow());
    planner.SaveSettings();
    ASSERT_EQ(chmod(folder.c_str(), mode), 0);
  }

  TemporaryDirectory base;
  std::string folder = base / "veltrane";
  std::string memory = folder + "/" + kLastRunFileName;
  DiskSystem system{folder};
};

TEST_F(LastRunOnDisk, TheSecondStartInTheMinuteFindsTheFileAndLeavesTheProgramAlone) {
  PlanIn(0700);

  ASSERT_TRUE(StartAndRun(system, 5));
  struct stat status {};
  ASSERT_EQ(stat(memory.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0600u);
  EXPECT_EQ(status.st_size, static_cast<off_t>(kLastRunFileSize));
  EXPECT_EQ(TemporaryDirectory::Entries(folder),
            (std::vector<std::string>{kLastRunFileName, kSettingsFileName}));

  system.advance(10000);
  EXPECT_FALSE(StartAndRun(system, 5));

  // The next week, the same minute: due again.
  system.setLocalTime(2026, 12, 22, 12, 0, 0);
  EXPECT_TRUE(StartAndRun(system, 5));
}

TEST_F(LastRunOnDisk, AFileOfAnotherSizeIsNothingRanAndGivesWayToARecord) {
  PlanIn(0700);
  testing::WriteWholeFile(memory, std::vector<std::uint8_t>(kLastRunFileSize + 1, 0));

  EXPECT_TRUE(StartAndRun(system, 5));

  EXPECT_EQ(ReadLastRunFile(system), LastRun::Of(7, system.localTime));
}

TEST_F(LastRunOnDisk, AFolderOthersMayWriteGetsNoFile) {
  PlanIn(0770);

  // Its plan is not read from there: the user plans in the window, in memory only.
  EXPECT_TRUE(StartAndRun(system, 5, true));

  EXPECT_EQ(TemporaryDirectory::Entries(folder), std::vector<std::string>{kSettingsFileName});
}

}  // namespace
}  // namespace veltrane
