#pragma once

// What the Win32 peers draw with: colours, brushes and fonts made once and kept for the run,
// and the layer's bitmaps turned into GDI pictures.

#include <cstdint>
#include <map>
#include <string>
#include <tuple>

#include "widgets/bitmap.h"
#include "widgets/color.h"
#include "widgets/font.h"
#include "widgets/win32/win32_api.h"

namespace veltrane::widgets {

// The colour as GDI takes it; the system colours follow the desktop's palette.
COLORREF ToColorRef(Color color);

// Brushes and fonts by value, made at first use and deleted with the cache.
class GdiCache {
 public:
  GdiCache() = default;
  GdiCache(const GdiCache&) = delete;
  GdiCache& operator=(const GdiCache&) = delete;
  ~GdiCache();

  HBRUSH Brush(Color color);
  HFONT FontHandle(const Font& font);

 private:
  std::map<std::uint32_t, HBRUSH> brushes_;
  std::map<std::tuple<std::string, int, bool>, HFONT> fonts_;
};

// Draws the bitmap with its transparency into the rectangle (scaled when the sizes differ).
void DrawBitmap(HDC dc, const Bitmap& bitmap, int x, int y, int width, int height);

// A new icon of the bitmap (the caller destroys it); null for an empty bitmap.
HICON MakeIcon(const Bitmap& bitmap);

}  // namespace veltrane::widgets
