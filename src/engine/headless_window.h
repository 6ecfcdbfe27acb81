#pragma once

#include <string>
#include <vector>

#include "engine/countdown_window.h"
#include "engine/module_state.h"
#include "store/alarm.h"

namespace veltrane {

// The window's part of the clock tick on plain data, for a run without a window. The shown
// values are a record of their own, which a caller may edit as a user edits the controls.
class HeadlessWindow : public CountdownWindow {
 public:
  HeadlessWindow(TAlarm& alarm, ModuleState& state) : alarm_(alarm), state_(state) {}

  void InputAll() override;
  void UpdateAll() override;
  void SetCaption(const std::string& text) override { caption = text; }
  void LockControls() override { locked = true; }
  void ShowAbortButton() override { abortShown = true; }
  void BringWindowToFront() override { broughtToFront = true; }
  void StopTimer() override { timerStopped = true; }
  void LeaveShutdownMode() override;
  void AnnounceCountdown(const std::string& text) override { announcements.push_back(text); }
  void WithdrawAnnouncement() override { ++withdrawals; }
  void TellRefusal(const std::string& text) override { refusals.push_back(text); }

  ShutdownProgram shown{};  // the values "in the controls", password scrambled as stored
  bool startMinimized = false;
  bool disableHints = false;

  std::string caption;
  bool locked = false;
  bool abortShown = false;
  bool broughtToFront = false;
  bool timerStopped = false;
  std::vector<std::string> announcements;
  int withdrawals = 0;
  std::vector<std::string> refusals;

 private:
  TAlarm& alarm_;
  ModuleState& state_;
};

}  // namespace veltrane
