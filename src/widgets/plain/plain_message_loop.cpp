/*
 * Drives the plain backend's event loop by hand, on a simulated clock. turn() drains the posted
 * work and then latches loopEnded_ once the application is terminated; advance() moves now_ from
 * one due timer to the next, with a turn before each tick. The loop, modal and session hooks run a
 * turn instead of blocking for events.
 */
#include <algorithm>

#include "widgets/form.h"
#include "widgets/plain/plain_application.h"
#include "widgets/timer.h"

namespace veltrane::widgets {

void PlainApplication::runUntilIdle() {
  while (!posted_.empty()) {
    // Taken off the queue before it runs, so a nested drain cannot run it again. Work that it
    // posts is run by this same loop.
    std::function<void()> work = std::move(posted_.front());
    posted_.pop_front();
    Dispatch(work);
  }
}

void PlainApplication::turn() {
  runUntilIdle();
  if (Terminated()) loopEnded_ = true;
}

// With now_ at 0 and a 400 ms timer due at 400, advance(1000) ticks at 400 and 800, leaves the
// timer due at 1200 and ends with now_ at 1000.
void PlainApplication::advance(std::uint64_t milliseconds) {
  const std::uint64_t target = now_ + milliseconds;
  while (true) {
    turn();
    if (loopEnded_) break;
    auto next = timers_.end();
    for (auto it = timers_.begin(); it != timers_.end(); ++it) {
      if (!it->second.running || it->second.due > target) continue;
      // The earliest due time wins; timers due at the same moment tick by ascending order.
      if (next == timers_.end() || it->second.due < next->second.due ||
          (it->second.due == next->second.due && it->second.order < next->second.order)) {
        next = it;
      }
    }
    if (next == timers_.end()) break;
    Timer* timer = next->first;
    now_ = next->second.due;
    // Counted from the due time, and stored before Tick(): the handler may change timers_, so next
    // is not used after it.
    next->second.due += timer->Interval();
    timer->Tick();
  }
  // A nested loop (a modal dialog's, standing in a tick) may have moved the clock further.
  now_ = std::max(now_, target);
}

bool PlainApplication::RunLoop() {
  effects.push_back("Run(" + MainForm()->Name() + ")");
  foreground_ = MainForm();
  turn();
  return false;
}

void PlainApplication::StopLoop() {
  effects.push_back("Terminate");
}

void PlainApplication::ModalStarting(Form& form) {
  effects.push_back("ShowModal(" + form.Name() + ")");
}

bool PlainApplication::RunModalLoop(Form& form) {
  foreground_ = &form;
  turn();
  // onModal plays the user's part while the dialog is up. The result is true only if the form has
  // stopped being modal by then.
  if (onModal && form.IsModal()) onModal(form);
  return !form.IsModal();
}

void PlainApplication::ModalEnded(Form& form) {
  effects.push_back("EndModal(" + form.Name() + ")");
  if (foreground_ == &form) foreground_ = ActiveForm();
}

bool PlainApplication::queryEndSession() {
  const bool allowed = QueryEndSession();
  turn();
  return allowed;
}

void PlainApplication::endSession() {
  EndSession();
  turn();
}

void PlainApplication::terminationSignal() {
  CloseFromOutside();
  turn();
}

}  // namespace veltrane::widgets
