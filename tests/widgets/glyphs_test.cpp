/*
 * Checks the drawn glyphs and the application icon by sampling pixels instead of comparing them
 * with stored images. Pixels are 32-bit values with alpha in the top byte, so shifting right by 24
 * tells a clear pixel from an opaque one. Where only the presence of a colour matters the tests go
 * through Colours; where its place matters they read At directly.
 */
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "ui/glyphs.h"

namespace veltrane::glyphs {
namespace {

using widgets::Bitmap;
using widgets::Glyph;

constexpr std::uint32_t kGrey = 0xFF808080;
constexpr std::uint32_t kWhite = 0xFFFFFFFF;

// The set drops duplicates, so its size is the number of distinct colours and a loop over it
// visits each colour once.
std::set<std::uint32_t> Colours(const Bitmap& bitmap) {
  return {bitmap.pixels.begin(), bitmap.pixels.end()};
}

TEST(GlyphsTest, CommandGlyphsHaveANormalAndAGreyedPictureOnATransparentBackground) {
  struct Case {
    std::string name;
    std::function<Glyph()> make;
    std::uint32_t mainColour;
  };
  const std::vector<Case> cases = {
      {"ArrowLeft", ArrowLeft, 0xFF0000FF},         {"ArrowRight", ArrowRight, 0xFF0000FF},
      {"ArrowDown", ArrowDown, 0xFFFF0000},         {"HelpBook", HelpBook, 0xFF0000FF},
      {"InfoDisc", InfoDisc, 0xFFFFFF00},           {"Door", Door, 0xFF800000},
      {"RunningFigure", RunningFigure, 0xFF000080}, {"RedTick", RedTick, 0xFFFF0000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Glyph glyph = c.make();
    // ASSERT ends the test here, because the two lines below index pictures 0 and 1.
    ASSERT_EQ(glyph.pictures.size(), 2u);
    const Bitmap& normal = glyph.pictures[0];
    const Bitmap& greyed = glyph.pictures[1];
    EXPECT_EQ(normal.width, 16);
    EXPECT_EQ(normal.height, 16);
    EXPECT_EQ(normal.pixels.size(), 256u);
    EXPECT_EQ(normal.At(0, 0) >> 24, 0u);
    EXPECT_TRUE(Colours(normal).contains(c.mainColour));
    EXPECT_EQ(greyed.width, normal.width);
    EXPECT_EQ(greyed.height, normal.height);
    EXPECT_TRUE(Colours(greyed).contains(kGrey));
    for (std::uint32_t pixel : Colours(greyed)) {
      // A pixel with zero alpha passes whatever its colour bits are; all others must be exactly
      // grey or white.
      EXPECT_TRUE(pixel == kGrey || pixel == kWhite || (pixel >> 24) == 0) << std::hex << pixel;
    }
  }
}

TEST(GlyphsTest, TheArrowsPointTheirWays) {
  // Each tip is opaque where the opposite end of the picture is clear.
  const Bitmap left = ArrowLeft().pictures[0];
  const Bitmap right = ArrowRight().pictures[0];
  const Bitmap down = ArrowDown().pictures[0];
  // Columns run from 0 to 15, so 14 is the mirror of 1: a picture drawn the wrong way round fails
  // here.
  EXPECT_NE(left.At(1, 7) >> 24, 0u);
  EXPECT_NE(right.At(14, 7) >> 24, 0u);
  EXPECT_NE(down.At(7, 14) >> 24, 0u);
  EXPECT_EQ(left.At(14, 7) >> 24, 0u);
  EXPECT_EQ(down.At(7, 1) >> 24, 0u);
}

TEST(GlyphsTest, LampsAreDarkWhenUpAndBrightWhenDown) {
  struct Case {
    std::string name;
    Glyph glyph;
    std::uint32_t up;
    std::uint32_t down;
  };
  for (const Case& c : {Case{"DayLamp", DayLamp(), 0xFF808000, 0xFFFFFF00},
                        Case{"TimerLamp", TimerLamp(), 0xFF008000, 0xFF00FF00}}) {
    SCOPED_TRACE(c.name);
    // The order is fixed: 0 up, 1 greyed, 2 a state that must differ from both up and down, 3
    // down.
    ASSERT_EQ(c.glyph.pictures.size(), 4u);
    EXPECT_EQ(c.glyph.pictures[0].At(9, 9), c.up);
    EXPECT_EQ(c.glyph.pictures[3].At(9, 9), c.down);
    EXPECT_NE(c.glyph.pictures[2].At(9, 9), c.up);
    EXPECT_NE(c.glyph.pictures[2].At(9, 9), c.down);
    EXPECT_EQ(c.glyph.pictures[1].At(9, 9), kGrey);
    EXPECT_EQ(c.glyph.pictures[0].At(0, 0) >> 24, 0u);
  }
}

TEST(GlyphsTest, TheApplicationIconIsAGlobeWithClockHandsInARedSquare) {
  const Bitmap icon = ApplicationIcon();
  ASSERT_EQ(icon.width, 32);
  ASSERT_EQ(icon.height, 32);
  const std::set<std::uint32_t> colours = Colours(icon);
  // The limit counts every distinct 32-bit value, a transparent one included.
  EXPECT_LE(colours.size(), 16u);
  for (std::uint32_t wanted : {0xFFFF0000u, 0xFF0000FFu, 0xFF808000u, 0xFF808080u}) {
    EXPECT_TRUE(colours.contains(wanted)) << std::hex << wanted;
  }
  for (int i = 0; i < 32; ++i) {
    EXPECT_EQ(icon.At(i, 0), 0xFFFF0000u);
    EXPECT_EQ(icon.At(31, i), 0xFFFF0000u);
  }
  for (int size : {16, 48, 256}) {
    const Bitmap scaled = ApplicationIcon(size);
    EXPECT_EQ(scaled.width, size);
    EXPECT_EQ(scaled.pixels.size(), static_cast<std::size_t>(size * size));
    EXPECT_EQ(scaled.At(0, size / 2), 0xFFFF0000u);
    EXPECT_TRUE(Colours(scaled).contains(0xFF808080u)) << size;
  }
  // A request above 256 is cut down to 256, so 1000 gives a 256-pixel icon.
  EXPECT_EQ(ApplicationIcon(1000).width, 256);
}

}  // namespace
}  // namespace veltrane::glyphs
