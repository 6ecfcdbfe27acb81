// The start-up notice on an unattended machine: its box waits for nobody, so the plan runs.

#include <cstdio>
#include <string>
#include <vector>

#include "app/settings_notice.h"
#include "main_window_fixture.h"

namespace veltrane::testing {
namespace {

const std::string kMachineDir = "/etc/xdg/veltrane/";
const std::string kMachinePath = kMachineDir + "VRN20.VRN";
const std::string kRefusal = "The machine plan " + kMachinePath + " may be written by others";

std::string ReadBack(std::FILE* stream) {
  std::rewind(stream);
  std::string text;
  for (int c = std::fgetc(stream); c != EOF; c = std::fgetc(stream))
    text.push_back(static_cast<char>(c));
  return text;
}

// The administrator's plan is not trusted, so a notice is told before the loop starts; with
// its box open and nobody to answer it, the user's program due now (Tuesday 12:00, 2 s) counts
// down and runs, as does the program asked for on the command line.
TEST_F(MainWindowTest, AProgramRunsWhileTheStartUpNoticeIsOpenAndUnanswered) {
  struct Case {
    const char* name;
    bool fromCommandLine;
  };
  for (const Case c : {Case{"due now", false}, Case{"from the command line", true}}) {
    SCOPED_TRACE(c.name);
    WindowRun run;
    run.application.SetTitle("Veltrane 2.0.2");
    run.application.fileExists = [](const std::string&) { return false; };
    run.system.machinePlanDirectories = {kMachineDir};
    run.system.files[kMachinePath].data.assign(kSettingsFileSize, 0);
    run.system.machinePlanRefusals[kMachinePath] = kRefusal;
    run.store.LoadMachinePlan();
    ASSERT_NE(run.store.SettingsNotice().find(kRefusal), std::string::npos);
    // From the command line: a reboot planned for Friday, run now.
    ShutdownProgram reboot = DueAt(5, 8, 0, 2);
    reboot.Reboot = 1;
    run.store.PutProgram(2, c.fromCommandLine ? reboot : ShutDownDueAt(2, 12, 0, 2));
    run.module.RunNowAtStart = c.fromCommandLine;
    run.module.SelectedProgram = 2;

    std::FILE* stream = std::tmpfile();
    ASSERT_NE(stream, nullptr);
    TellSettingsNotice(run.store, run.application, stream);
    EXPECT_EQ(ReadBack(stream), "veltrane: " + run.store.SettingsNotice() + "\n");
    std::fclose(stream);

    run.application.Run(run.main);
    // A program due now starts at the first tick and shows its countdown from the next one; the
    // command line's starts with the run.
    const auto countingDown = [&run] {
      return run.main.Caption().starts_with("Shutdown in progress - time left: 0 h, 0 min, ");
    };
    for (int ms = 0; ms < 2500 && !countingDown(); ++ms) {
      run.system.advance(1);
      run.application.advance(1);
    }
    EXPECT_TRUE(run.module.ShutdownInProgress);
    EXPECT_TRUE(countingDown()) << "counting down with the box open: " << run.main.Caption();
    EXPECT_TRUE(run.system.exitRequests.empty()) << "not before the countdown's end";
    for (int ms = 0; ms < 3000 && !run.application.loopEnded(); ++ms) {
      run.system.advance(1);
      run.application.advance(1);
    }
    EXPECT_EQ(run.system.exitRequests,
              std::vector<std::uint32_t>{c.fromCommandLine ? kEWX_REBOOT : kEWX_SHUTDOWN});
    EXPECT_TRUE(run.application.Terminated());
    ASSERT_EQ(run.application.messageBoxes.size(), 1u);
    EXPECT_EQ(run.application.messageBoxes[0].text, run.store.SettingsNotice());
    EXPECT_EQ(run.application.messageBoxes[0].icon, widgets::MessageIcon::Warning);
    EXPECT_EQ(run.application.waitingBoxes(), 0u) << "nobody answered it";
  }
}

TEST_F(MainWindowTest, NothingIsToldWhenThePlanOnDiskIsTheOneThatRuns) {
  std::FILE* stream = std::tmpfile();
  ASSERT_NE(stream, nullptr);
  TellSettingsNotice(alarm, app, stream);
  EXPECT_EQ(ReadBack(stream), "");
  std::fclose(stream);
  Start();
  EXPECT_TRUE(app.messageBoxes.empty());
}

}  // namespace
}  // namespace veltrane::testing
