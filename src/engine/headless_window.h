#pragma once

#include <string>

#include "engine/countdown_window.h"
#include "engine/module_state.h"
#include "store/alarm.h"

namespace veltrane {

// The window's part of the clock tick on plain data, for a run without a window. The shown
// values are a record of their own, which a caller may edit as a user edits the controls.
class HeadlessWindow : public CountdownWindow {
 public:
  // The announcement's room is taken once: a countdown's text never makes the heap grow.
  HeadlessWindow(TAlarm& alarm, ModuleState& state) : alarm_(alarm), state_(state) {
    announcement.reserve(kAnnouncementRoom);
  }

  void InputAll() override;
  void UpdateAll() override;
  void SetCaption(const std::string& text) override { caption = text; }
  void LockControls() override { locked = true; }
  void ShowAbortButton() override { abortShown = true; }
  void ShowExitButton() override { abortShown = false; }
  void BringWindowToFront() override { broughtToFront = true; }
  void StopTimer() override { timerStopped = true; }
  void StartTimer() override { timerStopped = false; }
  void LeaveShutdownMode() override;
  void AnnounceCountdown(const std::string& text) override { announcement = text; }
  void WithdrawAnnouncement() override { announcement.clear(); }
  void TellRefusal(const std::string& text) override {
    refusal = text;
    ++refusals;
  }
  void TellNoAnswerYet(const std::string& text) override { waiting = text; }
  void TellSaveFailure(const std::string& text) override {
    saveFailure = text;
    ++saveFailures;
  }
  bool CaptionVisible() const override { return captionVisible; }
  void SetTickInterval(std::uint32_t milliseconds) override { tickInterval = milliseconds; }

  ShutdownProgram shown{};  // the values "in the controls", password scrambled as stored
  bool startMinimized = false;
  bool disableHints = false;

  std::string caption;
  bool locked = false;
  bool abortShown = false;
  bool broughtToFront = false;
  bool timerStopped = false;
  static constexpr std::size_t kAnnouncementRoom = 128;
  // The last of each, so that a long run keeps no growing record.
  std::string announcement;  // "" once withdrawn
  std::string refusal;
  int refusals = 0;
  std::string waiting;  // what was said while the system had not answered yet
  std::string saveFailure;
  int saveFailures = 0;
  bool captionVisible = true;         // false: the window sits in the tray
  std::uint32_t tickInterval = 1000;  // as the last tick armed the timer

 private:
  TAlarm& alarm_;
  ModuleState& state_;
};

}  // namespace veltrane
