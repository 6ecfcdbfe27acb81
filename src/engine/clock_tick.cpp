#include "engine/clock_tick.h"

#include <algorithm>
#include <array>
#include <limits>

#include "engine/exit_action.h"

namespace veltrane {
namespace {

constexpr std::array<const char*, 7> kWeekdayNames = {"Sun", "Mon", "Tue", "Wed",
                                                      "Thu", "Fri", "Sat"};

// The wall clock's time when a countdown of seconds that starts at now ends, as the caption
// shows the time, with its weekday when that is another day. A notice says it as well as the
// time left: a balloon or a notification keeps its first text while the time runs.
std::string EndOfCountdown(System& system, const SystemTime& now, std::int64_t seconds) {
  constexpr std::int64_t kDay = 86400;
  const std::int64_t end = now.wHour * 3600 + now.wMinute * 60 + now.wSecond + seconds;
  SystemTime at = now;
  at.wHour = static_cast<std::uint16_t>(end % kDay / 3600);
  at.wMinute = static_cast<std::uint16_t>(end % 3600 / 60);
  at.wSecond = static_cast<std::uint16_t>(end % 60);
  at.wMilliseconds = 0;
  std::string text = "at " + system.FormatLongTime(at);
  if (end >= kDay) text += std::string(" on ") + kWeekdayNames[(now.wDayOfWeek + end / kDay) % 7];
  return text;
}

// The largest TickSeconds value (4294967295 div 1000): what one wrap of the counter loses.
constexpr std::int32_t kSecondsPerWrap = 4294967;

// How far past a minute's start a hidden tick is armed: a timer that comes a little early
// or late still lands in the first second of the minute.
constexpr std::uint32_t kMinuteLandingMs = 20;

// The user planned the action: a save that fails is told, and the action goes ahead. Should the
// system refuse it, the run goes on with the plan in memory, and the next save tries again.
constexpr const char* kActionGoesAhead =
    " The planned action goes ahead; while Veltrane runs on, the plan made now is kept in "
    "memory and the next save tries again.";

// How long an answer may take before the user is told it has not come. polkit is started by
// the first request that needs it and takes a second or more to answer, several on a loaded
// machine; a person waiting at the window notices ten seconds of nothing.
constexpr std::int32_t kNoticeableWaitSeconds = 10;

// Countdown sums and differences are taken in 64 bits and saturated: a delay from a damaged
// settings file may be anything, and a countdown past the largest end simply never runs out.
std::int32_t ClampToInt32(std::int64_t value) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(
      value, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

bool SameMinute(const SystemTime& a, const SystemTime& b) {
  return a.wYear == b.wYear && a.wMonth == b.wMonth && a.wDay == b.wDay && a.wHour == b.wHour &&
         a.wMinute == b.wMinute;
}

bool SameSecond(const SystemTime& a, const SystemTime& b) {
  return SameMinute(a, b) && a.wSecond == b.wSecond;
}

}  // namespace

ClockTick::ClockTick(TAlarm& alarm, System& system, CountdownWindow& window, ModuleState& state,
                     EndRequest& application)
    : alarm_(alarm),
      system_(system),
      window_(window),
      state_(state),
      application_(application),
      runs_(system) {}

std::int32_t ClockTick::TickSeconds(std::uint32_t milliseconds) {
  return static_cast<std::int32_t>(milliseconds / 1000u);
}

std::int32_t ClockTick::NowSeconds(std::int32_t start) {
  std::int32_t now = TickSeconds(system_.GetTickCount());
  if (now < start) now += kSecondsPerWrap;
  return now;
}

void ClockTick::Timer1Timer() {
  window_.InputAll();
  window_.UpdateAll();

  // Date and time from one reading, so that a tick at midnight cannot pair the old day with
  // the new time.
  const SystemTime now = system_.GetLocalTime();
  const std::string weekdayName = kWeekdayNames[now.wDayOfWeek];

  if (state_.ShutdownInProgress) {
    if (!awaitedCaption_.empty()) {
      LookForAnswer();
      window_.SetTickInterval(NextTickInterval());
      return;
    }
    CountSecond(now);
    if (CountdownSecondsLeft() < 0) {
      window_.StopTimer();
      window_.WithdrawAnnouncement();
      // Saved here and again by the execution; the save just before the request is the one
      // whose failure is told.
      alarm_.SaveSettings();
      const ShutdownOutcome outcome = alarm_.ExecuteShutdown(application_);
      if (!outcome.saveFailure.empty())
        window_.TellSaveFailure(outcome.saveFailure + kActionGoesAhead);
      if (outcome.refused || outcome.pending) {
        if (outcome.refused) {
          ResumeAfterRefusal(outcome.message);
        } else {
          AwaitAnswer();
        }
        window_.SetTickInterval(NextTickInterval());
        return;
      }
    }
    const std::int32_t left = ClampToInt32(CountdownSecondsLeft());
    const std::int32_t hours = left / 3600;
    const std::int32_t minutes = (left / 60) % 60;
    const std::int32_t seconds = left % 60;
    // A caption nobody can see costs the display server a round of property events.
    if (window_.CaptionVisible()) {
      window_.SetCaption("Shutdown in progress - time left: " + std::to_string(hours) + " h, " +
                         std::to_string(minutes) + " min, " + std::to_string(seconds) + " sec.");
    }
    window_.ShowAbortButton();
  } else {
    const std::string clock = weekdayName + ", " + system_.FormatLongTime(now);
    const bool captionWasVisible = window_.CaptionVisible();
    if (captionWasVisible) window_.SetCaption(clock);
    // The due check matches the whole minute: a program the system has just refused would be
    // found again at once, and again after each refusal; one that began in this minute before
    // a log off, a reboot or an Abort would begin again in the next start.
    if (alarm_.FindDueProgram() &&
        !(refused_ && alarm_.CurrentProgramNumber() == refused_->program &&
          SameMinute(now, refused_->at)) &&
        !runs_.RanIn(alarm_.CurrentProgramNumber(), now)) {
      StartCountdownAt(Choice::DueProgram, now);
      // Brought out of the tray by the countdown: it shows the clock of this tick.
      if (!captionWasVisible && window_.CaptionVisible()) window_.SetCaption(clock);
    }
  }
  window_.SetTickInterval(NextTickInterval());
}

void ClockTick::ResumeAfterRefusal(const std::string& message) {
  refused_ = Refused{alarm_.CurrentProgramNumber(), system_.GetLocalTime()};
  state_.ShutdownInProgress = false;
  window_.LeaveShutdownMode();
  window_.TellRefusal(message);
  if (window_.CaptionVisible()) {
    const SystemTime now = system_.GetLocalTime();
    window_.SetCaption(std::string(kWeekdayNames[now.wDayOfWeek]) + ", " +
                       system_.FormatLongTime(now));
  }
}

void ClockTick::AwaitAnswer() {
  const char* title = ActionTitle(ExitFlags(EffectiveProgram(alarm_.CurrentProgram())));
  awaitedCaption_ = std::string(title) + ": asked, no answer yet";
  toldNoAnswer_ = false;
  toldLost_ = false;
  askedAt_ = TickSeconds(system_.GetTickCount());
  // No Abort any more: the request is with the system, and ending Veltrane does not withdraw it.
  window_.ShowExitButton();
  window_.StartTimer();
  if (window_.CaptionVisible()) window_.SetCaption(awaitedCaption_);
}

// The usual answer comes within a few seconds: a notice is worth it only when it has not. A
// late acceptance ends the run as a prompt one does; a late refusal is told as any refusal. An
// answer lost on its way is told at once and awaited for good: the system may still act, so
// the plan does not go on as after a refusal.
void ClockTick::LookForAnswer() {
  const ShutdownOutcome outcome = alarm_.ExitRequestAnswer(application_);
  if (outcome.pending) {
    const std::string program =
        " \u2014 shutdown program " + std::to_string(alarm_.CurrentProgramNumber()) + ". ";
    if (outcome.lost && !toldLost_) {
      toldLost_ = toldNoAnswer_ = true;
      const char* title = ActionTitle(ExitFlags(EffectiveProgram(alarm_.CurrentProgram())));
      awaitedCaption_ = std::string(title) + ": asked, no answer";
      window_.TellNoAnswerYet(std::string(title) + ": asked, the answer was lost" + program +
                              "The system may still do it: " + outcome.message + ".");
    } else if (!toldNoAnswer_ && NowSeconds(askedAt_) - askedAt_ >= kNoticeableWaitSeconds) {
      toldNoAnswer_ = true;
      window_.TellNoAnswerYet(awaitedCaption_ + program +
                              "The system may still do it; a refusal will be told here.");
    }
    if (window_.CaptionVisible()) window_.SetCaption(awaitedCaption_);
    return;
  }
  awaitedCaption_.clear();
  if (outcome.refused) {
    ResumeAfterRefusal(outcome.message);
  } else {
    window_.StopTimer();
    if (toldNoAnswer_) window_.WithdrawAnnouncement();
  }
}

// Read afresh: the tick's own work may have taken a while. Each tick aims anew at the wall
// clock, so a timer that runs late, a clock that is set or a resume puts the tick off the second
// for one tick at most.
std::uint32_t ClockTick::NextTickInterval() {
  const SystemTime now = system_.GetLocalTime();
  if (state_.ShutdownInProgress || window_.CaptionVisible()) {
    // Aimed at the second itself: the milliseconds read are cut short, so the aim is never
    // before it, and a timer that still comes a little early finds the old second and aims
    // again at once; the count of a countdown does not take that tick for a new second.
    const std::uint32_t intoSecond = std::min<std::uint32_t>(now.wMilliseconds, 999u);
    return 1000u - intoSecond;
  }
  const std::uint32_t intoMinute =
      std::min<std::uint32_t>(now.wSecond * 1000u + now.wMilliseconds, 59999u);
  return 60000u - intoMinute + kMinuteLandingMs;
}

std::int64_t ClockTick::CountdownSecondsLeft() const {
  return std::int64_t{state_.CountdownEnd} - state_.CountdownStart - countedSeconds_;
}

// The ticks land on the wall clock's seconds, the counter's seconds begin anywhere: counting
// the counter's own seconds would show a second twice or skip one whenever a tick strays across
// the counter's edge. So each tick of a new second counts one, and a tick of the same second
// (a timer a little early, a clock set back within the second) counts none, unless a whole
// second of the counter has passed since. The counter still holds the sum: when it has run a
// whole second or more ahead of the count (a busy machine that missed ticks, a suspend), the
// count catches up, so the countdown ends on time.
void ClockTick::CountSecond(const SystemTime& now) {
  const std::uint32_t sinceStart = system_.GetTickCount() - countdownStartMs_;
  const std::int64_t counterSeconds = sinceStart / 1000u;
  const bool newSecond = !SameSecond(now, countedAt_) || counterSeconds > countedSeconds_;
  if (!newSecond) return;
  countedSeconds_ = std::max(countedSeconds_ + 1, counterSeconds);
  countedAt_ = now;
}

void ClockTick::StartCountdown(Choice choice) {
  StartCountdownAt(choice, system_.GetLocalTime());
}

void ClockTick::StartCountdownAt(Choice choice, const SystemTime& now) {
  state_.ShutdownInProgress = true;
  window_.InputAll();
  window_.UpdateAll();
  if (choice == Choice::DueProgram) {
    state_.SelectedProgram = alarm_.CurrentProgramNumber();
  } else {
    alarm_.SelectProgram(state_.SelectedProgram);
  }
  // Before anything can end the run: a log off may follow the countdown within the second. A
  // program run by hand is remembered too, so that its minute's due check does not repeat it.
  // A start that ends at once beside a running instance never gets to the action.
  if (!state_.AnotherInstanceRuns) runs_.Remember(state_.SelectedProgram, now);
  window_.UpdateAll();
  window_.LockControls();
  countdownStartMs_ = system_.GetTickCount();
  countedSeconds_ = 0;
  countedAt_ = now;
  state_.CountdownStart = TickSeconds(countdownStartMs_);
  state_.CountdownEnd =
      ClampToInt32(std::int64_t{state_.CountdownStart} + state_.EditBuffer.DelaySeconds.get());
  if (state_.EditBuffer.BringToFront != 0) window_.BringWindowToFront();
  const std::int64_t span = std::int64_t{state_.CountdownEnd} - state_.CountdownStart;
  window_.AnnounceCountdown(std::string(ActionTitle(ExitFlags(state_.EditBuffer))) + " in " +
                            DescribeSpan(span) + ", " + EndOfCountdown(system_, now, span) +
                            " \u2014 shutdown program " + std::to_string(state_.SelectedProgram));
  // A countdown ticks every second, in the tray too.
  window_.SetTickInterval(NextTickInterval());
}

}  // namespace veltrane
