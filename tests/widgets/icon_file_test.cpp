#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "ui/glyphs.h"
#include "ui/icon_file.h"

namespace veltrane {
namespace {

std::uint32_t Read(const std::vector<std::uint8_t>& bytes, std::size_t at, int size) {
  std::uint32_t value = 0;
  for (int i = size - 1; i >= 0; --i)
    value = value << 8 | bytes.at(at + static_cast<std::size_t>(i));
  return value;
}

// A 2 x 2 picture: opaque red top left, transparent top right, half-transparent green bottom
// left, opaque blue bottom right.
widgets::Bitmap Small() {
  return {2, 2, {0xFFFF0000u, 0x00000000u, 0x8000FF00u, 0xFF0000FFu}};
}

TEST(IconFileTest, TheDirectoryEntriesAndImagesAreWhereTheFormatSays) {
  const std::vector<std::uint8_t> file = IconFile({Small(), glyphs::ApplicationIcon(256)});
  // One image of 2 x 2: header 40, colour 2*2*4 = 16, mask 2 rows of 4 bytes = 8.
  const std::uint32_t smallBytes = 40 + 16 + 8;
  const std::uint32_t largeBytes = 40 + 256 * 256 * 4 + 256 * 32;
  const std::uint32_t firstImage = 6 + 2 * 16;
  struct Field {
    std::string name;
    std::size_t offset;
    int size;
    std::uint32_t value;
  };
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
      {"image 2 width", firstImage + smallBytes + 4, 4, 256},
  };
  for (const Field& f : fields) EXPECT_EQ(Read(file, f.offset, f.size), f.value) << f.name;
  EXPECT_EQ(file.size(), firstImage + smallBytes + largeBytes);
}

TEST(IconFileTest, RefusesPicturesThatAnIconCannotHold) {
  EXPECT_THROW(IconFile({widgets::Bitmap{2, 3, std::vector<std::uint32_t>(6)}}),
               std::invalid_argument);
  EXPECT_THROW(IconFile({widgets::Bitmap{257, 257, std::vector<std::uint32_t>(257 * 257)}}),
               std::invalid_argument);
  EXPECT_THROW(IconFile({widgets::Bitmap{2, 2, std::vector<std::uint32_t>(3)}}),
               std::invalid_argument);
}

}  // namespace
}  // namespace veltrane
