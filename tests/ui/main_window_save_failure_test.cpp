// What the window does with a save that fails at each way out: told on standard error and in a
// notice that stays after the run; a box only where a person has just clicked Exit.

#include <string>
#include <vector>

#include "main_window_fixture.h"

namespace veltrane::testing {
namespace {

constexpr const char* kTold =
    "The settings could not be saved in /home/tester/.config/veltrane/VRN20.VRN: the file or its "
    "folder may not be written (Access is denied). The file there keeps the plan saved before. "
    "What was changed since is lost as Veltrane ends.";

enum class Way { Exit, CloseBox, SessionEnd, Signal };

class SaveFailureAtTheEnd : public MainWindowTest, public ::testing::WithParamInterface<Way> {
 protected:
  void Leave() {
    switch (GetParam()) {
      case Way::Exit:
        ASSERT_TRUE(app.click(window.SpeedButton6));
        break;
      case Way::CloseBox:
        ASSERT_TRUE(app.closeForm(window));
        break;
      case Way::SessionEnd:
        ASSERT_TRUE(app.queryEndSession());
        app.endSession();
        break;
      case Way::Signal:
        app.terminationSignal();
        break;
    }
  }
};

TEST_P(SaveFailureAtTheEnd, IsToldAndOnlyExitShowsABox) {
  const std::vector<std::uint8_t> old(kSettingsFileSize, 7);
  fake.files[kSettingsPath].data = old;
  fake.files[kSettingsPath].readOnly = true;
  Start();
  Wait(200);
  ASSERT_TRUE(app.stepUp(window.SpinEdit2));
  ::testing::internal::CaptureStderr();

  Leave();

  const std::string stderrText = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(app.loopEnded());
  EXPECT_EQ(stderrText, std::string("veltrane: ") + kTold + "\n");
  EXPECT_EQ(fake.files[kSettingsPath].data, old);
  EXPECT_FALSE(alarm.LastSaveFailure().empty()) << "the run's status says it";
  // A person clicked Exit (the clock has stopped) and is there to read a box; behind any other
  // way out may be nobody, or a session that is ending.
  if (GetParam() == Way::Exit) {
    ASSERT_EQ(app.messageBoxes.size(), 1u);
    EXPECT_EQ(app.messageBoxes[0].text, kTold);
    EXPECT_EQ(app.messageBoxes[0].icon, widgets::MessageIcon::Warning);
  } else {
    EXPECT_TRUE(app.messageBoxes.empty());
    ASSERT_FALSE(app.notices.empty());
    EXPECT_EQ(app.notices.back(), std::string("Veltrane 2.0.2: ") + kTold);
    EXPECT_EQ(app.noticesClosed, 0) << "the notice stays after the run";
  }
}

INSTANTIATE_TEST_SUITE_P(Ways, SaveFailureAtTheEnd,
                         ::testing::Values(Way::Exit, Way::CloseBox, Way::SessionEnd, Way::Signal));

}  // namespace
}  // namespace veltrane::testing
