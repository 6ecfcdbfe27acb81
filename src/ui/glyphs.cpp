/*
 * Draws the program's pictures in memory as 32-bit pixels, alpha in the top byte, rows from the
 * top down. Button pictures start as letter grids that FromRows turns into pixels, while the lamps
 * and the application icon are computed from distances measured at pixel centres. Command and
 * LampGlyph then put the pictures of one button into a Glyph, where the position in the list tells
 * the state. Apart from the palette nothing is kept: a call draws its picture anew.
 */
#include "ui/glyphs.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <stdexcept>
#include <string_view>

namespace veltrane::glyphs {

namespace {

using widgets::Bitmap;
using widgets::Glyph;

constexpr std::uint32_t kClear = 0x00000000;
// Takes 0xRRGGBB and sets alpha to 255: 0x800000 becomes 0xFF800000. Without it the colour would
// count as transparent in DarkAt.
constexpr std::uint32_t Opaque(std::uint32_t rgb) {
  return 0xFF000000u | rgb;
}

// The sixteen colours of the classic palette, by the letters the pixel art uses.
const std::map<char, std::uint32_t>& Palette() {
  // Built on the first call and shared by the later ones.
  static const std::map<char, std::uint32_t> palette = {
      {'.', kClear},           {'K', Opaque(0x000000)}, {'M', Opaque(0x800000)},
      {'G', Opaque(0x008000)}, {'O', Opaque(0x808000)}, {'N', Opaque(0x000080)},
      {'P', Opaque(0x800080)}, {'T', Opaque(0x008080)}, {'S', Opaque(0xC0C0C0)},
      {'D', Opaque(0x808080)}, {'R', Opaque(0xFF0000)}, {'L', Opaque(0x00FF00)},
      {'Y', Opaque(0xFFFF00)}, {'B', Opaque(0x0000FF)}, {'F', Opaque(0xFF00FF)},
      {'A', Opaque(0x00FFFF)}, {'W', Opaque(0xFFFFFF)},
  };
  return palette;
}

// Pixel art: one string per row, one palette letter per pixel.
Bitmap FromRows(std::initializer_list<std::string_view> rows) {
  // The first row sets the width, so the list needs at least one row. A letter that the palette
  // lacks makes at() throw std::out_of_range.
  Bitmap bitmap;
  bitmap.height = static_cast<int>(rows.size());
  bitmap.width = static_cast<int>(rows.begin()->size());
  for (std::string_view row : rows) {
    // Pixels are stored in one run without row marks, so a single short or long row would shift
    // all that follow.
    if (static_cast<int>(row.size()) != bitmap.width) throw std::logic_error("ragged pixel art");
    for (char letter : row) bitmap.pixels.push_back(Palette().at(letter));
  }
  return bitmap;
}

// Reads from source and writes to a copy; done in place, the right half would read pixels already
// overwritten.
Bitmap MirrorLeftRight(const Bitmap& source) {
  Bitmap result = source;
  for (int y = 0; y < source.height; ++y) {
    for (int x = 0; x < source.width; ++x) {
      result.pixels[static_cast<std::size_t>(y * source.width + x)] =
          source.At(source.width - 1 - x, y);
    }
  }
  return result;
}

// Rows become columns: an arrow pointing right comes out pointing down.
Bitmap Transpose(const Bitmap& source) {
  // Width and height change places. The tip of the right arrow, at column 14 of row 7, lands at
  // column 7 of row 14.
  Bitmap result{source.height, source.width, {}};
  result.pixels.resize(source.pixels.size());
  for (int y = 0; y < result.height; ++y) {
    for (int x = 0; x < result.width; ++x) {
      result.pixels[static_cast<std::size_t>(y * result.width + x)] = source.At(y, x);
    }
  }
  return result;
}

// Keys are whole pixels, alpha included, and must match exactly; other colours stay. Each pixel is
// looked up once, so a replacement colour that is itself a key is not replaced again.
Bitmap Recolour(Bitmap bitmap, const std::map<std::uint32_t, std::uint32_t>& colours) {
  for (std::uint32_t& pixel : bitmap.pixels) {
    if (auto it = colours.find(pixel); it != colours.end()) pixel = it->second;
  }
  return bitmap;
}

// Whether a pixel is drawn in the greyed picture: opaque and darker than mid-grey, so that
// light parts inside a shape stay open.
bool DarkAt(const Bitmap& source, int x, int y) {
  // Outside the picture nothing is dark, which lets Greyed ask for the upper left neighbour of
  // pixels in the first row and column.
  if (x < 0 || y < 0 || x >= source.width || y >= source.height) return false;
  const std::uint32_t pixel = source.At(x, y);
  if ((pixel >> 24) == 0) return false;
  // Green weighs most and blue least. Pure red gives about 76 and counts as dark, olive (0x808000)
  // about 113 and dark too, yellow about 226 and light.
  const double luminance =
      0.299 * ((pixel >> 16) & 0xFF) + 0.587 * ((pixel >> 8) & 0xFF) + 0.114 * (pixel & 0xFF);
  return luminance < 128.0;
}

// The greyed picture of a disabled button: the dark parts in grey, embossed with a white edge
// below and to the right.
Bitmap Greyed(const Bitmap& source) {
  Bitmap result{source.width, source.height,
                std::vector<std::uint32_t>(source.pixels.size(), kClear)};
  for (int y = 0; y < source.height; ++y) {
    for (int x = 0; x < source.width; ++x) {
      const auto at = static_cast<std::size_t>(y * source.width + x);
      // The pixel's own darkness is tested first, so the white edge never covers the grey shape.
      // With (3, 3) dark and (4, 4) light, (4, 4) turns white. A dark pixel in the last row or
      // column has no room for its edge.
      if (DarkAt(source, x, y)) {
        result.pixels[at] = Opaque(0x808080);
      } else if (DarkAt(source, x - 1, y - 1)) {
        result.pixels[at] = Opaque(0xFFFFFF);
      }
    }
  }
  return result;
}

Glyph Command(const Bitmap& normal) {
  return Glyph{{normal, Greyed(normal)}};
}

// A round lamp with a rim and a highlight, 16 x 16.
Bitmap Lamp(std::uint32_t rim, std::uint32_t body, std::uint32_t highlight) {
  constexpr int kSize = 16;
  Bitmap lamp{kSize, kSize, std::vector<std::uint32_t>(kSize * kSize, kClear)};
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      // Half a pixel is added to measure from pixel centres: columns 0 and 15 lie at -7.5 and
      // +7.5, which keeps the lamp symmetrical.
      const double dx = x + 0.5 - 8.0;
      const double dy = y + 0.5 - 8.0;
      const double distance = std::sqrt(dx * dx + dy * dy);
      std::uint32_t colour = kClear;
      // Later tests paint over earlier ones. At distance 4.5 the body colour is replaced by the
      // rim, and beyond 5.6 the pixel stays transparent. The highlight is centred 1.6 pixels up
      // and left of the middle and covers five pixels, a small cross around (6, 6).
      if (distance <= 5.0) colour = body;
      if (distance > 4.0 && distance <= 5.6) colour = rim;
      const double hx = dx + 1.6;
      const double hy = dy + 1.6;
      if (hx * hx + hy * hy <= 1.6) colour = highlight;
      lamp.pixels[static_cast<std::size_t>(y * kSize + x)] = colour;
    }
  }
  return lamp;
}

