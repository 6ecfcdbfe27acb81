#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "store/alarm.h"

namespace veltrane::testing {

using SettingsImageBytes = std::array<std::uint8_t, kSettingsFileSize>;

// A settings image with no zero byte and a different byte at nearly every offset, so that a
// byte taken from the wrong place or left out shows.
inline SettingsImageBytes PatternImage(std::uint8_t seed) {
  SettingsImageBytes image{};
  for (std::size_t i = 0; i < image.size(); ++i)
    image[i] = static_cast<std::uint8_t>((i * 37 + seed) % 255 + 1);
  return image;
}

}  // namespace veltrane::testing
