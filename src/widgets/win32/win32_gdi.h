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

// The screen's pixels per inch as this process sees them (96 for a process that is not
// DPI-aware on Windows).
int ScreenDpi();

// A rectangle of the layout, in pixels at 96 dpi, as it is drawn at the resolution given: its
// edges are scaled, so that neighbours stay neighbours.
RECT ScaledRect(int left, int top, int width, int height, int dpi);

// Brushes and fonts by value, made at first use and deleted with the cache. The layout's
// sizes are pixels at 96 dpi; the cache draws them at the screen's resolution.
class GdiCache {
 public:
  explicit GdiCache(int dpi) : dpi_(dpi) {}
  GdiCache(const GdiCache&) = delete;
  GdiCache& operator=(const GdiCache&) = delete;
  ~GdiCache();

  HBRUSH Brush(Color color);
  HFONT FontHandle(const Font& font);

  int Dpi() const { return dpi_; }
  // A length of the layout at the screen's resolution.
  int Scaled(int layoutPixels) const { return MulDiv(layoutPixels, dpi_, 96); }

 private:
  int dpi_;
  std::map<std::uint32_t, HBRUSH> brushes_;
  std::map<std::tuple<std::string, int, bool>, HFONT> fonts_;
};

// Draws the bitmap with its transparency into the rectangle (scaled when the sizes differ).
void DrawBitmap(HDC dc, const Bitmap& bitmap, int x, int y, int width, int height);

// A new icon of the bitmap (the caller destroys it); null for an empty bitmap.
HICON MakeIcon(const Bitmap& bitmap);

}  // namespace veltrane::widgets
