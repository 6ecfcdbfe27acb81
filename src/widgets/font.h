#pragma once

#include <string>

#include "widgets/color.h"

namespace veltrane::widgets {

// A font as the controls name it. Sizes are either a character height in pixels or, when
// points is set, a size in points at 96 pixels per inch.
struct Font {
  std::string face = "MS Sans Serif";
  int pixels = 11;  // character height
  int points = 0;   // takes precedence over pixels when non-zero
  bool bold = false;
  Color color = colors::WindowText;

  // The character height in pixels that the font is drawn with.
  int PixelHeight() const { return points != 0 ? (points * 96 + 36) / 72 : pixels; }
  friend bool operator==(const Font&, const Font&) = default;
};

}  // namespace veltrane::widgets
