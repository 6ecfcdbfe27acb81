// The command line's integer conversion and the choice of the program to run at once, held
// against a reference written from the rule: leading blanks, an optional sign, then decimal
// digits or a hexadecimal number after "$", "x", "X", "0x" or "0X"; anything else, nothing, or
// a decimal value outside the signed 32-bit range fails; a hexadecimal one takes any 32 bits.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/startup.h"
#include "support/fake_system.h"

namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

std::optional<std::int32_t> ReferenceConversion(std::string_view text) {
  std::size_t i = text.find_first_not_of(" \t");
  if (i == std::string_view::npos) return std::nullopt;
  bool negative = false;
  if (text[i] == '+' || text[i] == '-') negative = text[i++] == '-';

  std::string_view rest = text.substr(i);
  int base = 10;
  for (const std::string_view prefix : {"0x", "0X", "$", "x", "X"}) {
    if (rest.starts_with(prefix)) {
      base = 16;
      rest.remove_prefix(prefix.size());
      break;
    }
  }
  if (rest.empty()) return std::nullopt;

  const std::string_view digits = base == 16 ? "0123456789abcdefABCDEF" : "0123456789";
  if (rest.find_first_not_of(digits) != std::string_view::npos) return std::nullopt;
  // Leading zeros change nothing; more significant digits than the type holds always overflow.
  rest.remove_prefix(std::min(rest.find_first_not_of('0'), rest.size()));
  if (rest.size() > (base == 16 ? 8u : 10u)) return std::nullopt;
  const std::int64_t magnitude = rest.empty() ? 0 : std::stoll(std::string(rest), nullptr, base);

  if (base == 10) {
    const std::int64_t value = negative ? -magnitude : magnitude;
    if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
    return static_cast<std::int32_t>(value);
  }
  const auto bits = static_cast<std::uint32_t>(negative ? -magnitude : magnitude);
  return static_cast<std::int32_t>(bits);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);

  constexpr std::int32_t kUntouched = 0x5EED;
  std::int32_t value = kUntouched;
  const bool converted = veltrane::TryStrToInt(input, value);
  const std::optional<std::int32_t> expected = ReferenceConversion(input);
  Require(converted == expected.has_value());
  Require(value == expected.value_or(kUntouched));

  // The whole command line: arguments separated by zero bytes; only the first one counts.
  std::vector<std::string> args;
  if (size > 0) {
    std::size_t start = 0;
    for (std::size_t end; (end = input.find('\0', start)) != std::string::npos; start = end + 1)
      args.push_back(input.substr(start, end - start));
    args.push_back(input.substr(start));
  }
  veltrane::testing::FakeSystem system;
  veltrane::TAlarm alarm(system);
  veltrane::ModuleState state;
  veltrane::ModuleStartup(system, alarm, state, args);

  const std::optional<std::int32_t> first =
      args.empty() ? std::nullopt : ReferenceConversion(args.front());
  const bool runNow = first && *first >= 1 && *first <= 10;
  Require(state.RunNowAtStart == runNow);
  Require(state.SelectedProgram == (runNow ? *first : 1));
  Require(!state.ShutdownInProgress);
  return 0;
}
