// Writes a settings file for the end-to-end runs and the screenshots, through the store's own
// image of the file, so that the layout can never drift from the program's.
//
//   veltrane_settings_writer OUTPUT [--start-minimized] [--disable-hints]
//                            [--program N [--days mon,tue,...] [--time HH:MM] [--delay SECONDS]
//                             [--action shutdown|reboot|poweroff|logoff] [--forced] [--active]
//                             [--front] [--user NAME] [--password TEXT] [--autologon]]...
//
// Each --program starts a new record; the options after it belong to that record.

#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "store/alarm.h"
#include "support/fake_system.h"

namespace {

using veltrane::ShutdownProgram;

// Sunday first, as the record holds the days.
constexpr std::array<std::string_view, 7> kDayNames{"sun", "mon", "tue", "wed",
                                                    "thu", "fri", "sat"};

// Both bounds are included. Text without digits, or too large for a long, makes std::stol throw by
// itself, and that exception reaches main as well.
std::int32_t ParseNumber(const std::string& text, std::int32_t low, std::int32_t high) {
  std::size_t used = 0;
  const long value = std::stol(text, &used);
  // Comparing the length used refuses trailing characters: "12x" uses 2 of 3. The bounds also
  // ensure that the cast below keeps the value.
  if (used != text.size() || value < low || value > high)
    throw std::invalid_argument("out of range: " + text);
  return static_cast<std::int32_t>(value);
}

// The list replaces the days set before: "mon,wed" leaves only entries 1 and 3 at 1.
void SetDays(ShutdownProgram& program, const std::string& list) {
  program.Days = {};
  std::istringstream names(list);
  std::string name;
  while (std::getline(names, name, ',')) {
    std::size_t day = 0;
    while (day < kDayNames.size() && kDayNames[day] != name) ++day;
    // An unknown name, an empty one between two commas included, leaves day at 7, one past the
    // last entry, so it must be refused before the indexing.
    if (day == kDayNames.size()) throw std::invalid_argument("unknown day: " + name);
    program.Days[day] = 1;
  }
}

// Splits at the first colon, so "12:30:10" is refused because "30:10" is not a whole number. Two
// digits are not required: "7:5" is five past seven.
void SetTime(ShutdownProgram& program, const std::string& text) {
  const std::size_t colon = text.find(':');
  if (colon == std::string::npos) throw std::invalid_argument("time is HH:MM: " + text);
  program.Hour.set(ParseNumber(text.substr(0, colon), 0, 23));
  program.Minute.set(ParseNumber(text.substr(colon + 1), 0, 59));
}

// Assigns all four flags, so a later action replaces an earlier one and at most one is set. An
// unknown word leaves all four at 0, which is what the check looks for.
void SetAction(ShutdownProgram& program, const std::string& action) {
  program.ShutDown = action == "shutdown";
  program.Reboot = action == "reboot";
  program.PowerOff = action == "poweroff";
  program.LogOff = action == "logoff";
  if (!(program.ShutDown || program.Reboot || program.PowerOff || program.LogOff))
    throw std::invalid_argument("unknown action: " + action);
}

void Write(int argc, char** argv) {
  if (argc < 2) throw std::invalid_argument("usage: veltrane_settings_writer OUTPUT [options]");
  veltrane::testing::FakeSystem system;
  veltrane::TAlarm alarm(system);

  // 0 means that no record has been started; real numbers begin at 1.
  std::int32_t number = 0;
  ShutdownProgram program{};
  std::string password;  // plain; stored scrambled with the record's user name
  // The password is scrambled only here because the user name goes into it, and --user may follow
  // --password within a record.
  const auto flush = [&] {
    if (number == 0) return;
    program.Password.assign(veltrane::TAlarm::ScramblePassword(program.UserName.value(), password));
    alarm.PutProgram(number, program);
  };
  // Skips the program name and OUTPUT; the argc check above keeps this range from running
  // backwards.
  const std::vector<std::string> args(argv + 2, argv + argc);
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& option = args[i];
    // Moves i past the value so that the loop does not read it as an option. Whatever follows is
    // taken, even a text that begins with dashes.
    const auto value = [&]() -> const std::string& {
      if (i + 1 >= args.size()) throw std::invalid_argument(option + " needs a value");
      return args[++i];
    };
    const auto record = [&]() -> ShutdownProgram& {
      if (number == 0) throw std::invalid_argument(option + " comes after --program");
      return program;
    };
    if (option == "--start-minimized") {
      alarm.SetStartMinimized(true);
    } else if (option == "--disable-hints") {
      alarm.SetDisableHints(true);
    } else if (option == "--program") {
      // Must come before number changes, or the finished record would be stored under the new
      // number.
      flush();
      number = ParseNumber(value(), 1, veltrane::kProgramCount);
      program = ShutdownProgram{};
      password.clear();
    } else if (option == "--days") {
      SetDays(record(), value());
    } else if (option == "--time") {
      SetTime(record(), value());
    } else if (option == "--delay") {
      // Up to 86400 seconds, one whole day, the limit included.
      record().DelaySeconds.set(ParseNumber(value(), 0, 24 * 3600));
    } else if (option == "--action") {
      SetAction(record(), value());
    } else if (option == "--forced") {
      record().Forced = 1;
    } else if (option == "--active") {
      record().Active = 1;
    } else if (option == "--front") {
      record().BringToFront = 1;
    } else if (option == "--user") {
      record().UserName.assign(value());
    } else if (option == "--password") {
      // Called for its check alone: a password given before the first --program would otherwise be
      // cleared there without a word.
      record();
      password = value();
    } else if (option == "--autologon") {
      record().AutoLogon = 1;
    } else {
      throw std::invalid_argument("unknown option: " + option);
    }
  }
  // No --program follows the last record, so it is stored here.
  flush();

  const auto image = alarm.SettingsImage();
  // Opened only after all options were accepted, so a wrong option leaves an existing file as it
  // was.
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(image.data()),
            static_cast<std::streamsize>(image.size()));
  // A failed open or write stays in the stream's state, so this one test after the flush covers
  // them too.
  if (!out.flush()) throw std::runtime_error(std::string("cannot write ") + argv[1]);
}

}  // namespace

int main(int argc, char** argv) {
  try {
    Write(argc, argv);
    return 0;
  } catch (const std::exception& error) {
    std::cerr << "veltrane_settings_writer: " << error.what() << '\n';
    return 2;
  }
}
