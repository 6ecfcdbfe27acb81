/*
 * Runs QtApplication with real forms, timers and message boxes, each test on a new instance made
 * by init inside the one QApplication of main. Run and ShowModal block, so the tests set up
 * handlers and single-shot timers beforehand, let these act while the loop runs, and check the
 * collected results after it returns. Tests that could wait for ever also queue a call of
 * QCoreApplication::exit after five seconds, to break off a loop that does not end by itself.
 */
#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QSessionManager>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "widgets/qt/qt_application.h"
#include "widgets/widgets.h"

using namespace veltrane::widgets;

class QtApplicationTest : public QObject {
  Q_OBJECT

 private:
  int argc_ = 0;
  std::unique_ptr<QtApplication> app_;

  // Whether the process holds a timerfd on CLOCK_REALTIME armed with TFD_TIMER_ABSTIME and
  // TFD_TIMER_CANCEL_ON_SET, as the kernel lists it in /proc/self/fdinfo.
  static bool HasArmedWallClockTimer() {
    // Each entry stands for one open file descriptor of this process.
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fdinfo")) {
      std::ifstream info(entry.path());
      const std::string text((std::istreambuf_iterator<char>(info)), {});
      // Both lines must come from the same descriptor. Clock 0 is CLOCK_REALTIME, and the flags
      // are 1 for TFD_TIMER_ABSTIME plus 2 for TFD_TIMER_CANCEL_ON_SET, which makes 3. The line
      // ends in the patterns keep longer numbers from matching.
      if (text.find("clockid: 0\n") != std::string::npos &&
          text.find("settime flags: 03\n") != std::string::npos)
        return true;
    }
    return false;
  }

  // Presses OK on the next message box, once it is up; its text goes to shown.
  void AnswerNextMessageBox(std::vector<std::string>& shown) {
    // Must be called before the box opens: the caller is then held up by the box, and this timer
    // fires inside the box's own event loop. The vector is captured by reference, so it has to
    // live until then.
    QTimer::singleShot(20, qApp, [&shown] {
      for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(window); box != nullptr && box->isVisible()) {
          shown.push_back(box->windowTitle().toStdString() + ": " + box->text().toStdString());
          box->accept();
          return;
        }
      }
    });
  }

 private slots:
  void init() { app_ = std::make_unique<QtApplication>(argc_, nullptr); }
  void cleanup() { app_.reset(); }

  void aTerminateBeforeRunEndsAfterTheActivationBeforeAnyTick() {
    Form form(*app_, "MainWindow");
    Timer timer(form, "Timer1");
    // Held back until OnActivate turns it on, so that a tick could only come after the activation.
    timer.SetEnabled(false);
    timer.SetInterval(1);
    std::vector<std::string> events;
    timer.OnTimer = [&] { events.push_back("tick"); };
    form.OnActivate = [&] {
      events.push_back("activate");
      timer.SetEnabled(true);
    };
    // Called before the loop exists: the request has to be remembered until Run, which still
    // delivers the activation first.
    app_->Terminate();
    QTimer::singleShot(5000, qApp, [] { QCoreApplication::exit(1); });
    app_->Run(form);
    QCOMPARE(events, std::vector<std::string>{"activate"});
  }

  void closingTheMainFormAsksTheQueryAndEndsTheRun() {
    Form form(*app_, "MainWindow");
    int queries = 0;
    // The first query makes the count 1 and refuses, as 1 > 1 is false; the second makes it 2 and
    // lets the form close.
    form.OnCloseQuery = [&](bool& canClose) { canClose = ++queries > 1; };
    form.OnActivate = [&] {
      QtApplication::WidgetOf(form)->close();
      // The second attempt comes from the event loop, which shows that the refused close left the
      // run going.
      QTimer::singleShot(10, qApp, [&form] { QtApplication::WidgetOf(form)->close(); });
    };
    app_->Run(form);
    QCOMPARE(queries, 2);
    QVERIFY(app_->Terminated());
  }

  void aTerminationSignalReachesTheCloseQueryAndEndsTheRun() {
    Form form(*app_, "MainWindow");
    int queries = 0;
    form.OnCloseQuery = [&](bool&) { ++queries; };
    // Unhandled, SIGTERM would end the whole test process; here it has to arrive as an ordinary
    // close of the main form.
    form.OnActivate = [] { std::raise(SIGTERM); };
    QTimer::singleShot(5000, qApp, [] { QCoreApplication::exit(1); });
    app_->Run(form);
    QCOMPARE(queries, 1);
    QVERIFY(app_->Terminated());
  }

  // The autostart entry starts Veltrane at every logon: a session manager that restored it too
  // (xfce4-session after a log off that saved the session) would start a second copy.
  void theSessionManagerIsToldNeverToRestartIt() {
    auto* manager = qApp->findChild<QSessionManager*>();
    QVERIFY2(manager != nullptr, "Qt made no session manager");
    for (const auto request :
         {&QGuiApplication::commitDataRequest, &QGuiApplication::saveStateRequest}) {
      // Set to another value first, so that a RestartNever left over from the round before cannot
      // satisfy the check.
      manager->setRestartHint(QSessionManager::RestartIfRunning);
      (qApp->*request)(*manager);
      QCOMPARE(manager->restartHint(), QSessionManager::RestartNever);
    }
  }

  void timersKeepTickingInAModalLoop() {
    Form form(*app_, "MainWindow");
    Form dialog(*app_, "AboutBox");
    dialog.SetBorderStyle(BorderStyle::Dialog);
    Timer timer(form, "Timer1");
    timer.SetInterval(10);
    int ticks = 0;
    // Stays at -1 if ShowModal never returns, which differs from a return without ticks.
    int ticksAfterModal = -1;
    timer.OnTimer = [&] {
      // The ticks come from the main form's timer while the dialog's loop runs; the fifth closes
      // the dialog and so lets ShowModal return.
      if (++ticks == 5) dialog.Close();
    };
    form.OnActivate = [&] {
      app_->ShowModal(dialog);
      // Noted before Terminate, so it holds the ticks made during the modal loop.
      ticksAfterModal = ticks;
      app_->Terminate();
    };
    QTimer::singleShot(5000, qApp, [] { QCoreApplication::exit(1); });
    app_->Run(form);
    QCOMPARE(ticksAfterModal, 5);
    QVERIFY(!dialog.Visible());
  }

  // A sleep longer than a second runs on the wall clock (a timerfd on CLOCK_REALTIME, absolute,
  // cancelled when the clock is set), so that a suspend cannot stretch it; and it repeats.
  void aLongIntervalSleepsOnTheWallClockAndRepeats() {
    Form form(*app_, "MainWindow");
    Timer timer(form, "Timer1");
    timer.SetEnabled(false);
    // Just over the one second above which the wall clock is used.
    timer.SetInterval(1100);
    QElapsedTimer elapsed;
    std::vector<qint64> ticks;
    bool wallClockTimerArmed = false;
    timer.OnTimer = [&] {
      ticks.push_back(elapsed.elapsed());
      if (ticks.size() == 2) app_->Terminate();
    };
    form.OnActivate = [&] {
      timer.SetEnabled(true);
      elapsed.start();
      // Looked up while the first sleep is still pending, as the timer has to be armed at that
      // moment.
      wallClockTimerArmed = HasArmedWallClockTimer();
    };
    QTimer::singleShot(5000, qApp, [] { QCoreApplication::exit(1); });
    app_->Run(form);
    QVERIFY(wallClockTimerArmed);
    // A failed QCOMPARE leaves the function, so the indexing below is reached only with two ticks.
    QCOMPARE(ticks.size(), std::size_t{2});
    QVERIFY(ticks[0] >= 1100);
    // The second sleep has to last the full interval again, counted from the first tick.
    QVERIFY(ticks[1] - ticks[0] >= 1100);
  }

  void anEscapedErrorShowsTheErrorBoxAndTheLoopGoesOn() {
    app_->SetTitle("Veltrane 2.0.2");
    Form form(*app_, "MainWindow");
    Timer timer(form, "Timer1");
    timer.SetInterval(10);
    int ticks = 0;
    std::vector<std::string> shown;
    timer.OnTimer = [&] {
      ++ticks;
      if (ticks == 1) {
        // Stopped before the throw, so that no tick arrives while the error box is open.
        timer.SetEnabled(false);
        AnswerNextMessageBox(shown);
        throw std::runtime_error("Registry key not found");
      }
      if (ticks == 2) app_->Terminate();
    };
    // The first tick comes after about 10 ms and the box is answered some 20 ms later, so this
    // normally finds the box closed. The second tick then proves that the loop outlived the
    // exception.
    QTimer::singleShot(50, qApp, [&timer] { timer.SetEnabled(true); });
    QTimer::singleShot(5000, qApp, [] { QCoreApplication::exit(1); });
    app_->Run(form);
    // AnswerNextMessageBox puts the colon between title and text. The final full stop is not part
    // of the exception's message; the error box adds it.
    QCOMPARE(shown, std::vector<std::string>{"Veltrane 2.0.2: Registry key not found."});
    QCOMPARE(ticks, 2);
  }

  void aMissingHelpFileIsReported() {
    app_->SetTitle("Veltrane 2.0.2");
    Form form(*app_, "MainWindow");
    form.Show();
    std::vector<std::string> shown;
    // Queued first, because ShowHelp does not return until the box is answered.
    AnswerNextMessageBox(shown);
    app_->ShowHelp(form, "/nonexistent/veltrane.html");
    QCOMPARE(shown.size(), std::size_t{1});
    QVERIFY(shown[0].find("/nonexistent/veltrane.html") != std::string::npos);
  }

  void minimizeHideAndRestoreTakeTheWindowsOffAndBack() {
    Form form(*app_, "MainWindow");
    form.SetClientSize(100, 100);
    form.Show();
    QWidget* window = QtApplication::WidgetOf(form);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    // The hook replaces the real look-up of a notification area, so the result does not depend on
    // the desktop the test runs on.
    app_->SetTrayAvailableHook([] { return true; });
    app_->Minimize();
    app_->HideTaskbarEntry();
    // A second Minimize on a window already hidden must not disturb the state: a single Restore
    // still brings everything back.
    app_->Minimize();
    QVERIFY(app_->IsMinimized());
    QVERIFY(!window->isVisible());
    app_->Restore();
    QVERIFY(!app_->IsMinimized());
    QVERIFY(window->isVisible());
    QVERIFY(!window->isMinimized());
    app_->SetTrayAvailableHook(nullptr);
  }

  void withoutANotificationAreaTheWindowKeepsItsTaskbarEntry() {
    Form form(*app_, "MainWindow");
    form.SetClientSize(100, 100);
    form.Show();
    QWidget* window = QtApplication::WidgetOf(form);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    app_->SetTrayAvailableHook([] { return false; });
    app_->Minimize();
    app_->HideTaskbarEntry();
    QVERIFY(app_->IsMinimized());
    // Qt counts a minimised window as visible and a hidden one as not, so this tells the two
    // apart.
    QVERIFY(window->isVisible());
    app_->Restore();
    QVERIFY(!window->isMinimized());
    app_->SetTrayAvailableHook(nullptr);
  }

  // Without a notification area the window stays in the taskbar; the user brings it back
  // from there (the window manager restores it), and Minimize must work again afterwards.
  void aRestoreByTheWindowManagerEndsTheMinimisedState() {
    Form form(*app_, "MainWindow");
    form.SetClientSize(100, 100);
    form.Show();
    QWidget* window = QtApplication::WidgetOf(form);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    app_->SetTrayAvailableHook([] { return false; });
    // The second round shows that Minimize is not still blocked by the state of the first.
    for (int round = 1; round <= 2; ++round) {
      app_->Minimize();
      app_->HideTaskbarEntry();
      QVERIFY(app_->IsMinimized());
      QVERIFY(window->isMinimized());
      // Clears only the minimised bit and keeps the other states, as a restore from the taskbar
      // would, without going through Restore.
      window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
      QVERIFY(!app_->IsMinimized());
    }
    app_->SetTrayAvailableHook(nullptr);
  }

  void aTerminateDuringAModalLoopClosesTheDialog() {
    Form form(*app_, "MainWindow");
    Form dialog(*app_, "AboutBox");
    dialog.SetBorderStyle(BorderStyle::Dialog);
    // Starts as true, so the test also fails if ShowModal never returns.
    bool shownAfterModal = true;
    form.OnActivate = [&] {
      // Queued before ShowModal, which blocks; the call therefore arrives inside the dialog's
      // loop.
      QTimer::singleShot(10, qApp, [this] { app_->Terminate(); });
      app_->ShowModal(dialog);
      shownAfterModal = dialog.Visible() || QtApplication::WidgetOf(dialog)->isVisible();
    };
    QTimer::singleShot(5000, qApp, [] { QCoreApplication::exit(1); });
    app_->Run(form);
    QVERIFY(!shownAfterModal);
    QVERIFY(app_->Terminated());
  }

  void theFormHasAFixedFrameWithOnlyTheCloseBoxAndIsCentred() {
    Form form(*app_, "MainWindow");
    form.SetClientSize(351, 382);
    form.Show();
    QWidget* window = QtApplication::WidgetOf(form);
    QCOMPARE(window->size(), QSize(351, 382));
    // Equal limits are what fix the size of the window.
    QCOMPARE(window->minimumSize(), window->maximumSize());
    const Qt::WindowFlags flags = window->windowFlags();
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(flags.testFlag(Qt::WindowSystemMenuHint));
    QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
    Form dialog(*app_, "AboutBox");
    dialog.SetBorderStyle(BorderStyle::Dialog);
    const Qt::WindowFlags dialogFlags = QtApplication::WidgetOf(dialog)->windowFlags();
    // The window type shares its value with the hint flags, so the mask takes it out before the
    // comparison.
    QCOMPARE(dialogFlags & Qt::WindowType_Mask, Qt::Dialog);
    QVERIFY(!dialogFlags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(dialogFlags.testFlag(Qt::WindowCloseButtonHint));
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // The whole frame, title bar included, is centred in the area that panels leave free.
    QCOMPARE(window->frameGeometry().center(), area.center());
  }

  void aDialogMovedByTheUserIsCentredAgainAtItsNextShow() {
    Form dialog(*app_, "AboutBox");
    dialog.SetBorderStyle(BorderStyle::Dialog);
    dialog.SetClientSize(334, 139);
    QWidget* window = QtApplication::WidgetOf(dialog);
    const QPoint centre = QGuiApplication::primaryScreen()->availableGeometry().center();
    for (int showing = 1; showing <= 2; ++showing) {
      dialog.Show();
      QCOMPARE(window->frameGeometry().center(), centre);
      window->move(window->pos() + QPoint(40, 30));
      // Makes sure the move took effect; otherwise the second showing would find the dialog
      // centred without any work.
      QVERIFY(window->frameGeometry().center() != centre);
      dialog.Hide();
    }
  }

  void anAcceleratorClicksWithoutLatching() {
    Form form(*app_, "MainWindow");
    form.SetClientSize(200, 100);
    SpeedButton now(form, "SpeedButton8");
    now.SetBounds(6, 14, 155, 31);
    // The ampersand makes the w the accelerator, which is why Alt+W is sent below.
    now.SetCaption("...no&w!");
    // The button belongs to a group and must still be up after the click.
    now.SetGroupIndex(1);
    int clicks = 0;
    now.OnClick = [&] { ++clicks; };
    form.Show();
    QWidget* window = QtApplication::WidgetOf(form);
    window->activateWindow();
    // Shortcuts act only in the active window, so the key has to wait for it.
    QVERIFY(QTest::qWaitForWindowActive(window));
    QTest::keyClick(window, Qt::Key_W, Qt::AltModifier);
    QCOMPARE(clicks, 1);
    QVERIFY(!now.Down());
  }

  // F1 presses the form's help button from a control that has the focus; Shift+F1 does not.
  void f1PressesTheHelpButtonFromTheFocusedControl() {
    Form form(*app_, "MainWindow");
    form.SetClientSize(200, 100);
    SpeedButton help(form, "SpeedButton7");
    help.SetBounds(6, 14, 80, 31);
    help.SetCaption("&Help");
    CheckBox box(form, "CheckBox1");
    box.SetBounds(6, 50, 100, 17);
    form.SetHelpButton(&help);
    int clicks = 0;
    help.OnClick = [&] { ++clicks; };
    form.Show();
    QWidget* window = QtApplication::WidgetOf(form);
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    QWidget* focused = QtApplication::WidgetOf(box);
    focused->setFocus();
    // Sent to the check box and not to the form, so the key has to find its way from the focused
    // control to the help button.
    QTest::keyClick(focused, Qt::Key_F1);
    QTest::keyClick(focused, Qt::Key_F1, Qt::ShiftModifier);
    // Delivers what is still queued, so that a late click caused by Shift+F1 would be counted too.
    QCoreApplication::processEvents();
    QCOMPARE(clicks, 1);
  }
};

int main(int argc, char** argv) {
  // Has to exist before any test runs, since the tests hang their timers on qApp, and outlives
  // every QtApplication that init makes.
  QApplication app(argc, argv);
  QtApplicationTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "qt_application_test.moc"
