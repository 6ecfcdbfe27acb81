#include <cstdint>
#include <string>
#include <string_view>

#include "store/alarm.h"

namespace veltrane {
namespace {

constexpr char kDefaultKey[] = VELTRANE_DEFAULT_SCRAMBLE_KEY;
static_assert(sizeof(kDefaultKey) - 1 == 13, "the default scramble key has 13 characters");

// Integer average of the key's byte values less 5; an empty key stands for the default key.
std::int32_t Shift(std::string_view key) {
  key = key.substr(0, kCountedStringCapacity);
  if (key.empty()) key = std::string_view(kDefaultKey, sizeof(kDefaultKey) - 1);
  std::int32_t sum = 0;
  for (const char c : key) sum += static_cast<unsigned char>(c);
  return sum / static_cast<std::int32_t>(key.size()) - 5;
}

// direction +1 scrambles, -1 unscrambles; odd positions (counted from 1) move one further.
std::string Transform(std::string_view key, std::string_view text, int direction) {
  const std::int32_t shift = Shift(key);
  std::string result(text.substr(0, kCountedStringCapacity));
  for (std::size_t i = 0; i < result.size(); ++i) {
    const std::int32_t odd = (i % 2 == 0) ? 1 : 0;
    const std::int32_t code = static_cast<unsigned char>(result[i]);
    result[i] = static_cast<char>(static_cast<std::uint8_t>(code + direction * (shift + odd)));
  }
  return result;
}

}  // namespace

std::string TAlarm::ScramblePassword(std::string_view key, std::string_view text) {
  return Transform(key, text, +1);
}

std::string TAlarm::UnscramblePassword(std::string_view key, std::string_view text) {
  return Transform(key, text, -1);
}

}  // namespace veltrane
