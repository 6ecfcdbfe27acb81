#include "widgets/win32/win32_gdi.h"

#include <cstdlib>
#include <vector>

namespace veltrane::widgets {

namespace {

// The layer's system colours by their index (color.h).
int SystemColorIndex(Color color) {
  switch (color.value & 0xFFu) {
    case 1:
      return COLOR_BTNFACE;
    case 2:
      return COLOR_WINDOWTEXT;
    case 3:
      return COLOR_WINDOW;
    default:
      return COLOR_BTNFACE;
  }
}

// A top-down 32-bit DIB section with premultiplied alpha, as AlphaBlend wants it.
HBITMAP MakeDib(const Bitmap& bitmap, bool premultiply) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = bitmap.width;
  info.bmiHeader.biHeight = -bitmap.height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP dib = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (dib == nullptr) return nullptr;
  auto* out = static_cast<std::uint32_t*>(bits);
  for (std::size_t i = 0; i < bitmap.pixels.size(); ++i) {
    const std::uint32_t p = bitmap.pixels[i];
    const std::uint32_t a = p >> 24;
    if (!premultiply || a == 255) {
      out[i] = p;
      continue;
    }
    const auto scale = [a](std::uint32_t c) { return (c * a + 127) / 255; };
    out[i] = (a << 24) | (scale((p >> 16) & 0xFF) << 16) | (scale((p >> 8) & 0xFF) << 8) |
             scale(p & 0xFF);
  }
  return dib;
}

}  // namespace

COLORREF ToColorRef(Color color) {
  if (color.IsSystem()) return GetSysColor(SystemColorIndex(color));
  return RGB(color.Red(), color.Green(), color.Blue());
}

namespace {

// The font's metrics as the mapper picked it for the screen.
TEXTMETRICA ScreenMetrics(HFONT font) {
  HDC screen = GetDC(nullptr);
  HGDIOBJ old = SelectObject(screen, font);
  TEXTMETRICA metrics{};
  GetTextMetricsA(screen, &metrics);
  SelectObject(screen, old);
  ReleaseDC(nullptr, screen);
  return metrics;
}

// Whether the font, as the mapper picked it, draws characters of the height to a pixel.
bool HasCharacterHeight(HFONT font, int height) {
  const TEXTMETRICA metrics = ScreenMetrics(font);
  return std::abs(metrics.tmHeight - metrics.tmInternalLeading - height) <= 1;
}

// The mapper draws the font bold by overstriking a bitmap face by one pixel, as GDI does for a
// bitmap face, which has no bold design: bold at the face's own 96-dpi sizes, next to regular
// once the strokes are longer and the added pixel is not (at 144 dpi).
bool OverstrikesBold(HFONT font) {
  const TEXTMETRICA metrics = ScreenMetrics(font);
  return metrics.tmWeight >= FW_BOLD && metrics.tmOverhang > 0 &&
         (metrics.tmPitchAndFamily & (TMPF_TRUETYPE | TMPF_VECTOR)) == 0;
}

}  // namespace

int ScreenDpi() {
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  return dpi > 0 ? dpi : 96;
}

RECT ScaledRect(int left, int top, int width, int height, int dpi) {
  return RECT{MulDiv(left, dpi, 96), MulDiv(top, dpi, 96), MulDiv(left + width, dpi, 96),
              MulDiv(top + height, dpi, 96)};
}

GdiCache::~GdiCache() {
  for (auto& [key, brush] : brushes_) DeleteObject(brush);
  for (auto& [key, font] : fonts_) DeleteObject(font);
}

HBRUSH GdiCache::Brush(Color color) {
  auto found = brushes_.find(color.value);
  if (found != brushes_.end()) return found->second;
  HBRUSH brush = color.IsSystem() ? GetSysColorBrush(SystemColorIndex(color))
                                  : CreateSolidBrush(ToColorRef(color));
  // System brushes belong to the system; only our own are deleted.
  if (color.IsSystem()) return brush;
  brushes_.emplace(color.value, brush);
  return brush;
}

HFONT GdiCache::FontHandle(const Font& font) {
  const int height = Scaled(font.PixelHeight());
  const auto key = std::make_tuple(font.face, height, font.bold);
  auto found = fonts_.find(key);
  if (found != fonts_.end()) return found->second;
  // A negative height asks for the character height, as the layout gives it.
  const auto make = [&](const char* face, DWORD precision) {
    return CreateFontA(-height, 0, 0, 0, font.bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE,
                       DEFAULT_CHARSET, precision, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                       DEFAULT_PITCH | FF_SWISS, face);
  };
  HFONT handle = make(font.face.c_str(), OUT_DEFAULT_PRECIS);
  // A bitmap face such as MS Sans Serif comes in a few sizes (Wine's in fewer than Windows'),
  // and above 96 dpi in another set of them: a size it does not have would be drawn smaller
  // than its place. Arial, the TrueType face that stands for it, is drawn at the size instead
  // (asking the mapper for TrueType alone is not enough: Wine keeps the bitmap face).
  // Above 96 dpi a bold text takes it too where the bitmap face would only be overstruck.
  if (!HasCharacterHeight(handle, height) || (font.bold && dpi_ > 96 && OverstrikesBold(handle))) {
    DeleteObject(handle);
    handle = make("Arial", OUT_TT_PRECIS);
  }
  fonts_.emplace(key, handle);
  return handle;
}

void DrawBitmap(HDC dc, const Bitmap& bitmap, int x, int y, int width, int height) {
  if (bitmap.Empty()) return;
  HBITMAP dib = MakeDib(bitmap, true);
  if (dib == nullptr) return;
  HDC memory = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(memory, dib);
  BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  AlphaBlend(dc, x, y, width, height, memory, 0, 0, bitmap.width, bitmap.height, blend);
  SelectObject(memory, old);
  DeleteDC(memory);
  DeleteObject(dib);
}

HICON MakeIcon(const Bitmap& bitmap) {
  if (bitmap.Empty()) return nullptr;
  HBITMAP color = MakeDib(bitmap, false);
  // With a 32-bit colour bitmap the alpha channel decides; the mask only has to exist.
  std::vector<std::uint8_t> zeros(static_cast<std::size_t>((bitmap.width + 15) / 16 * 2) *
                                  static_cast<std::size_t>(bitmap.height));
  HBITMAP mask = CreateBitmap(bitmap.width, bitmap.height, 1, 1, zeros.data());
  ICONINFO info{};
  info.fIcon = TRUE;
  info.hbmColor = color;
  info.hbmMask = mask;
  HICON icon = CreateIconIndirect(&info);
  DeleteObject(color);
  DeleteObject(mask);
  return icon;
}

}  // namespace veltrane::widgets
