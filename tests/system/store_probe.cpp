// The store over the real system layer of the system it is built for, in a process of its own,
// on the settings file where that system keeps it (on Windows beside the executable for a
// portable copy, else in %APPDATA%\Veltrane; the user's settings folder on Linux):
//
//   store_probe save SEED           saves the pattern image SEED
//   store_probe check SEED          loads; exit status 0 when the store holds that image
//   store_probe save-forever A B    saves the images A and B in turn until it is killed
//   store_probe shutdown N          (Windows) loads, selects program N and runs
//                                   ExecuteShutdown, with each system call it makes traced on
//                                   standard output
//
// Tests on Linux and under Wine copy it into a folder of their own and run it there.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "store/alarm.h"
#include "store/settings_image_pattern.h"
#include "support/tracing_system.h"
#ifdef _WIN32
#include "system/win32/win32_system.h"
using RealSystem = veltrane::Win32System;
#else
#include "system/linux/linux_system.h"
using RealSystem = veltrane::LinuxSystem;
#endif

namespace {

using veltrane::TAlarm;
using veltrane::testing::PatternImage;

class PrintedEnd : public veltrane::EndRequest {
 public:
  void Terminate() override { std::printf("Terminate\n"); }
};

std::uint8_t Seed(const char* text) {
  return static_cast<std::uint8_t>(std::strtoul(text, nullptr, 10));
}

int Usage() {
  std::fprintf(stderr, "usage: store_probe save SEED | check SEED | save-forever A B%s\n",
#ifdef _WIN32
               " | shutdown N"
#else
               ""
#endif
  );
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Usage();
  const std::string mode = argv[1];
#ifdef _WIN32
  // Told the file's name, as the program tells it, so that a portable copy is found.
  RealSystem system(veltrane::kSettingsFileName);
#else
  RealSystem system;
#endif

  if (mode == "save" || mode == "check") {
    TAlarm alarm(system);
    const auto pattern = PatternImage(Seed(argv[2]));
    if (mode == "save") {
      alarm.OverlaySettingsImage(pattern.data(), pattern.size());
      alarm.SaveSettings();
      return 0;
    }
    alarm.LoadSettings();
    const auto image = alarm.SettingsImage();
    for (std::size_t i = 0; i < image.size(); ++i) {
      if (image[i] != pattern[i]) {
        std::fprintf(stderr, "store_probe: byte %zu is %u, not %u\n", i, image[i], pattern[i]);
        return 1;
      }
    }
    return 0;
  }

  if (mode == "save-forever" && argc == 4) {
    const auto first = PatternImage(Seed(argv[2]));
    const auto second = PatternImage(Seed(argv[3]));
    TAlarm alarm(system);
    for (std::uint64_t turn = 0;; ++turn) {
      const auto& image = turn % 2 == 0 ? first : second;
      alarm.OverlaySettingsImage(image.data(), image.size());
      alarm.SaveSettings();
    }
  }

#ifdef _WIN32
  // Windows only: on Linux the request would go to the logind of the machine that runs the tests.
  if (mode == "shutdown") {
    veltrane::testing::TracingSystem traced(system, stdout);
    TAlarm alarm(traced);
    alarm.LoadSettings();
    alarm.SelectProgram(static_cast<std::int32_t>(std::strtol(argv[2], nullptr, 10)));
    PrintedEnd end;
    try {
      const veltrane::ShutdownOutcome outcome = alarm.ExecuteShutdown(end);
      if (outcome.refused) {
        std::printf("refused: %s\n", outcome.message.c_str());
        return 1;
      }
    } catch (const std::exception& error) {
      std::printf("error: %s\n", error.what());
      return 1;
    }
    return 0;
  }
#endif
  return Usage();
}
