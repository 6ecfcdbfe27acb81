#pragma once

#include <cstdint>

namespace veltrane::widgets {

// A colour as 0xRRGGBB, or one of the system's colours (top byte 0xFF, the index in the low
// byte), so that a backend can follow the desktop's palette for those.
struct Color {
  std::uint32_t value = 0;

  constexpr bool IsSystem() const { return (value & 0xFF000000u) == 0xFF000000u; }
  constexpr std::uint8_t Red() const { return static_cast<std::uint8_t>(value >> 16); }
  constexpr std::uint8_t Green() const { return static_cast<std::uint8_t>(value >> 8); }
  constexpr std::uint8_t Blue() const { return static_cast<std::uint8_t>(value); }
  friend constexpr bool operator==(Color, Color) = default;
};

namespace colors {
inline constexpr Color Black{0x000000};
inline constexpr Color White{0xFFFFFF};
inline constexpr Color Red{0xFF0000};
inline constexpr Color Blue{0x0000FF};
inline constexpr Color Navy{0x000080};
inline constexpr Color Yellow{0xFFFF00};
inline constexpr Color ButtonFace{0xFF000001};  // face of buttons, panels and dialogs
inline constexpr Color WindowText{0xFF000002};  // ordinary text
inline constexpr Color Window{0xFF000003};      // background of edits
}  // namespace colors

}  // namespace veltrane::widgets
