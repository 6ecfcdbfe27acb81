// Programs of the administrator's plan in the window: shown greyed under a heading that says
// so, untouched by the user's input, fired as the user's own.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "main_window_fixture.h"

namespace veltrane::testing {
namespace {

// Runs the main window over two settings images in the fake file system, one in the user's file
// and one in the machine's directory, which both hold a program 1. The fixture writes and loads
// both; each test then calls Start, drives the window by clicks or by the clock, and compares
// controls, store and files with the programs the fixture keeps. Program 1 is where the plans
// collide and the machine's copy wins; program 5 is in the user's file alone and stays editable.
const std::string kMachineDir = "/etc/xdg/veltrane/";
const std::string kMachinePath = kMachineDir + "VRN20.VRN";
constexpr int kTuesday = 2;  // the fake clock starts on Tuesday 12:00:00

// Copies the program's raw bytes into a zeroed image of the settings file's full size. n counts
// from 1 and must name a slot of the image: program 1 goes to offset 0, program 5 to four program
// sizes.
std::vector<std::uint8_t> PlanWith(int n, const ShutdownProgram& program) {
  std::vector<std::uint8_t> image(kSettingsFileSize, 0);
  std::memcpy(image.data() + kShutdownProgramSize * static_cast<std::size_t>(n - 1), &program,
              kShutdownProgramSize);
  return image;
}

// The base class has built the store and the window before this constructor's body runs, so the
// plans are loaded after the window exists but before Start shows it.
class MachinePlanWindowTest : public MainWindowTest {
 protected:
  // The administrator's program 1: power off, Tuesdays 12:01, 5 s; the user's own program 1
  // (Friday 08:00, reboot) and 5 (Tuesday 18:00) in their file.
  MachinePlanWindowTest() {
    machine = ShutDownDueAt(kTuesday, 12, 1, 5);
    // ShutDownDueAt has set ShutDown; clearing it leaves PowerOff as the one action, which the
    // exit request is later compared with.
    machine.ShutDown = 0;
    machine.PowerOff = 1;
    ownFirst = DueAt(5, 8, 0);
    ownFirst.Reboot = 1;
    ownFifth = ShutDownDueAt(kTuesday, 18, 0, 0);
    std::vector<std::uint8_t> userFile = PlanWith(1, ownFirst);
    std::memcpy(userFile.data() + 4 * kShutdownProgramSize, &ownFifth, kShutdownProgramSize);
    // Both files and the directory list have to be in place before the two load calls below.
    fake.files[kSettingsPath].data = userFile;
    fake.files[kMachinePath].data = PlanWith(1, machine);
    fake.machinePlanDirectories = {kMachineDir};
    alarm.LoadSettings();
    alarm.LoadMachinePlan();
  }

  std::vector<widgets::Control*> ProgramControls() {
    return {&window.Monday,       &window.Tuesday,      &window.Wednesday,    &window.Thursday,
            &window.Friday,       &window.Saturday,     &window.Sunday,       &window.SpinEdit1,
            &window.SpinEdit2,    &window.SpinEdit3,    &window.SpinEdit4,    &window.SpinEdit5,
            &window.ShutDown,     &window.Reboot,       &window.PowerOff,     &window.LogOff,
            &window.Forced,       &window.CheckBox3,    &window.SpeedButton3, &window.AutoLogon,
            &window.UsernameEdit, &window.PasswordEdit, &window.Label4,       &window.Label12};
  }
  std::vector<widgets::Control*> UsersControls() {
    return {&window.SpeedButton1, &window.SpeedButton2, &window.CheckBox1,
            &window.CheckBox2,    &window.SpeedButton8, &window.SpeedButton6};
  }

