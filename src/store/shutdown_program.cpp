#include "store/shutdown_program.h"

#include <algorithm>

namespace veltrane {

std::string CountedString::value() const {
  const std::size_t length = std::min<std::size_t>(Length, Chars.size());
  return std::string(reinterpret_cast<const char*>(Chars.data()), length);
}

void CountedString::assign(std::string_view text) {
  const std::size_t length = std::min(text.size(), Chars.size());
  std::copy_n(reinterpret_cast<const std::uint8_t*>(text.data()), length, Chars.begin());
  Length = static_cast<std::uint8_t>(length);
}

}  // namespace veltrane