Glyph LampGlyph(std::uint32_t rim, std::uint32_t upBody, std::uint32_t pressedBody,
                std::uint32_t downBody) {
  // Only the lamp at rest has a silver highlight; pressed and down get a white one. The disabled
  // picture is derived from the one at rest.
  const Bitmap up = Lamp(rim, upBody, Opaque(0xC0C0C0));
  return Glyph{{up, Greyed(up), Lamp(rim, pressedBody, Opaque(0xFFFFFF)),
                Lamp(rim, downBody, Opaque(0xFFFFFF))}};
}

// The source of all three arrows. It uses just the two blues N and B, and ArrowDown recolours
// exactly these; a third colour here would stay as it is in the red arrow.
Bitmap LeftArrowPicture() {
  return FromRows({
      "................",
      "................",
      "......N.........",
      ".....NN.........",
      "....NBN.........",
      "...NBBNNNNNNNN..",
      "..NBBBBBBBBBBN..",
      ".NBBBBBBBBBBBN..",
      "..NBBBBBBBBBBN..",
      "...NBBNNNNNNNN..",
      "....NBN.........",
      ".....NN.........",
      "......N.........",
      "................",
      "................",
      "................",
  });
}

// The distance from (px, py) to the segment from (ax, ay) to (bx, by).
double DistanceToSegment(double px, double py, double ax, double ay, double bx, double by) {
  const double vx = bx - ax;
  const double vy = by - ay;
  // Projects the point onto the line, 0 at the first end and 1 at the second. Clamping makes the
  // nearer end count beyond the segment, which gives the clock hands round tips. The two ends must
  // differ, or this divides zero by zero.
  const double t = std::clamp(((px - ax) * vx + (py - ay) * vy) / (vx * vx + vy * vy), 0.0, 1.0);
  const double dx = px - (ax + t * vx);
  const double dy = py - (ay + t * vy);
  return std::sqrt(dx * dx + dy * dy);
}

