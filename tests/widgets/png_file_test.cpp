#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "ui/glyphs.h"
#include "ui/png_file.h"

namespace veltrane {
namespace {

// A picture whose bytes take every value, so that literals of all code lengths are written.
widgets::Bitmap Noise(int width, int height) {
  widgets::Bitmap picture{width, height, {}};
  std::uint32_t state = 12345;
  for (int i = 0; i < width * height; ++i) {
    state = state * 1103515245u + 12345u;
    picture.pixels.push_back(state);
  }
  return picture;
}

// Long runs and rows repeated far apart: the longest matches and distances beyond a row.
widgets::Bitmap Stripes(int width, int height) {
  widgets::Bitmap picture{width, height, {}};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      picture.pixels.push_back(y % 5 == 0 ? 0x80FF8000u : (x < width / 3 ? 0xFF000000u : 0u));
    }
  }
  return picture;
}

// Rows that repeat rows up to 127 back (row after row of noise: every distance code from one
// row to the whole window) and runs of every period up to 64 pixels inside a row.
widgets::Bitmap Echoes() {
  widgets::Bitmap picture = Noise(64, 200);
  for (int y = 0; y < 200; ++y) {
    auto row = picture.pixels.begin() + y * 64;
    if (y >= 128) {
      std::copy_n(row - (y % 127 + 1) * 64, 64, row);
    } else if (y % 2 == 1) {
      const int period = y / 2 + 1;
      for (int x = period; x < 64; ++x) row[x] = row[x - period];
    }
  }
  return picture;
}

// Each picture written and read back by Qt's own PNG reader (checksums, the deflate stream and
// the pixels, with their alpha unmultiplied) gives the same pixels.
TEST(PngFileTest, QtReadsBackEveryPixel) {
  struct Case {
    std::string name;
    widgets::Bitmap picture;
  };
  const std::vector<Case> cases = {
      {"one pixel", {1, 1, {0x7F123456u}}},
      {"transparent and half-transparent", {2, 2, {0xFFFF0000u, 0u, 0x8000FF00u, 0xFF0000FFu}}},
      {"noise", Noise(37, 29)},
      {"stripes wider than the window", Stripes(9000, 7)},
      {"echoes at every distance", Echoes()},
      {"the application icon", glyphs::ApplicationIcon(256)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::uint8_t> bytes = PngFile(c.picture);
    QImage image;
    ASSERT_TRUE(image.loadFromData(bytes.data(), static_cast<int>(bytes.size()), "PNG"));
    image = image.convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(image.width(), c.picture.width);
    ASSERT_EQ(image.height(), c.picture.height);
    int wrong = 0;
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) {
        if (image.pixel(x, y) != c.picture.At(x, y)) ++wrong;
      }
    }
    EXPECT_EQ(wrong, 0);
  }
}

TEST(PngFileTest, RefusesAPictureWithoutItsPixels) {
  EXPECT_THROW(PngFile(widgets::Bitmap{}), std::invalid_argument);
  EXPECT_THROW(PngFile(widgets::Bitmap{2, 2, std::vector<std::uint32_t>(3)}),
               std::invalid_argument);
}

}  // namespace
}  // namespace veltrane
