/*
 * Checks the bytes that IconFile writes: a 6-byte header, one 16-byte directory entry for each
 * picture, then the images in the same order. Read takes numbers out of the file at computed
 * offsets, and the tests compare them with values worked out from the picture sizes. Pictures
 * below 256 pixels must be bitmaps with a mask, while the 256-pixel one must be the output of
 * PngFile. The last test covers the pictures that are refused.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "ui/glyphs.h"
#include "ui/icon_file.h"
#include "ui/png_file.h"

namespace veltrane {
namespace {

// Reads a little-endian number by starting at its last byte and shifting each earlier one in
// below: the bytes 89 50 4E 47 give 0x474E5089. The size can be at most 4, the width of the
// result. Because at() checks its index, a file that is too short throws and fails the test.
std::uint32_t Read(const std::vector<std::uint8_t>& bytes, std::size_t at, int size) {
  std::uint32_t value = 0;
  for (int i = size - 1; i >= 0; --i)
    value = value << 8 | bytes.at(at + static_cast<std::size_t>(i));
  return value;
}

// A 2 x 2 picture: opaque red top left, transparent top right, half-transparent green bottom
// left, opaque blue bottom right.
widgets::Bitmap Small() {
  // Rows are listed top first, while the file stores the bottom row first. All four values differ,
  // so swapped rows or columns show up.
  return {2, 2, {0xFFFF0000u, 0x00000000u, 0x8000FF00u, 0xFF0000FFu}};
}

TEST(IconFileTest, TheDirectoryEntriesAndImagesAreWhereTheFormatSays) {
  const std::vector<std::uint8_t> file = IconFile({Small(), glyphs::ApplicationIcon(256)});
  // One image of 2 x 2: header 40, colour 2*2*4 = 16, mask 2 rows of 4 bytes = 8.
  const std::uint32_t smallBytes = 40 + 16 + 8;
  // The 256-pixel picture goes in as a PNG file.
  const std::vector<std::uint8_t> png = PngFile(glyphs::ApplicationIcon(256));
  const auto largeBytes = static_cast<std::uint32_t>(png.size());
  // Two entries follow the header, so the first image starts at 6 + 32 = 38 and the second at 38 +
  // 64 = 102.
  const std::uint32_t firstImage = 6 + 2 * 16;
  struct Field {
    std::string name;
    std::size_t offset;
    int size;
    std::uint32_t value;
  };
  // Entry 1 starts at byte 6 and entry 2 at 22. A width or height of 256 does not fit its single
  // byte and is stored as 0. In the mask the leftmost pixel is the highest bit, so 0x40 marks the
  // second one. The PNG stores 256 big-endian as 00 00 01 00, which Read, being little-endian,
  // returns as 0x00010000.
  const std::vector<Field> fields = {
      {"reserved", 0, 2, 0},
      {"type icon", 2, 2, 1},
      {"count", 4, 2, 2},
      {"entry 1 width", 6, 1, 2},
      {"entry 1 height", 7, 1, 2},
      {"entry 1 palette", 8, 1, 0},
      {"entry 1 planes", 10, 2, 1},
      {"entry 1 bits", 12, 2, 32},
      {"entry 1 bytes", 14, 4, smallBytes},
      {"entry 1 offset", 18, 4, firstImage},
      {"entry 2 width 256 as 0", 22, 1, 0},
      {"entry 2 height 256 as 0", 23, 1, 0},
      {"entry 2 bytes", 30, 4, largeBytes},
      {"entry 2 offset", 34, 4, firstImage + smallBytes},
      {"image 1 header size", firstImage, 4, 40},
      {"image 1 width", firstImage + 4, 4, 2},
      {"image 1 height doubled for the mask", firstImage + 8, 4, 4},
      {"image 1 planes", firstImage + 12, 2, 1},
      {"image 1 bits", firstImage + 14, 2, 32},
      {"image 1 uncompressed", firstImage + 16, 4, 0},
      {"bottom row first: half green", firstImage + 40, 4, 0x8000FF00u},
      {"bottom row: blue", firstImage + 44, 4, 0xFF0000FFu},
      {"top row: red", firstImage + 48, 4, 0xFFFF0000u},
      {"top row: transparent", firstImage + 52, 4, 0x00000000u},
      {"mask bottom row: nothing transparent", firstImage + 56, 1, 0x00},
      {"mask top row: the second pixel", firstImage + 60, 1, 0x40},
      {"image 2 PNG signature", firstImage + smallBytes, 4, 0x474E5089u},
      {"image 2 PNG signature, second half", firstImage + smallBytes + 4, 4, 0x0A1A0A0Du},
      {"image 2 header chunk", firstImage + smallBytes + 12, 4, 0x52444849u},
      {"image 2 width, big-endian", firstImage + smallBytes + 16, 4, 0x00010000u},
      {"image 2 height, big-endian", firstImage + smallBytes + 20, 4, 0x00010000u},
  };
  for (const Field& f : fields) EXPECT_EQ(Read(file, f.offset, f.size), f.value) << f.name;
  EXPECT_EQ(file.size(), firstImage + smallBytes + largeBytes);
  EXPECT_TRUE(std::equal(png.begin(), png.end(), file.begin() + firstImage + smallBytes));
  // Far smaller than the bitmap it replaces (a quarter megabyte), or nothing was gained.
  EXPECT_LT(largeBytes, 16u * 1024u);
}

// Every size the program's resource holds: all but the largest stay 32-bit bitmaps with their
// mask, pixel for pixel the drawing, bottom row first.
TEST(IconFileTest, TheSmallerSizesStayBitmapsOfTheDrawing) {
  const std::vector<int> sizes = {16, 24, 32, 48, 64, 128, 256};
  std::vector<widgets::Bitmap> pictures;
  for (int size : sizes) pictures.push_back(glyphs::ApplicationIcon(size));
  const std::vector<std::uint8_t> file = IconFile(pictures);
  ASSERT_EQ(Read(file, 4, 2), sizes.size());
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    SCOPED_TRACE("size " + std::to_string(sizes[i]));
    // Entry i lies 16 bytes after the one before it: the third, i = 2, starts at 38.
    const std::size_t entry = 6 + 16 * i;
    const std::uint32_t bytes = Read(file, entry + 8, 4);
    const std::uint32_t at = Read(file, entry + 12, 4);
    // Widening to size_t keeps the sum from wrapping at 32 bits. The check comes before the image
    // itself is read.
    ASSERT_LE(std::size_t{at} + bytes, file.size());
    // The mask turns 256 into 0 and leaves the smaller sizes as they are.
    EXPECT_EQ(Read(file, entry, 1), static_cast<std::uint32_t>(sizes[i] & 0xFF));
    const widgets::Bitmap& picture = pictures[i];
    if (sizes[i] == 256) {
      EXPECT_EQ(Read(file, at, 4), 0x474E5089u) << "the largest is a PNG file";
      continue;
    }
    const auto size = static_cast<std::uint32_t>(sizes[i]);
    // A mask row has one bit per pixel, padded to a multiple of 4 bytes: 16 pixels take 4 bytes,
    // 48 pixels take 8.
    const std::uint32_t maskRow = (size + 31) / 32 * 4;
    EXPECT_EQ(bytes, 40 + size * size * 4 + size * maskRow);
    EXPECT_EQ(Read(file, at, 4), 40u);
    EXPECT_EQ(Read(file, at + 4, 4), size);
    // The header's height counts the colour rows and the mask rows together.
    EXPECT_EQ(Read(file, at + 8, 4), 2 * size);
    // Mismatches are counted, so a wrong picture gives one failure instead of thousands.
    int wrong = 0;
    for (int y = 0; y < picture.height; ++y) {
      for (int x = 0; x < picture.width; ++x) {
        // The row is turned upside down: at size 16, y = 15 is found right after the 40-byte
        // header, and y = 0 starts 15 * 16 * 4 = 960 bytes later.
        const std::size_t pixel =
            at + 40 + (static_cast<std::size_t>(picture.height - 1 - y) * size + x) * 4;
        if (Read(file, pixel, 4) != picture.At(x, y)) ++wrong;
      }
    }
    EXPECT_EQ(wrong, 0);
  }
}

TEST(IconFileTest, RefusesPicturesThatAnIconCannotHold) {
  // Each case breaks one rule only. Here the six pixels match 2 x 3, so it is the unequal sides
  // that are refused.
  EXPECT_THROW(IconFile({widgets::Bitmap{2, 3, std::vector<std::uint32_t>(6)}}),
               std::invalid_argument);
  // Square and with all its pixels, but one past the limit of 256.
  EXPECT_THROW(IconFile({widgets::Bitmap{257, 257, std::vector<std::uint32_t>(257 * 257)}}),
               std::invalid_argument);
  // Three pixels where 2 x 2 needs four.
  EXPECT_THROW(IconFile({widgets::Bitmap{2, 2, std::vector<std::uint32_t>(3)}}),
               std::invalid_argument);
}

}  // namespace
}  // namespace veltrane
