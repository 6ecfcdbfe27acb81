#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "widgets/plain/plain_application.h"
#include "widgets/widgets.h"

namespace veltrane::widgets {
namespace {

TEST(ErrorBoxTextTest, AppendsAFullStopOnlyAfterCharactersAboveIt) {
  struct Case {
    std::string message;
    std::string shown;
  };
  const std::vector<Case> cases = {
      {"abc", "abc."},
      {"Error 5", "Error 5."},
      {"x.", "x."},
      {"it's 'a'", "it's 'a'"},
      {"value (5)", "value (5)"},
      {"Really?", "Really?."},
      {"Stop!", "Stop!"},
      {"a-", "a-"},
      {"path/", "path/."},
      {"caf\xC3\xA9", "caf\xC3\xA9."},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ErrorBoxText(c.message), c.shown) << c.message;
}

// A main form with a timer, as a run uses them.
class ApplicationTest : public ::testing::Test {
 protected:
  PlainApplication app;
  Form form{app, "MainWindow"};
  Form dialog{app, "AboutBox"};
  SpeedButton ok{dialog, "OKButton"};
  Timer timer{form, "Timer1"};
  TrayIcon tray{form, "RxTrayIcon1"};
  std::vector<std::string> events;

  void SetUp() override {
    app.SetTitle("Veltrane 2.0.2");
    timer.SetEnabled(false);
    timer.OnTimer = [&] { events.push_back("tick@" + std::to_string(app.now())); };
    form.OnActivate = [&] {
      events.push_back("activate");
      timer.SetEnabled(true);
    };
    ok.OnClick = [&] { dialog.Close(); };
  }
};

TEST_F(ApplicationTest, RunShowsTheMainFormAndActivatesItOnceBeforeAnyTick) {
  app.Run(form);
  EXPECT_TRUE(form.Visible());
  app.advance(2500);
  form.Hide();
  form.Show();
  app.advance(500);
  EXPECT_EQ(events, (std::vector<std::string>{"activate", "tick@1000", "tick@2000", "tick@3000"}));
}

TEST_F(ApplicationTest, ATerminateBeforeRunEndsTheLoopAfterTheActivationBeforeAnyTick) {
  app.Terminate();
  app.Run(form);
  app.advance(5000);
  EXPECT_TRUE(app.loopEnded());
  EXPECT_EQ(events, std::vector<std::string>{"activate"});
}

TEST_F(ApplicationTest, TerminateInAHandlerLetsItFinishAndStopsTheLoopAtItsNextTurn) {
  Timer other{form, "Timer2"};
  other.SetInterval(1000);
  other.OnTimer = [&] { events.push_back("other"); };
  timer.OnTimer = [&] {
    app.Terminate();
    events.push_back("tick, then more of the handler");
  };
  app.Run(form);
  app.advance(3000);
  EXPECT_EQ(events, (std::vector<std::string>{"activate", "tick, then more of the handler"}));
  EXPECT_TRUE(app.loopEnded());
  EXPECT_FALSE(app.click(ok));
}

TEST_F(ApplicationTest, AnErrorEscapingATickIsShownAndTheLoopGoesOn) {
  int ticks = 0;
  timer.OnTimer = [&] {
    if (++ticks == 2) throw std::runtime_error("Registry key not found");
  };
  app.Run(form);
  app.advance(3000);
  EXPECT_EQ(ticks, 3);
  ASSERT_EQ(app.messageBoxes.size(), 1u);
  EXPECT_EQ(app.messageBoxes[0].text, "Registry key not found.");
  EXPECT_EQ(app.messageBoxes[0].caption, "Veltrane 2.0.2");
  EXPECT_EQ(app.messageBoxes[0].icon, MessageIcon::Error);
}

TEST_F(ApplicationTest, AnErrorEscapingAClickHandlerIsShownToo) {
  SpeedButton exit{form, "SpeedButton6"};
  exit.OnClick = [] { throw std::runtime_error("Cannot save (disk full)"); };
  app.Run(form);
  EXPECT_TRUE(app.click(exit));
  EXPECT_EQ(app.errorBoxes(), std::vector<std::string>{"Cannot save (disk full)"});
}

TEST_F(ApplicationTest, TimersKeepTickingInAModalLoopWhileTheMainFormTakesNoInput) {
  SpeedButton info{form, "SpeedButton4"};
  bool mainTookInput = true;
  info.OnClick = [&] {
    app.ShowModal(dialog);
    events.push_back("after ShowModal");
  };
  app.onModal = [&](Form& shown) {
    EXPECT_EQ(&shown, &dialog);
    app.advance(2000);
    mainTookInput = app.click(info);
    EXPECT_TRUE(app.click(ok));
  };
  app.Run(form);
  app.advance(500);
  EXPECT_TRUE(app.click(info));
  EXPECT_FALSE(mainTookInput);
  EXPECT_FALSE(dialog.Visible());
  EXPECT_FALSE(dialog.IsModal());
  EXPECT_EQ(events,
            (std::vector<std::string>{"activate", "tick@1000", "tick@2000", "after ShowModal"}));
  EXPECT_EQ(app.effectsStartingWith("Activate"),
            (std::vector<std::string>{"Activate(MainWindow)", "Activate(AboutBox)"}));
  EXPECT_EQ(app.activeForm(), &form);
}

TEST_F(ApplicationTest, ClosingTheMainFormAsksItsQueryAndEndsTheApplication) {
  int queries = 0;
  bool allow = false;
  form.OnCloseQuery = [&](bool& canClose) {
    ++queries;
    canClose = allow;
  };
  app.Run(form);
  EXPECT_TRUE(app.closeForm(form));
  EXPECT_FALSE(app.Terminated());
  allow = true;
  EXPECT_TRUE(app.closeForm(form));
  EXPECT_TRUE(app.loopEnded());
  EXPECT_EQ(queries, 2);
}

TEST_F(ApplicationTest, TheSessionEndAndTerminationSignalsReachTheCloseQuery) {
  int queries = 0;
  form.OnCloseQuery = [&](bool&) { ++queries; };
  app.Run(form);
  EXPECT_TRUE(app.queryEndSession());
  EXPECT_FALSE(app.Terminated());
  app.endSession();
  EXPECT_TRUE(app.loopEnded());

  PlainApplication second;
  Form main{second, "MainWindow"};
  main.OnCloseQuery = [&](bool&) { ++queries; };
  second.Run(main);
  second.terminationSignal();
  EXPECT_TRUE(second.loopEnded());
  EXPECT_EQ(queries, 2);
}

TEST_F(ApplicationTest, MinimizeHideAndRestoreActOnlyWhenTheyChangeSomething) {
  app.Run(form);
  for (int i = 0; i < 2; ++i) {
    app.Minimize();
    app.HideTaskbarEntry();
    tray.SetActive(true);
  }
  EXPECT_FALSE(app.onScreen(form));
  EXPECT_TRUE(app.taskbarHidden());
  tray.OnClick = [&] {
    app.Restore();
    app.BringToFront();
    tray.SetActive(false);
  };
  EXPECT_TRUE(app.clickTray(tray));
  EXPECT_FALSE(app.clickTray(tray));
  app.Restore();
  EXPECT_EQ(app.effects,
            (std::vector<std::string>{"Run(MainWindow)", "Activate(MainWindow)", "Minimize",
                                      "HideTaskbarEntry", "Restore", "BringToFront(MainWindow)"}));
  EXPECT_TRUE(app.onScreen(form));
  EXPECT_FALSE(app.taskbarHidden());
  EXPECT_EQ(app.foreground(), &form);
}

TEST_F(ApplicationTest, AHelpFileThatIsMissingIsReportedAndTheProgramCarriesOn) {
  app.fileExists = [](const std::string& path) { return path == "/opt/veltrane/veltrane.html"; };
  app.Run(form);
  app.ShowHelp(form, "/opt/veltrane/veltrane.html");
  app.ShowHelp(form, "/nowhere/veltrane.html");
  EXPECT_EQ(app.helpShown, std::vector<std::string>{"/opt/veltrane/veltrane.html"});
  ASSERT_EQ(app.messageBoxes.size(), 1u);
  EXPECT_NE(app.messageBoxes[0].text.find("/nowhere/veltrane.html"), std::string::npos);
  app.advance(1000);
  EXPECT_EQ(events.back(), "tick@1000");
}

}  // namespace
}  // namespace veltrane::widgets
