#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "engine/countdown_window.h"
#include "engine/module_state.h"
#include "engine/run_memory.h"
#include "store/alarm.h"
#include "system/system.h"

namespace veltrane {

// The one-second tick: keeps store and window in step, shows the clock or the countdown,
// finds a due program and, when the countdown has run out, performs the action.
class ClockTick {
 public:
  enum class Choice { DueProgram, ShownProgram };

  ClockTick(TAlarm& alarm, System& system, CountdownWindow& window, ModuleState& state,
            EndRequest& application);

  // The tick of Timer1.
  void Timer1Timer();
  // Enters the shutdown-in-progress state with the due or the shown program, and remembers
  // it as begun in this minute.
  void StartCountdown(Choice choice);
  // Milliseconds by the wall clock until the next tick that matters: just past the start of
  // the next second while the caption is on the screen or a countdown runs, otherwise just
  // past the start of the next minute, when the due check can next find something.
  std::uint32_t NextTickInterval();
  // The countdown's seconds left as its last tick counted them.
  std::int64_t CountdownSecondsLeft() const;

  // Whole seconds of a millisecond counter value.
  static std::int32_t TickSeconds(std::uint32_t milliseconds);
  // The seconds reading now, corrected for one wrap since start.
  std::int32_t NowSeconds(std::int32_t start);

 private:
  // StartCountdown with the local time of the tick that found the program due.
  void StartCountdownAt(Choice choice, const SystemTime& now);
  // The system refused the action: the run goes on idle and the user is told why.
  void ResumeAfterRefusal(const std::string& message);
  // The action was asked for and the system has not answered: the run waits for the answer,
  // still in shutdown-in-progress, with the clock going.
  void AwaitAnswer();
  // A tick while the answer is awaited: looks for it without waiting.
  void LookForAnswer();
  // Counts the countdown's seconds on at a tick of the second that now reads.
  void CountSecond(const SystemTime& now);

  // The program whose action was last refused, and when.
  struct Refused {
    std::int32_t program = 0;
    SystemTime at;
  };

  TAlarm& alarm_;
  System& system_;
  CountdownWindow& window_;
  ModuleState& state_;
  EndRequest& application_;
  std::optional<Refused> refused_;
  RunMemory runs_;
  // The caption while the system has not answered; empty when no answer is awaited.
  std::string awaitedCaption_;
  // Whether the user was told that the answer is late, and that it was lost.
  bool toldNoAnswer_ = false;
  bool toldLost_ = false;
  // The tick seconds when the request went out.
  std::int32_t askedAt_ = 0;
  // The countdown's seconds counted since its start, the counter when it started, and the
  // wall clock's second at the last count.
  std::int64_t countedSeconds_ = 0;
  std::uint32_t countdownStartMs_ = 0;
  SystemTime countedAt_;
};

}  // namespace veltrane