// Whether a point of the globe (unit square coordinates) lies on land.
bool OnLand(double u, double v) {
  struct Blob {
    double cu, cv, ru, rv;
  };
  // Each ellipse is a centre and two radii, as fractions of the picture's side. For (0.38, 0.40)
  // the first gives 0 and 0.5, whose squares sum to 0.25: land. Ellipses are not cut to the globe
  // here; ApplicationIcon asks only for points inside it.
  for (const Blob b : {Blob{0.38, 0.36, 0.13, 0.08}, Blob{0.33, 0.47, 0.06, 0.10},
                       Blob{0.62, 0.58, 0.09, 0.14}, Blob{0.68, 0.34, 0.07, 0.05}}) {
    const double du = (u - b.cu) / b.ru;
    const double dv = (v - b.cv) / b.rv;
    if (du * du + dv * dv <= 1.0) return true;
  }
  return false;
}

}  // namespace

Bitmap ApplicationIcon(int size) {
  // A size out of range is drawn at the nearest limit, which also rules out a division by zero
  // below.
  size = std::clamp(size, 16, 256);
  const double pixel = 1.0 / size;
  // Lengths are fractions of the side, with a floor that keeps thin lines visible in small icons.
  // At 32 pixels the border is two pixels wide and the rim one; at 16 the floor widens the rim
  // from half a pixel to a whole one.
  const double border = std::max(pixel, 2.0 / 32.0);
  const double radius = 0.36;
  const double rim = std::max(pixel, 1.0 / 32.0);
  const double hand = std::max(0.5 * pixel, 0.03);
  Bitmap icon{size, size, std::vector<std::uint32_t>(static_cast<std::size_t>(size * size))};
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const double u = (x + 0.5) * pixel;
      const double v = (y + 0.5) * pixel;
      const double fromCentre = std::hypot(u - 0.5, v - 0.5);
      std::uint32_t colour = Opaque(0xFFFFFF);
      if (u < border || v < border || u > 1.0 - border || v > 1.0 - border) {
        colour = Opaque(0xFF0000);
      } else if (fromCentre <= radius) {
        // Painted from back to front: land or sea, rim, hands, hub. The order shows at 32 pixels,
        // where the minute hand reaches about 0.34 from the centre and so covers part of the rim,
        // which begins at about 0.33. As v grows downwards, the hands' subtractions from 0.5 point
        // them up.
        colour = OnLand(u, v) ? Opaque(0x808000) : Opaque(0x0000FF);
        if (fromCentre > radius - rim) colour = Opaque(0x000080);
        // The minute hand points at two o'clock, the hour hand at ten.
        const bool onHand = DistanceToSegment(u, v, 0.5, 0.5, 0.5 + 0.27, 0.5 - 0.16) <= hand ||
                            DistanceToSegment(u, v, 0.5, 0.5, 0.5 - 0.15, 0.5 - 0.09) <= hand;
        if (onHand) colour = Opaque(0x808080);
        // At 16 pixels the four middle pixels have their centres about 0.044 from the picture's
        // centre, so 0.04 alone would leave the hub undrawn.
        if (fromCentre <= std::max(pixel, 0.04)) colour = Opaque(0x000000);
      }
      icon.pixels[static_cast<std::size_t>(y * size + x)] = colour;
    }
  }
  return icon;
}

