// The restore line that the automatic logon registers: whatever the executable's directory and
// the old logon values hold, Windows must split the line back into exactly those parts.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/command_line_quoting.h"
#include "store/alarm.h"
#include "support/fake_system.h"
#include "support/windows_command_line.h"

namespace {

using veltrane::testing::FakeSystem;

const std::string kWinlogonKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Winlogon";
const std::string kRunOnceKey = "Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce";

void Require(bool condition) {
  if (!condition) std::abort();
}

// Up to three texts separated by zero bytes, none containing one (registry texts end there).
std::vector<std::string> Texts(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> texts(1);
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      if (texts.size() == 3) break;
      texts.emplace_back();
    } else {
      texts.back() += static_cast<char>(data[i]);
    }
  }
  texts.resize(3);
  return texts;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::string> texts = Texts(data, size);

  // Any one part, wherever it stands after the program name.
  for (const std::string& text : texts) {
    const std::string quoted = veltrane::QuoteCommandLineArgument(text);
    Require(veltrane::testing::SplitArguments("x " + quoted + " y") ==
            (std::vector<std::string>{"x", text, "y"}));
  }

  // The whole line, from the automatic logon itself. A directory is a Windows path here: no
  // quote (Windows allows none in a name) and ending in its delimiter.
  std::string directory = texts[0];
  std::erase(directory, '"');
  FakeSystem system;
  system.platformId = 1;  // the 9x family writes the restore entry
  system.executablePath = directory + "/veltrane.exe";
  system.setRegText(kWinlogonKey, "DefaultUserName", texts[1]);
  system.setRegText(kWinlogonKey, "DefaultPassword", texts[2]);
  system.registry[kRunOnceKey];

  veltrane::TAlarm alarm(system);
  veltrane::ShutdownProgram program;
  program.AutoLogon = 1;
  alarm.PutProgram(1, program);
  alarm.SelectProgram(1);
  if (!alarm.PrepareAutoLogon().empty()) {
    // Refused (a line too long for Windows): nothing may have been written.
    Require(system.regText(kRunOnceKey, "VRN").empty() &&
            system.regText(kWinlogonKey, "DefaultUserName") == texts[1] &&
            system.regText(kWinlogonKey, "DefaultPassword") == texts[2]);
    return 0;
  }

  const std::vector<std::string> expected = {directory + "/VRNUtil.exe", "1", "1", texts[1],
                                             texts[2]};
  Require(veltrane::testing::SplitCommandLine(system.regText(kRunOnceKey, "VRN")) == expected);
  return 0;
}
