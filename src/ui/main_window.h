#pragma once

#include <array>
#include <optional>
#include <string>

#include "engine/clock_tick.h"
#include "engine/countdown_window.h"
#include "engine/module_state.h"
#include "store/alarm.h"
#include "system/system.h"
#include "widgets/widgets.h"

namespace veltrane {

class TAboutBox;

// The one main window: one shutdown program at a time, the two options and the commands. It
// owns the clock tick, is the window the tick talks to, and ends the run when asked to.
// Controls are public under their layout names, as the form's designer would publish them.
class TMainWindow final : public widgets::Form, public CountdownWindow, public EndRequest {
 public:
  // The Info dialog is made before this window and outlives it.
  TMainWindow(widgets::Application& app, TAlarm& alarm, System& system, ModuleState& state,
              TAboutBox& aboutBox);
  ~TMainWindow() override;

  // Reads every control into program SelectedProgram and the two options.
  void InputAll() override;
  // Shows program SelectedProgram and the two options.
  void UpdateAll() override;
  // The title bar's text.
  void SetCaption(const std::string& caption) override;
  // Disables the 29 editing and command controls for the rest of the run.
  void LockControls() override;
  // Exit reads "&Abort!" in large red letters.
  void ShowAbortButton() override;
  // Exit back in its own caption and font.
  void ShowExitButton() override;
  // Back from the tray, in front, the foreground window.
  void BringWindowToFront() override;
  // Stops Timer1.
  void StopTimer() override;
  // Starts Timer1 again.
  void StartTimer() override;
  // Unlocks the controls, Exit in place of Abort, Timer1 on again.
  void LeaveShutdownMode() override;
  // A notice with Abort, where the user looks.
  void AnnounceCountdown(const std::string& text) override;
  void WithdrawAnnouncement() override;
  // The window back in front and a notice with the reason; no box waits for an answer.
  void TellRefusal(const std::string& text) override;
  // A notice without Abort.
  void TellNoAnswerYet(const std::string& text) override;
  // Standard error and a notice that stays after the run.
  void TellSaveFailure(const std::string& text) override;
  // False while the window sits in the tray.
  bool CaptionVisible() const override;
  // Re-arms Timer1 for the next tick that matters.
  void SetTickInterval(std::uint32_t milliseconds) override;
  // Asks the application to end.
  void Terminate() override;

  // Into the notification area.
  void Mini();

  // Event handlers, named after their control and event.
  void FormActivate();
  void FormCloseQuery(bool& canClose);
  void Timer1Timer();
  void SpeedButton1Click();
  void SpeedButton2Click();
  void SpeedButton3Click();
  void SpeedButton5Click();
  void SpeedButton6Click();
  void SpeedButton7Click();
  void SpeedButton8Click();
  void BitBtn1Click();
  void RxTrayIcon1Click();

  // Containers and controls, each container before its children.
  widgets::Panel Panel1;
  widgets::Panel Panel3;
  widgets::Panel Panel4;
  widgets::Panel Panel2;
  widgets::GroupBox GroupBox10;
  widgets::GroupBox GroupBox9;
  widgets::Bevel Bevel2;
  widgets::GroupBox GroupBox1;
  widgets::GroupBox GroupBox5;
  widgets::GroupBox GroupBox2;
  widgets::GroupBox GroupBox3;
  widgets::GroupBox GroupBox4;
  widgets::GroupBox GroupBox13;
  widgets::GroupBox GroupBox11;
  widgets::GroupBox GroupBox7;
  widgets::GroupBox GroupBox8;
  widgets::GroupBox GroupBox6;

  widgets::Label Label1;
  widgets::Label Label2;

  widgets::SpeedButton Monday;
  widgets::Label Label4;
  widgets::SpeedButton Tuesday;
  widgets::Label Label5;
  widgets::SpeedButton Wednesday;
  widgets::Label Label7;
  widgets::SpeedButton Thursday;
  widgets::Label Label6;
  widgets::SpeedButton Friday;
  widgets::Label Label8;
  widgets::SpeedButton Saturday;
  widgets::Label Label9;
  widgets::SpeedButton Sunday;
  widgets::Label Label10;

  widgets::Label Label12;
  widgets::Label Label13;
  widgets::SpinEdit SpinEdit1;
  widgets::SpinEdit SpinEdit2;

  widgets::RadioButton ShutDown;
  widgets::RadioButton Reboot;
  widgets::RadioButton PowerOff;
  widgets::RadioButton LogOff;

  widgets::CheckBox Forced;
  widgets::SpeedButton SpeedButton3;
  widgets::CheckBox CheckBox3;
  widgets::SpeedButton SpeedButton8;

  widgets::CheckBox AutoLogon;
  widgets::Label UsernameLabel;
  widgets::Edit UsernameEdit;
  widgets::Label PasswordLabel;
  widgets::Edit PasswordEdit;

  widgets::SpinEdit SpinEdit5;
  widgets::Label Label11;
  widgets::SpinEdit SpinEdit4;
  widgets::Label Label3;
  widgets::SpinEdit SpinEdit3;
  widgets::Label Label14;

  widgets::SpeedButton SpeedButton1;
  widgets::SpeedButton SpeedButton2;

  widgets::CheckBox CheckBox1;
  widgets::CheckBox CheckBox2;

  widgets::SpeedButton SpeedButton5;
  widgets::SpeedButton SpeedButton7;
  widgets::SpeedButton SpeedButton4;
  widgets::SpeedButton SpeedButton6;

  widgets::Timer Timer1;
  widgets::TrayIcon RxTrayIcon1;

 private:
  // Places, texts, hints, ranges, fonts, colours and tab order of every control.
  void LayOut();
  void LayOutProgramControls();
  void LayOutSideControls();
  void LayOutCommands();
  // Names and roles that screen readers read.
  void NameControlsForScreenReaders();
  // The heading as one text: "Settings for shutdown program #" and the number.
  void NameHeadingForScreenReaders();
  void AnnounceShownProgram();
  // Connects each event to its handler.
  void WireEvents();
  // The controls a countdown disables.
  std::array<widgets::Control*, 29> LockedControls();
  // One tick at once when the window comes back from the tray.
  void TickOnShow();
  // Enables Timer1 aimed at the next tick that matters.
  void ArmTimer();
  // The tray icon's tooltip: the title, and during a countdown what comes in how long.
  void ShowTimeLeftInTray();

  widgets::Application& app_;
  TAlarm& alarm_;
  System& system_;
  ModuleState& state_;
  TAboutBox& aboutBox_;
  ClockTick tick_;
  std::optional<widgets::Font> exitFont_;  // Exit's own font, before Abort took it over
};

}  // namespace veltrane
