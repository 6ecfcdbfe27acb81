#include "app/startup.h"

#include <cstdint>
#include <limits>
#include <utility>

namespace veltrane {
namespace {

constexpr std::int32_t kFirstProgram = 1;

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

int DigitValue(char c, bool hex) {
  if (c >= '0' && c <= '9') return c - '0';
  if (hex && c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (hex && c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The length of a hexadecimal prefix at the front of text, 0 when there is none.
std::size_t HexPrefixLength(std::string_view text) {
  if (text.starts_with("0x") || text.starts_with("0X")) return 2;
  if (text.starts_with('$') || text.starts_with('x') || text.starts_with('X')) return 1;
  return 0;
}

}  // namespace

bool TryStrToInt(std::string_view text, std::int32_t& value) {
  std::size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';

  const std::size_t prefix = HexPrefixLength(text.substr(i));
  const bool hex = prefix != 0;
  i += prefix;
  if (i == text.size()) return false;

  // Hexadecimal takes any 32-bit pattern; decimal must fit the signed range, one more below.
  const std::uint64_t limit =
      hex ? std::numeric_limits<std::uint32_t>::max()
          : std::uint64_t{std::numeric_limits<std::int32_t>::max()} + (negative ? 1 : 0);
  const std::uint64_t base = hex ? 16 : 10;
  std::uint64_t magnitude = 0;
  for (; i < text.size(); ++i) {
    const int digit = DigitValue(text[i], hex);
    if (digit < 0) return false;
    magnitude = magnitude * base + static_cast<std::uint64_t>(digit);
    if (magnitude > limit) return false;
  }

  // Two's complement wrap: "$FFFFFFFF" is -1 and "-$80000000" stays the lowest value.
  std::uint32_t bits = static_cast<std::uint32_t>(magnitude);
  if (negative) bits = 0u - bits;
  value = static_cast<std::int32_t>(bits);
  return true;
}

StartupResult ModuleStartup(System& system, TAlarm& alarm, ModuleState& state,
                            const std::vector<std::string>& args) {
  StartupResult result;
  // The test and the taking are one step: two starts a moment apart must never both pass.
  InstanceMarkerResult marker = system.TakeInstanceMarker(kApplicationClassName, kApplicationTitle);
  if (marker.state == InstanceMarkerState::NoSafePlace) {
    result.instanceMarkerRefusal =
        marker.refusal.empty() ? "The lock that keeps Veltrane to one instance cannot be had."
                               : std::move(marker.refusal);
    return result;
  }
  result.anotherInstanceRunning = marker.state == InstanceMarkerState::HeldByAnother;
  state.AnotherInstanceRuns = result.anotherInstanceRunning;

  state.ShutdownInProgress = false;
  state.SelectedProgram = kFirstProgram;
  state.RunNowAtStart = true;

  if (!args.empty() && !TryStrToInt(args.front(), state.SelectedProgram)) {
    state.RunNowAtStart = false;
    state.SelectedProgram = kFirstProgram;
  }

  if (args.empty() || state.SelectedProgram < kFirstProgram ||
      state.SelectedProgram > kProgramCount) {
    state.RunNowAtStart = false;
    state.SelectedProgram = kFirstProgram;
  }

  alarm.LoadSettings();
  alarm.LoadMachinePlan();
  return result;
}

}  // namespace veltrane