  ShutdownProgram machine, ownFirst, ownFifth;
};

TEST_F(MachinePlanWindowTest, TheAdministratorsProgramIsShownGreyedUnderItsOwnHeading) {
  Start();
  EXPECT_EQ(window.Label1.Caption(), "Set for this machine: program #");
  EXPECT_EQ(window.Label1.AccessibleName(), "Set for this machine: program #1");
  EXPECT_NE(window.Label1.Hint().find("administrator"), std::string::npos);
  EXPECT_TRUE(window.PowerOff.Checked());
  EXPECT_TRUE(window.Tuesday.Down());
  EXPECT_EQ(window.SpinEdit2.Value(), 1);
  for (widgets::Control* control : ProgramControls())
    EXPECT_FALSE(control->Enabled()) << control->Name();
  for (widgets::Control* control : UsersControls())
    EXPECT_TRUE(control->Enabled()) << control->Name();

  // The user's own program 5 is theirs to change.
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(app.click(window.SpeedButton2));
  // Four steps of Next from program 1: 2, 3, 4, 5.
  EXPECT_EQ(window.Label2.Caption(), "5");
  EXPECT_EQ(window.Label1.Caption(), "Settings for shutdown program #");
  EXPECT_EQ(window.Label1.Hint(), "");
  EXPECT_EQ(window.SpinEdit1.Value(), 18);
  for (widgets::Control* control : ProgramControls()) {
    if (control == &window.AutoLogon || control == &window.UsernameEdit ||
        control == &window.PasswordEdit)
      continue;  // the NT family greys these for every program
    EXPECT_TRUE(control->Enabled()) << control->Name();
  }
  ASSERT_TRUE(app.click(window.Monday));
  ASSERT_TRUE(app.click(window.SpeedButton1));  // back to 4, which stores 5
  // Days counts from Sunday as 0, so Monday is index 1.
  EXPECT_EQ(Stored(5).Days[1], 1);
}

TEST_F(MachinePlanWindowTest, TheUsersInputChangesNothingAndExitSavesTheirOwnBytes) {
  Start();
  EXPECT_FALSE(app.click(window.Monday));
  EXPECT_FALSE(app.click(window.SpeedButton3));
  EXPECT_FALSE(app.stepUp(window.SpinEdit1));
  EXPECT_FALSE(app.click(window.Reboot));
  // Even a change that reaches the controls (none can) is not stored over the machine's.
  window.Monday.SetDown(true);
  // SetDown from code gets past the greying that stops a click, so InputAll meets a changed
  // control and must still leave the machine's program alone.
  window.InputAll();
  EXPECT_EQ(Stored(1), machine);
  Wait(1000);
  EXPECT_EQ(Stored(1), machine);
  // The tick has put the control back to what the store holds.
  EXPECT_FALSE(window.Monday.Down());

  ASSERT_TRUE(app.click(window.SpeedButton6));
  ASSERT_TRUE(SettingsSaved());
  // Saved reads the file through a second store that loads no machine plan, so it sees the user's
  // Friday reboot, although Stored(1) gave the machine's program.
  EXPECT_EQ(Saved(1), ownFirst);
  EXPECT_EQ(Saved(5), ownFifth);
  EXPECT_EQ(fake.files[kMachinePath].data, PlanWith(1, machine));
}

TEST_F(MachinePlanWindowTest, TheAdministratorsProgramFiresAsTheUsersOwnDo) {
  // Starting on 5 makes the jump to program 1 visible when it falls due.
  state.SelectedProgram = 5;
  Start();
  Wait(60 * 1000);  // 12:01:00
  ASSERT_TRUE(state.ShutdownInProgress);
  EXPECT_EQ(alarm.CurrentProgramNumber(), 1);
  EXPECT_EQ(alarm.CurrentProgram(), machine);
  EXPECT_EQ(window.Label2.Caption(), "1");
  EXPECT_EQ(window.Label1.Caption(), "Set for this machine: program #");
  ASSERT_FALSE(app.notices.empty());
  EXPECT_NE(app.notices.back().find("[Abort]"), std::string::npos) << app.notices.back();

  // The 5 s delay and one second more, to 12:01:06.
  Wait(6000);
  ASSERT_EQ(fake.exitRequests.size(), 1u);
  EXPECT_EQ(fake.exitRequests[0], kEWX_POWEROFF);
}

TEST_F(MachinePlanWindowTest, ARefusedActionLeavesTheAdministratorsProgramGreyed) {
  fake.fail("ExitWindowsEx");
  Start();
  // One minute to the due time, then 6 s to outlast the 5 s delay.
  Wait(60 * 1000 + 6000);
  ASSERT_FALSE(state.ShutdownInProgress) << "the refusal ends the countdown mode";
  EXPECT_FALSE(app.loopEnded());
  EXPECT_EQ(window.Label2.Caption(), "1");
  for (widgets::Control* control : ProgramControls())
    EXPECT_FALSE(control->Enabled()) << control->Name();
  for (widgets::Control* control : UsersControls())
    EXPECT_TRUE(control->Enabled()) << control->Name();
}

TEST_F(MachinePlanWindowTest, NowRunsTheAdministratorsProgramAsShown) {
  Start();
  ASSERT_TRUE(app.click(window.SpeedButton8));
  ASSERT_TRUE(state.ShutdownInProgress);
  EXPECT_EQ(alarm.CurrentProgram(), machine);
  // No time has passed since the click, so the 5 s delay is still running and the abort comes
  // before any exit request.
  ASSERT_TRUE(app.chooseNoticeAbort());
  EXPECT_TRUE(fake.exitRequests.empty());
}

}  // namespace
}  // namespace veltrane::testing
