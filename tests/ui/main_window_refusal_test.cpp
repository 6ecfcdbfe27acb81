// What the window does when the system refuses the action, and the notices of a countdown.

#include <string>
#include <vector>

#include "main_window_fixture.h"

namespace veltrane::testing {
namespace {

constexpr const char* kTitle = "Veltrane 2.0.2";

// Nobody may be at the machine: the refusal brings the window back and says why in a notice,
// in a box in front of the window that waits for nobody (a desktop may have no notification
// service) and on standard error, never in a box that would wait for a click while the clock
// stands still; the controls come back as before the countdown, Exit in place of Abort, and
// the clock goes on.
TEST_F(MainWindowTest, RefusedActionUnlocksTheWindowAndTellsWhyWithoutABox) {
  alarm.PutProgram(2, ShutDownDueAt(2, 12, 0, 1));
  alarm.PutProgram(5, ShutDownDueAt(2, 12, 1, 0));
  alarm.SetStartMinimized(true);
  fake.failOnce("ExitWindowsEx");
  Start();
  ASSERT_TRUE(app.TaskbarEntryHidden());
  const widgets::Font exitFont = window.SpeedButton6.GetFont();

  ::testing::internal::CaptureStderr();
  Wait(3500);  // due at 12:00:00, counted down, refused at 12:00:02
  const std::string told = ::testing::internal::GetCapturedStderr();
  ASSERT_EQ(fake.exitRequests, std::vector<std::uint32_t>{kEWX_SHUTDOWN});
  EXPECT_FALSE(app.Terminated());
  EXPECT_FALSE(state.ShutdownInProgress);
  EXPECT_TRUE(window.Timer1.Enabled());
  EXPECT_EQ(app.waitingBoxes(), 0u) << "a box that waits would stop the clock";
  EXPECT_FALSE(app.IsMinimized()) << "the window is back from the tray";
  const std::string refusal = "The system refused to shut the computer down: Access is denied.";
  EXPECT_EQ(app.notices.back(), std::string(kTitle) + ": " + refusal);
  ASSERT_EQ(app.messageBoxes.size(), 1u);
  EXPECT_EQ(app.messageBoxes[0].text, refusal);
  EXPECT_EQ(app.messageBoxes[0].caption, kTitle);
  EXPECT_EQ(app.messageBoxes[0].icon, widgets::MessageIcon::Warning);
  EXPECT_EQ(app.OpenModelessMessages(), std::vector<std::string>{refusal});
  EXPECT_EQ(told, "veltrane: " + refusal + "\n");
  EXPECT_EQ(window.SpeedButton6.Caption(), "E&xit");
  EXPECT_EQ(window.SpeedButton6.GetFont().points, exitFont.points);
  EXPECT_EQ(window.SpeedButton6.GetFont().color, exitFont.color);
  for (widgets::Control* control : std::vector<widgets::Control*>{
           &window.Monday, &window.SpinEdit1, &window.ShutDown, &window.SpeedButton1,
           &window.SpeedButton8, &window.SpeedButton4, &window.CheckBox1}) {
    EXPECT_TRUE(control->Enabled()) << control->Name();
  }
  EXPECT_FALSE(window.AutoLogon.Enabled()) << "the NT family keeps the logon controls off";
  EXPECT_EQ(window.Caption().substr(0, 5), "Tue, ");

  // The clock still runs with the box unanswered: the same minute does not fire again, the
  // next program does.
  Wait(56000);
  EXPECT_EQ(fake.exitRequests.size(), 1u);
  Wait(3000);
  EXPECT_EQ(fake.exitRequests, (std::vector<std::uint32_t>{kEWX_SHUTDOWN, kEWX_SHUTDOWN}));
  EXPECT_EQ(state.SelectedProgram, 5);
  EXPECT_TRUE(app.Terminated());
}

// A system that has not answered yet has not refused: the window stays locked with the clock
// going, Exit in place of Abort (ending now does not withdraw the request), a notice without
// Abort says so once when ten seconds have gone by; a late yes ends the run.
TEST_F(MainWindowTest, UnansweredRequestKeepsTheClockAndNeverOffersAbort) {
  alarm.PutProgram(2, ShutDownDueAt(2, 12, 0, 1));
  fake.lateExitAnswer = FakeSystem::LateExitAnswer{13, true};
  Start();
  const widgets::Font exitFont = window.SpeedButton6.GetFont();

  Wait(3500);  // due at 12:00:00, counted down, asked at 12:00:02
  ASSERT_EQ(fake.exitRequests, std::vector<std::uint32_t>{kEWX_SHUTDOWN});
  EXPECT_EQ(window.SpeedButton6.Caption(), "E&xit") << "no Abort once the request is out";
  const std::size_t beforeLooks = app.notices.size();
  Wait(1000);  // first look at 12:00:03
  ASSERT_EQ(fake.exitRequests, std::vector<std::uint32_t>{kEWX_SHUTDOWN});
  EXPECT_FALSE(app.Terminated());
  EXPECT_TRUE(state.ShutdownInProgress);
  EXPECT_TRUE(window.Timer1.Enabled()) << "the clock goes on while the answer is awaited";
  EXPECT_FALSE(window.SpeedButton1.Enabled()) << "still locked";
  EXPECT_EQ(window.Caption(), "Shut down: asked, no answer yet");
  EXPECT_EQ(window.SpeedButton6.Caption(), "E&xit");
  EXPECT_EQ(window.SpeedButton6.GetFont().color, exitFont.color);
  Wait(8000);  // looks until 12:00:11
  EXPECT_EQ(app.notices.size(), beforeLooks) << "a wait nobody notices is not told";
  Wait(1000);  // 12:00:12, ten seconds after the request
  EXPECT_EQ(app.notices.back(), std::string(kTitle) +
                                    ": Shut down: asked, no answer yet \u2014 shutdown program "
                                    "2. The system may still do it; a refusal will be told here.");
  const std::size_t notices = app.notices.size();

  Wait(2000);  // two more looks, no answer yet
  EXPECT_FALSE(app.Terminated());
  EXPECT_EQ(app.notices.size(), notices) << "told once";
  EXPECT_EQ(window.SpeedButton6.Caption(), "E&xit") << "Abort does not come back";
  Wait(1000);  // the answer: yes
  EXPECT_TRUE(app.Terminated());
  EXPECT_FALSE(window.Timer1.Enabled());
  EXPECT_EQ(fake.exitRequests.size(), 1u);
}

// The countdown's notice offers Abort, and Abort there is the Abort button: saved, ended, no
// action. A click on the notice itself brings the window.
TEST_F(MainWindowTest, CountdownNoticeAbortsLikeTheAbortButton) {
  ShutdownProgram program = ShutDownDueAt(2, 9, 0, 300);
  program.PowerOff = 1;
  program.ShutDown = 0;
  alarm.PutProgram(3, program);
  state.SelectedProgram = 3;
  Start();
  ASSERT_TRUE(app.click(window.SpeedButton8));
  window.Mini();
  ASSERT_TRUE(state.ShutdownInProgress);
  ASSERT_EQ(app.notices,
            std::vector<std::string>{
                std::string(kTitle) +
                ": Power off in 5 min 0 s, at 12:05:00 \u2014 shutdown program 3 [Abort]"});
  Wait(2000);
  EXPECT_EQ(app.notices.size(), 1u) << "one notice per countdown, not one per tick";

  ASSERT_TRUE(app.clickNotice());
  EXPECT_FALSE(app.IsMinimized());
  EXPECT_EQ(app.foreground(), &window);

  ASSERT_TRUE(app.chooseNoticeAbort());
  EXPECT_TRUE(app.Terminated());
  EXPECT_TRUE(SettingsSaved());
  EXPECT_FALSE(window.Timer1.Enabled());
  EXPECT_TRUE(fake.exitRequests.empty());
}

TEST_F(MainWindowTest, CountdownNoticeGoesWhenTheCountdownEnds) {
  alarm.PutProgram(1, ShutDownDueAt(2, 12, 0, 1));
  Start();
  Wait(1500);
  ASSERT_EQ(app.notices.size(), 1u);
  EXPECT_EQ(app.noticesClosed, 0);
  Wait(2000);
  ASSERT_EQ(fake.exitRequests.size(), 1u);
  EXPECT_EQ(app.noticesClosed, 1);
  EXPECT_FALSE(app.chooseNoticeAbort()) << "nothing left to abort";
}

// A second start with a program number runs its first activation, Now included, before its
// loop ends at the first turn: a notice sent then would outlive the process, with an Abort
// that nobody answers.
TEST_F(MainWindowTest, ASecondInstanceSendsNoNotice) {
  alarm.PutProgram(3, ShutDownDueAt(2, 9, 0, 900));
  state.SelectedProgram = 3;
  state.RunNowAtStart = true;
  app.Terminate();  // what start-up asks for when another instance runs
  Start();
  EXPECT_TRUE(app.notices.empty());
  EXPECT_FALSE(app.chooseNoticeAbort()) << "no notice to answer";
  Wait(3000);
  EXPECT_TRUE(fake.exitRequests.empty());
  EXPECT_FALSE(SettingsSaved());
}

// Every end takes the countdown's notice away: Abort, a request to close from outside, the end of
// the session.
struct NoticeEnd {
  const char* name;
  void (*make)(widgets::PlainApplication& app, TMainWindow& window);
};

class CountdownNoticeEndTest : public MainWindowTest,
                               public ::testing::WithParamInterface<NoticeEnd> {};

TEST_P(CountdownNoticeEndTest, ClosesTheNotice) {
  alarm.PutProgram(1, ShutDownDueAt(2, 9, 0, 900));
  Start();
  ASSERT_TRUE(app.click(window.SpeedButton8));
  ASSERT_EQ(app.notices.size(), 1u);
  ASSERT_EQ(app.noticesClosed, 0);
  GetParam().make(app, window);
  EXPECT_TRUE(app.Terminated());
  EXPECT_EQ(app.noticesClosed, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Ends, CountdownNoticeEndTest,
    ::testing::Values(NoticeEnd{"Abort",
                                [](widgets::PlainApplication& app, TMainWindow& window) {
                                  ASSERT_TRUE(app.click(window.SpeedButton6));
                                }},
                      NoticeEnd{"SignalToClose", [](widgets::PlainApplication& app,
                                                    TMainWindow&) { app.CloseFromOutside(); }},
                      NoticeEnd{"EndOfSession", [](widgets::PlainApplication& app,
                                                   TMainWindow&) { app.endSession(); }}),
    [](const ::testing::TestParamInfo<NoticeEnd>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace veltrane::testing
