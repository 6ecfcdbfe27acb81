// Runs the headless loop for a number of idle ticks on a virtual clock, with program 1 planned
// for another day, so that callgrind can count the instructions of the ticks alone: the
// difference between two tick counts, divided by the difference of the counts, leaves out
// start-up and end.
//
//   bench_headless_ticks TICKS

#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/clock_tick.h"
#include "engine/headless_run.h"
#include "engine/headless_window.h"
#include "store/alarm.h"
#include "support/fake_system.h"
#include "support/programs.h"

namespace {

// The scripted system with a quiet clock: the tests' fake records every call, which would
// count the recording and not the tick.
class QuietClock final : public veltrane::testing::FakeSystem {
 public:
  std::uint32_t GetTickCount() override { return tickCount; }
  veltrane::SystemTime GetLocalTime() override { return localTime; }
};

class NoEnd final : public veltrane::EndRequest {
 public:
  void Terminate() override { std::abort(); }  // an idle run never ends
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: bench_headless_ticks TICKS\n");
    return 2;
  }
  const int ticks = std::atoi(argv[1]);
  QuietClock system;  // Tuesday 12:00:00
  veltrane::TAlarm alarm(system);
  alarm.PutProgram(1, veltrane::testing::DueAt(1, 22, 30, 7200));  // Monday 22:30
  veltrane::ModuleState state;
  veltrane::HeadlessWindow window(alarm, state);
  NoEnd end;
  veltrane::ClockTick clock(alarm, system, window, state, end);

  window.UpdateAll();
  const int ran = veltrane::RunHeadless(clock, window, {1000}, ticks,
                                        [&system](std::uint32_t ms) { system.advance(ms); });
  std::printf("ticks=%d caption=%s\n", ran, window.caption.c_str());
  return ran == ticks ? 0 : 1;
}
