/*
 * Drives an application run without a real clock: time moves when a test calls advance, and
 * clicks, session ends and signals are plain method calls on PlainApplication. What the program
 * did is read back from records such as effects and messageBoxes. The fixture's handlers write
 * activations and ticks into one shared list, events, so that one comparison checks both their
 * order and their times. Behaviour during a modal dialog is driven from the onModal callback,
 * which acts while ShowModal has not yet returned.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "widgets/plain/plain_application.h"
#include "widgets/widgets.h"

namespace veltrane::widgets {
namespace {

// The expected texts follow from comparing the last byte with the full stop, 0x2E. The closing
// quote, the parenthesis, '!' and '-' (0x2D) lie below it and add nothing, while '/' (0x2F) and
// '?' lie above it and get one. The accented letter ends in byte 0xA9, which counts as above only
// when bytes compare as unsigned. An empty message stays empty.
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
  // Members are destroyed in reverse order, so the controls go before the forms that hold them and
  // the application goes last. Keep a new member below whatever its constructor refers to.
  PlainApplication app;
  Form form{app, "MainWindow"};
  Form dialog{app, "AboutBox"};
  SpeedButton ok{dialog, "OKButton"};
  Timer timer{form, "Timer1"};
  TrayIcon tray{form, "RxTrayIcon1"};
  std::vector<std::string> events;

  void SetUp() override {
    app.SetTitle("Veltrane 2.0.2");
    // The timer is off until the first activation turns it on, so a tick in the log also proves
    // that the activation came first. The interval is left at its default, which the expected
    // times show to be 1000.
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
  // The clock stops between two ticks, at 2500. Hiding and showing the form there would log a
  // second "activate" if activation were tied to each show, and the remaining 500 brings the tick
  // at 3000 on its unchanged schedule.
  app.advance(2500);
  form.Hide();
  form.Show();
  app.advance(500);
  EXPECT_EQ(events, (std::vector<std::string>{"activate", "tick@1000", "tick@2000", "tick@3000"}));
}

TEST_F(ApplicationTest, ATerminateBeforeRunEndsTheLoopAfterTheActivationBeforeAnyTick) {
  // The request is made before there is a loop to end. Run still shows and activates the form,
  // which enables the timer, yet 5000 of clock time brings no tick.
  app.Terminate();
  app.Run(form);
  app.advance(5000);
  EXPECT_TRUE(app.loopEnded());
  EXPECT_EQ(events, std::vector<std::string>{"activate"});
}

TEST_F(ApplicationTest, TerminateInAHandlerLetsItFinishAndStopsTheLoopAtItsNextTurn) {
  Timer other{form, "Timer2"};
  // Both timers are due at 1000. As "other" is missing from the expected log, the end must take
  // effect between two ticks due at the same moment, not after all that are due have run.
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

// Nobody may be there to click OK: the error box of a tick waits for nobody, so the next tick
// comes on time while it is open, and an error of every tick makes one box, not a pile.
TEST_F(ApplicationTest, AnErrorEscapingATickIsShownInABoxThatHoldsNoTick) {
  std::vector<std::uint64_t> ticks;
  timer.OnTimer = [&] {
    ticks.push_back(app.now());
    // The first tick passes and those at 2000, 3000 and 4000 throw, so three errors with the same
    // text have to share one box.
    if (ticks.size() >= 2) throw std::runtime_error("Registry key not found");
  };
  app.Run(form);
  app.advance(4000);
  EXPECT_EQ(ticks, (std::vector<std::uint64_t>{1000, 2000, 3000, 4000}));
  ASSERT_EQ(app.messageBoxes.size(), 1u) << "the same text while its box is open: one box";
  EXPECT_EQ(app.messageBoxes[0].text, "Registry key not found.");
  EXPECT_EQ(app.messageBoxes[0].caption, "Veltrane 2.0.2");
  EXPECT_EQ(app.messageBoxes[0].icon, MessageIcon::Error);
  EXPECT_FALSE(app.messageBoxes[0].waits);
  // The mark that a handler is running must be cleared when the handler leaves by an exception
  // too. Otherwise the ticks after the first error would be skipped as still running.
  EXPECT_FALSE(timer.Ticking());

  // Once read, the next error is told again.
  EXPECT_TRUE(app.answerModelessBox("Registry key not found."));
  EXPECT_FALSE(app.answerModelessBox("Registry key not found.")) << "closed already";
  // The tick at 5000 throws again. With the earlier box answered, the same text opens a new one,
  // and errorBoxes lists both because it keeps the closed box as well.
  app.advance(1000);
  EXPECT_EQ(app.errorBoxes(),
            (std::vector<std::string>{"Registry key not found.", "Registry key not found."}));
}

// The answer to a click: the user is there, and the box waits for OK.
TEST_F(ApplicationTest, AnErrorEscapingAClickHandlerIsShownToo) {
  SpeedButton exit{form, "SpeedButton6"};
  exit.OnClick = [] { throw std::runtime_error("Cannot save (disk full)"); };
  app.Run(form);
  EXPECT_TRUE(app.click(exit));
  // The text ends in ')', which sorts below the full stop, so none is added.
  EXPECT_EQ(app.errorBoxes(), std::vector<std::string>{"Cannot save (disk full)"});
  EXPECT_EQ(app.waitingBoxes(), 1u);
}

// A box asked for before the loop (a start-up notice) comes up after the main form, so that it
// is in front of it, and the first activation and the ticks go on while it is open; the end of
// the run takes it away, and nothing comes up after the end.
TEST_F(ApplicationTest, AModelessBoxComesUpWithTheMainFormAndHoldsNothing) {
  app.ShowModelessMessage("The machine plan cannot be read.", "Veltrane 2.0.2",
                          MessageIcon::Warning);
  EXPECT_TRUE(app.messageBoxes.empty()) << "not before the main form";
  app.ShowModelessMessage("The machine plan cannot be read.", "Veltrane 2.0.2",
                          MessageIcon::Warning);
  app.Run(form);
  ASSERT_EQ(app.messageBoxes.size(), 1u) << "asked twice, open once";
  EXPECT_FALSE(app.messageBoxes[0].waits);
  EXPECT_EQ(app.messageBoxes[0].icon, MessageIcon::Warning);
  // Gives the position of an effect in the record. One that was not recorded gives the size of the
  // list, which is less than no position, so a missing box fails the comparison below.
  const auto at = [&](const std::string& effect) {
    return std::find(app.effects.begin(), app.effects.end(), effect) - app.effects.begin();
  };
  EXPECT_LT(at("ModelessBox(The machine plan cannot be read.)"), at("Run(MainWindow)"))
      << "with the main form's show, as the loop starts";
  app.advance(2000);
  EXPECT_EQ(events, (std::vector<std::string>{"activate", "tick@1000", "tick@2000"}));
  EXPECT_EQ(app.OpenModelessMessages(),
            std::vector<std::string>{"The machine plan cannot be read."});

  app.Terminate();
  EXPECT_TRUE(app.OpenModelessMessages().empty());
  EXPECT_EQ(app.effectsStartingWith("CloseModelessBoxes").size(), 1u);
  app.ShowModelessMessage("Too late", "Veltrane 2.0.2", MessageIcon::Warning);
  // The count stays at one for two reasons: the late request opens nothing, and messageBoxes still
  // holds the box that the end of the run closed.
  EXPECT_EQ(app.messageBoxes.size(), 1u);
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
    // The dialog was opened at 500, so this moves the clock to 2500 and brings the ticks at 1000
    // and 2000 while ShowModal is still waiting. That is why both stand before "after ShowModal"
    // in the log.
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
  // The main form becomes the active form again when the dialog closes, but this is not recorded
  // as another activation.
  EXPECT_EQ(app.effectsStartingWith("Activate"),
            (std::vector<std::string>{"Activate(MainWindow)", "Activate(AboutBox)"}));
  EXPECT_EQ(app.ActiveForm(), &form);
}

TEST_F(ApplicationTest, ClosingTheMainFormAsksItsQueryAndEndsTheApplication) {
  int queries = 0;
  bool allow = false;
  form.OnCloseQuery = [&](bool& canClose) {
    ++queries;
    canClose = allow;
  };
  app.Run(form);
  // The result says that the request reached the form, not that the form closed: it is true here
  // although the query refuses.
  EXPECT_TRUE(app.closeForm(form));
  EXPECT_FALSE(app.Terminated());
  allow = true;
  EXPECT_TRUE(app.closeForm(form));
  EXPECT_TRUE(app.loopEnded());
  EXPECT_EQ(queries, 2);
}

TEST_F(ApplicationTest, TheSessionEndAndTerminationSignalsReachTheCloseQuery) {
  int queries = 0;
  // The handler leaves its argument alone, so the close goes through only if the argument starts
  // out as true.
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
  // The counter is shared by both applications. The session end asks once although it comes in two
  // steps, and the termination signal asks once.
  EXPECT_EQ(queries, 2);
}

TEST_F(ApplicationTest, MinimizeHideAndRestoreActOnlyWhenTheyChangeSomething) {
  app.Run(form);
  // The second round repeats each call in a state it has already reached. The exact list of
  // effects below would show any step that acted twice.
  for (int i = 0; i < 2; ++i) {
    app.Minimize();
    app.HideTaskbarEntry();
    tray.SetActive(true);
  }
  EXPECT_FALSE(app.OnScreen(form));
  EXPECT_TRUE(app.TaskbarEntryHidden());
  tray.OnClick = [&] {
    app.Restore();
    app.BringToFront();
    tray.SetActive(false);
  };
  EXPECT_TRUE(app.clickTray(tray));
  // The handler of the first click switched the icon off, so there is nothing left to click.
  EXPECT_FALSE(app.clickTray(tray));
  app.Restore();
  EXPECT_EQ(app.effects,
            (std::vector<std::string>{"Run(MainWindow)", "Activate(MainWindow)", "Minimize",
                                      "HideTaskbarEntry", "Restore", "Foreground(MainWindow)"}));
  EXPECT_TRUE(app.OnScreen(form));
  EXPECT_FALSE(app.TaskbarEntryHidden());
  EXPECT_EQ(app.foreground(), &form);
}

TEST_F(ApplicationTest, TheTaskbarEntryHidesOnlyWhenMinimisedAndATrayCanBringItBack) {
  app.Run(form);
  app.HideTaskbarEntry();
  EXPECT_FALSE(app.TaskbarEntryHidden()) << "not minimised";
  EXPECT_TRUE(app.OnScreen(form));

  app.notificationArea = false;
  app.Minimize();
  app.HideTaskbarEntry();
  EXPECT_FALSE(app.TaskbarEntryHidden()) << "no notification area";
  app.notificationArea = true;
  // The application is still minimised from before, so the same call that was refused now
  // succeeds. The fixture's tray icon is never activated here: what decides is whether there is a
  // notification area.
  app.HideTaskbarEntry();
  EXPECT_TRUE(app.TaskbarEntryHidden());
  EXPECT_EQ(app.effectsStartingWith("HideTaskbarEntry").size(), 1u);
  EXPECT_FALSE(app.clickTaskbarEntry()) << "no entry to click";
}

TEST_F(ApplicationTest, ARestoreFromTheTaskbarEntryEndsTheMinimisedStateSoMinimizeWorksAgain) {
  // Without a notification area the taskbar entry stays, which leaves it there to be clicked.
  app.notificationArea = false;
  app.Run(form);
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE(round);
    app.Minimize();
    app.HideTaskbarEntry();
    ASSERT_TRUE(app.IsMinimized());
    EXPECT_FALSE(app.OnScreen(form));
    ASSERT_TRUE(app.clickTaskbarEntry());
    EXPECT_FALSE(app.IsMinimized());
    EXPECT_TRUE(app.OnScreen(form));
  }
  // A restore from the taskbar does not pass through the program's own Restore call. If the
  // minimised state outlived it, the second round's Minimize would do nothing and the count would
  // stay at one.
  EXPECT_EQ(app.effectsStartingWith("Minimize").size(), 2u);
  app.Restore();
  EXPECT_EQ(app.effectsStartingWith("Restore").size(), 2u) << "nothing when not minimised";
}

TEST_F(ApplicationTest, ATerminateDuringAModalLoopClosesTheDialog) {
  // Nothing in the callback closes the dialog, so ShowModal can only come back with it hidden
  // because Terminate closes it.
  app.onModal = [&](Form&) { app.Terminate(); };
  app.Run(form);
  app.ShowModal(dialog);
  EXPECT_FALSE(dialog.Visible());
  EXPECT_FALSE(dialog.IsModal());
  EXPECT_TRUE(app.Terminated());
  app.ShowModal(dialog);
  EXPECT_FALSE(dialog.Visible()) << "nothing shows after the end";
}

TEST_F(ApplicationTest, AfterAFormHidesTheFocusGoesBackToTheInnermostModalForm) {
  Form other{app, "Other"};
  Form* broughtToFront = nullptr;
  app.onModal = [&](Form&) {
    // Showing and hiding a third form takes the focus away from the dialog and gives it up again.
    // BringToFront then has to pick the dialog, not the main form beneath it.
    other.Show();
    other.Hide();
    app.BringToFront();
    broughtToFront = app.foreground();
    app.click(ok);
  };
  app.Run(form);
  app.ShowModal(dialog);
  EXPECT_EQ(broughtToFront, &dialog);
  app.BringToFront();
  EXPECT_EQ(app.foreground(), &form) << "after the dialog, the main form";
}

// A tick runs while an earlier tick's handler still waits behind a nested loop (a modal
// dialog): it is skipped, while other timers go on.
TEST(TimerTest, ATickWhoseHandlerIsStillRunningIsSkippedWhileOtherTimersGoOn) {
  PlainApplication app;
  Form form{app, "MainWindow"};
  Form dialog{app, "AboutBox"};
  Timer timer{form, "Timer1"};
  Timer other{form, "Timer2"};
  other.SetInterval(300);
  int otherTicks = 0;
  other.OnTimer = [&] { ++otherTicks; };
  std::vector<std::uint64_t> ticks;
  timer.OnTimer = [&] {
    ticks.push_back(app.now());
    // Without this return the tick at 4000 would open the dialog a second time.
    if (ticks.size() > 1) return;
    app.ShowModal(dialog);
  };
  app.onModal = [&](Form& shown) {
    // The nested loop runs from 1000 to 3500. The other timer ticks there at 1200, 1500 and so on
    // up to 3300, eight times after the three at 300, 600 and 900. This timer's ticks at 2000 and
    // 3000 are dropped and not made up later, so its next one comes at 4000.
    app.advance(2500);
    shown.Close();
  };
  app.Run(form);
  app.advance(1000);
  EXPECT_EQ(ticks, std::vector<std::uint64_t>{1000});
  EXPECT_EQ(otherTicks, 11) << "three before, eight behind the nested loop";
  EXPECT_FALSE(timer.Ticking());
  app.advance(1000);
  EXPECT_EQ(ticks, (std::vector<std::uint64_t>{1000, 4000}));
}

TEST_F(ApplicationTest, AHelpFileThatIsMissingIsReportedAndTheProgramCarriesOn) {
  app.fileExists = [](const std::string& path) { return path == "/opt/veltrane/veltrane.html"; };
  app.Run(form);
  app.ShowHelp(form, "/opt/veltrane/veltrane.html");
  app.ShowHelp(form, "/nowhere/veltrane.html");
  EXPECT_EQ(app.helpShown, std::vector<std::string>{"/opt/veltrane/veltrane.html"});
  ASSERT_EQ(app.messageBoxes.size(), 1u);
  EXPECT_NE(app.messageBoxes[0].text.find("/nowhere/veltrane.html"), std::string::npos);
  // A tick after the failed call shows that the report does not hold up the loop.
  app.advance(1000);
  EXPECT_EQ(events.back(), "tick@1000");
}

}  // namespace
}  // namespace veltrane::widgets