Glyph DayLamp() {
  return LampGlyph(Opaque(0x404000), Opaque(0x808000), Opaque(0xC0C000), Opaque(0xFFFF00));
}

Glyph TimerLamp() {
  return LampGlyph(Opaque(0x004000), Opaque(0x008000), Opaque(0x00C000), Opaque(0x00FF00));
}

Glyph ArrowLeft() {
  return Command(LeftArrowPicture());
}

Glyph ArrowRight() {
  return Command(MirrorLeftRight(LeftArrowPicture()));
}

// Mirroring has to come before transposing: the left arrow transposed directly would point up.
Glyph ArrowDown() {
  return Command(
      Recolour(Transpose(MirrorLeftRight(LeftArrowPicture())),
               {{Opaque(0x0000FF), Opaque(0xFF0000)}, {Opaque(0x000080), Opaque(0x800000)}}));
}

Glyph HelpBook() {
  return Command(FromRows({
      "......BBBB......",
      ".....BB..BB.....",
      ".........BB.....",
      "........BB......",
      ".......BB.......",
      ".......BB.......",
      "................",
      ".......BB.......",
      "................",
      "..KKKK....KKKK..",
      ".KWWWWKKKKWWWWK.",
      ".KWSSWWKKWWSSWK.",
      ".KWWWWWKKWWWWWK.",
      ".KWSSSWKKWSSSWK.",
      ".KKKKKKKKKKKKKK.",
      "................",
  }));
}

// Greyed drops the light yellow and keeps the olive edge and the red mark, so the sign stays
// readable when disabled.
Glyph InfoDisc() {
  return Command(FromRows({
      "................",
      ".....OOOOOO.....",
      "...OOYYYYYYOO...",
      "..OYYYRRRRYYYO..",
      ".OYYYRRYYRRYYYO.",
      ".OYYYYYYYRRYYYO.",
      "OYYYYYYYRRYYYYYO",
      "OYYYYYYRRYYYYYYO",
      "OYYYYYYRRYYYYYYO",
      "OYYYYYYYYYYYYYYO",
      ".OYYYYYRRYYYYYO.",
      ".OYYYYYRRYYYYYO.",
      "..OYYYYYYYYYYO..",
      "...OOYYYYYYOO...",
      ".....OOOOOO.....",
      "................",
  }));
}

Glyph Door() {
  return Command(FromRows({
      "................",
      "...KKKKKKKKKK...",
      "...KMMMMMMMMK...",
      "...KMSSSSSSMK...",
      "...KMSMMMMSMK...",
      "...KMSMMMMSMK...",
      "...KMSSSSSSMK...",
      "...KMMMMMMMMK...",
      "...KMMMMMMYMK...",
      "...KMSSSSSSMK...",
      "...KMSMMMMSMK...",
      "...KMSMMMMSMK...",
      "...KMSSSSSSMK...",
      "...KMMMMMMMMK...",
      "...KKKKKKKKKK...",
      "................",
  }));
}

// The white figure is light on dark navy, so in the greyed picture it shows as an opening in the
// grey.
Glyph RunningFigure() {
  return Command(FromRows({
      "................",
      "..KKKKKKKKKKK...",
      "..KNNNNNNNNNK...",
      "..KNNNNNWWNNK...",
      "..KNNNNNWWNNK...",
      "..KNNNWWWNNNK...",
      "..KNNWNWWWWNK...",
      "..KNNNNWWNNNK...",
      "..KNNNNWWWNNK...",
      "..KNNNWNNWNNK...",
      "..KNNWNNNNWNK...",
      "..KNWNNNNNWNK...",
      "..KNNNNNNNNNK...",
      "..KNNNNNNNNNK...",
      "..KKKKKKKKKKK...",
      "................",
  }));
}

Glyph RedTick() {
  return Command(FromRows({
      "................",
      "................",
      "................",
      "............RR..",
      "...........RRR..",
      "..........RRR...",
      ".........RRR....",
      "..RR....RRR.....",
      "..RRR..RRR......",
      "...RRRRRR.......",
      "....RRRR........",
      ".....RR.........",
      "................",
      "................",
      "................",
      "................",
  }));
}

}  // namespace veltrane::glyphs
