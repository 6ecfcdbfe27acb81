#include "ui/main_window.h"

#include <array>
#include <cstdio>

#include "engine/exit_action.h"
#include "ui/about_box.h"
#include "ui/product_name.h"

namespace veltrane {
namespace {

constexpr const char* kHelpFileName = "VELTRANE.HLP";

// At the end nothing keeps the plan once the window has gone.
constexpr const char* kLostAtEnd = " What was changed since is lost as Veltrane ends.";

// Standard error is where a session's log (or the terminal that started Veltrane) keeps it.
void WriteToStandardError(const std::string& text) {
  std::fprintf(stderr, "veltrane: %s\n", text.c_str());
  std::fflush(stderr);
}

}  // namespace

TMainWindow::~TMainWindow() = default;

void TMainWindow::WireEvents() {
  OnActivate = [this] { FormActivate(); };
  OnCloseQuery = [this](bool& canClose) { FormCloseQuery(canClose); };
  Timer1.OnTimer = [this] { Timer1Timer(); };
  RxTrayIcon1.OnClick = [this] { RxTrayIcon1Click(); };
  app_.OnRestoredFromOutside = [this] {
    // Back on the screen: the caption shows the clock again at once.
    if (!RxTrayIcon1.Active()) return;
    RxTrayIcon1.SetActive(false);
    TickOnShow();
  };
  SpeedButton1.OnClick = [this] { SpeedButton1Click(); };
  SpeedButton2.OnClick = [this] { SpeedButton2Click(); };
  SpeedButton3.OnClick = [this] { SpeedButton3Click(); };
  SpeedButton4.OnClick = [this] { BitBtn1Click(); };
  SpeedButton5.OnClick = [this] { SpeedButton5Click(); };
  SpeedButton6.OnClick = [this] { SpeedButton6Click(); };
  SpeedButton7.OnClick = [this] { SpeedButton7Click(); };
  SpeedButton8.OnClick = [this] { SpeedButton8Click(); };
  // The notice's Abort is the Abort button; it is offered only with a countdown's notice.
  app_.OnNoticeAbort = [this] {
    if (state_.ShutdownInProgress) SpeedButton6Click();
  };
  app_.OnNoticeClick = [this] { BringWindowToFront(); };
}

void TMainWindow::SetCaption(const std::string& caption) {
  widgets::Form::SetCaption(caption);
}

void TMainWindow::StopTimer() {
  Timer1.SetEnabled(false);
}

void TMainWindow::StartTimer() {
  ArmTimer();
}

// A timer enabled on its old interval would tick at whatever point of the second it was
// enabled, and the clock on the caption would lag the wall clock by that much for the run.
void TMainWindow::ArmTimer() {
  Timer1.SetInterval(tick_.NextTickInterval());
  Timer1.SetEnabled(true);
}

bool TMainWindow::CaptionVisible() const {
  return !RxTrayIcon1.Active();
}

void TMainWindow::SetTickInterval(std::uint32_t milliseconds) {
  Timer1.SetInterval(milliseconds);
}

// The window has been away in the tray, where the timer slept until the next minute: one tick
// at once makes the caption current and puts the timer back on seconds.
void TMainWindow::TickOnShow() {
  if (Timer1.Enabled()) Timer1.Tick();
}

void TMainWindow::Terminate() {
  app_.Terminate();
}

std::array<widgets::Control*, 29> TMainWindow::LockedControls() {
  return {&Monday,       &Tuesday,      &Wednesday,    &Thursday,     &Friday,       &Saturday,
          &Sunday,       &SpinEdit1,    &SpinEdit2,    &SpinEdit3,    &SpinEdit4,    &SpinEdit5,
          &ShutDown,     &Reboot,       &PowerOff,     &LogOff,       &Forced,       &CheckBox1,
          &CheckBox2,    &CheckBox3,    &SpeedButton1, &SpeedButton2, &SpeedButton3, &SpeedButton4,
          &SpeedButton7, &SpeedButton8, &AutoLogon,    &UsernameEdit, &PasswordEdit};
}

void TMainWindow::LockControls() {
  for (widgets::Control* control : LockedControls()) control->SetEnabled(false);
}

void TMainWindow::LeaveShutdownMode() {
  for (widgets::Control* control : LockedControls()) control->SetEnabled(true);
  ShowExitButton();
  // The logon controls follow the shown program and the platform again.
  UpdateAll();
  ArmTimer();
}

void TMainWindow::AnnounceCountdown(const std::string& text) {
  // On Windows the notice comes from the tray icon, shown for it with the time left.
  ShowTimeLeftInTray();
  app_.ShowNotice({kProductName, text, true, true});
  // The notice may be missing (no notification service) or unread; a screen reader's user
  // hears it here, and the caption with the time left through the reader's title command.
  Announce(text);
}

// The focus stays on Back or Next: only the heading, away from it, shows the new program.
void TMainWindow::AnnounceShownProgram() {
  Announce(Label1.AccessibleName());
}

void TMainWindow::WithdrawAnnouncement() {
  app_.CloseNotice();
}

// Said three ways, since a notification service may not be there: a notice, a box in front of
// the window that waits for nobody (the clock and the next program go on), standard error.
void TMainWindow::TellRefusal(const std::string& text) {
  BringWindowToFront();
  app_.ShowNotice({kProductName, text, true, false});
  app_.ShowModelessMessage(text, app_.Title(), widgets::MessageIcon::Warning);
  std::fprintf(stderr, "veltrane: %s\n", text.c_str());
}

void TMainWindow::TellSaveFailure(const std::string& text) {
  WriteToStandardError(text);
  app_.ShowNotice({kProductName, text, true, false, true});
}

// No Abort on this notice: the request is already with the system, and ending Veltrane does
// not withdraw it.
void TMainWindow::TellNoAnswerYet(const std::string& text) {
  app_.ShowNotice({kProductName, text, true, false});
}

void TMainWindow::ShowExitButton() {
  if (!exitFont_) return;
  SpeedButton6.SetCaption("E&xit");
  SpeedButton6.SetFont(*exitFont_);
}

void TMainWindow::ShowAbortButton() {
  if (!exitFont_) exitFont_ = SpeedButton6.GetFont();
  SpeedButton6.SetCaption("&Abort!");
  widgets::Font font = SpeedButton6.GetFont();
  font.points = 13;
  font.color = widgets::colors::Red;
  SpeedButton6.SetFont(font);
}

void TMainWindow::BringWindowToFront() {
  if (app_.IsMinimized()) app_.Restore();
  app_.BringToFront();
  RxTrayIcon1.SetActive(false);
  app_.SetForegroundWindow(*this);
}

void TMainWindow::Mini() {
  if (!app_.IsMinimized()) app_.Minimize();
  app_.HideTaskbarEntry();
  // Without a notification area (GNOME without an extension, a bare window manager) the
  // window stays minimised with its taskbar entry, whose title goes on showing the clock; an
  // icon nobody can see would stop that clock and could bring nothing back.
  if (!app_.TaskbarEntryHidden()) return;
  ShowTimeLeftInTray();
  RxTrayIcon1.SetActive(true);
}

// In the tray nobody sees the caption: the icon's tooltip says what a countdown will do and
// when. Kept current on every tick, since a notice may put the icon there while the window
// is shown; the setter passes on only a changed text.
void TMainWindow::ShowTimeLeftInTray() {
  std::string hint = kProductName;
  if (state_.ShutdownInProgress) {
    const std::int64_t left = tick_.CountdownSecondsLeft();
    hint += std::string("\r\n") + ActionTitle(ExitFlags(state_.EditBuffer)) + " in " +
            DescribeSpan(left);
  }
  RxTrayIcon1.SetHint(std::move(hint));
}

void TMainWindow::FormActivate() {
  UpdateAll();
  ArmTimer();
  if (alarm_.StartMinimized()) Mini();
  // A click made by the program: the handler runs, the Now button does not latch.
  if (state_.RunNowAtStart) SpeedButton8.Click();
}

void TMainWindow::FormCloseQuery(bool& canClose) {
  InputAll();
  UpdateAll();
  StopTimer();
  // The session's end or a signal may be behind the close: nothing here may wait for a person.
  if (const std::string failure = alarm_.SaveSettings(); !failure.empty())
    TellSaveFailure(failure + kLostAtEnd);
  canClose = true;
}

void TMainWindow::Timer1Timer() {
  // A panel that ended while the window sat in its tray would leave no way back.
  app_.RestoreIfNotificationAreaGone();
  tick_.Timer1Timer();
  ShowTimeLeftInTray();
}

void TMainWindow::SpeedButton1Click() {
  InputAll();
  UpdateAll();
  --state_.SelectedProgram;
  if (state_.SelectedProgram == 0) state_.SelectedProgram = kProgramCount;
  UpdateAll();
  AnnounceShownProgram();
}

void TMainWindow::SpeedButton2Click() {
  InputAll();
  UpdateAll();
  ++state_.SelectedProgram;
  if (state_.SelectedProgram > kProgramCount) state_.SelectedProgram = 1;
  UpdateAll();
  AnnounceShownProgram();
}

void TMainWindow::SpeedButton3Click() {
  InputAll();
  UpdateAll();
}

void TMainWindow::SpeedButton5Click() {
  Mini();
}

void TMainWindow::SpeedButton6Click() {
  StopTimer();
  InputAll();
  UpdateAll();
  // A person clicked Exit (or the notice's Abort) and is there to read the box; the clock has
  // stopped, so it holds nothing back.
  if (const std::string failure = alarm_.SaveSettings(); !failure.empty()) {
    WriteToStandardError(failure + kLostAtEnd);
    app_.ShowMessage(failure + kLostAtEnd, kProductName, widgets::MessageIcon::Warning);
  }
  app_.Terminate();
}

void TMainWindow::SpeedButton7Click() {
  app_.ShowHelp(*this, ExecutableDirectory(system_) + kHelpFileName);
}

void TMainWindow::SpeedButton8Click() {
  tick_.StartCountdown(ClockTick::Choice::ShownProgram);
}

void TMainWindow::BitBtn1Click() {
  app_.ShowModal(aboutBox_);
}

void TMainWindow::RxTrayIcon1Click() {
  app_.Restore();
  app_.BringToFront();
  RxTrayIcon1.SetActive(false);
  TickOnShow();
}

}  // namespace veltrane
