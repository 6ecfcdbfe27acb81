#pragma once

#include <cstdint>
#include <vector>

namespace veltrane::widgets {

// A picture as plain pixels, row by row from the top; each pixel 0xAARRGGBB (alpha 0 is
// transparent). Every backend turns it into its own image type.
struct Bitmap {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;

  bool Empty() const { return width <= 0 || height <= 0; }
  std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
  friend bool operator==(const Bitmap&, const Bitmap&) = default;
};

// The pictures of a button's glyph, in this order: up (normal), disabled (greyed), pressed
// (while the mouse holds it), down (latched). A glyph may have only the first one or two.
struct Glyph {
  std::vector<Bitmap> pictures;

  bool Empty() const { return pictures.empty(); }
  friend bool operator==(const Glyph&, const Glyph&) = default;
};

}  // namespace veltrane::widgets
