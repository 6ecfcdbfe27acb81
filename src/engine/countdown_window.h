#pragma once

#include <cstdint>
#include <string>

namespace veltrane {

// What the clock tick needs of the window. The main window implements it; a plain-data
// object implements it for a run without a window.
class CountdownWindow {
 public:
  virtual ~CountdownWindow() = default;
  // Stores the shown values as program SelectedProgram, with the two options.
  virtual void InputAll() = 0;
  // Loads program SelectedProgram into EditBuffer and shows it.
  virtual void UpdateAll() = 0;
  // Sets the window's caption.
  virtual void SetCaption(const std::string& caption) = 0;
  // Disables the editing and command controls, all but Minimize and Exit.
  virtual void LockControls() = 0;
  // Shows Exit as the red Abort button.
  virtual void ShowAbortButton() = 0;
  // Shows Exit as itself again.
  virtual void ShowExitButton() = 0;
  // Back from the tray, in front, the foreground window.
  virtual void BringWindowToFront() = 0;
  // No further ticks come.
  virtual void StopTimer() = 0;
  // Ticks come again after a stop.
  virtual void StartTimer() = 0;
  // Back from shutdown-in-progress: the controls unlocked, Exit in place of Abort, the timer
  // ticking again.
  virtual void LeaveShutdownMode() = 0;

  // Telling the user never waits for an answer: nobody may be at the machine, and the clock
  // must go on for the next program of the plan.
  // A countdown started: what will happen and when, where the user looks even with the
  // window hidden, with a way to abort it.
  virtual void AnnounceCountdown(const std::string& text) = 0;
  // The countdown is over; its announcement goes.
  virtual void WithdrawAnnouncement() = 0;
  // The system refused the action: what and why.
  virtual void TellRefusal(const std::string& text) = 0;
  // The action was asked for and the system has not answered yet: say so; it is not a
  // refusal.
  virtual void TellNoAnswerYet(const std::string& text) = 0;
  // A save failed: what and why, where the user looks (also on standard error), in words that
  // outlive the run; never a box that waits, since an action or the end may follow at once.
  virtual void TellSaveFailure(const std::string& text) = 0;
  // Whether the caption is on the screen (false while the window sits in the tray).
  virtual bool CaptionVisible() const = 0;
  // The next tick comes after this many milliseconds by the wall clock; a stopped timer
  // stays stopped.
  virtual void SetTickInterval(std::uint32_t milliseconds) = 0;
};

}  // namespace veltrane
