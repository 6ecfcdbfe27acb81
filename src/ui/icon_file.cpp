/*
 * Packs bitmaps into the bytes of one Windows icon. IconFile checks all pictures, encodes each
 * into a buffer of its own, and only then writes the directory, because an entry states the length
 * and offset of its image. Put16 and Put32 write the low byte first, as the format wants.
 */
#include "ui/icon_file.h"

#include <stdexcept>
#include <utility>

#include "ui/png_file.h"

namespace veltrane {

namespace {

void Put16(std::vector<std::uint8_t>& out, std::uint32_t value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

// A pixel 0xAARRGGBB thus leaves as BB GG RR AA.
void Put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  Put16(out, value & 0xFFFFu);
  Put16(out, value >> 16);
}

// One bit per pixel, rounded up to whole 32-bit words: 16 pixels take 4 bytes, 48 take 8.
std::size_t MaskRowBytes(int width) {
  return static_cast<std::size_t>((width + 31) / 32 * 4);
}

// Windows reads the largest picture as PNG, which saves most of its quarter megabyte; the
// smaller ones stay bitmaps, as every version and every reader of icons takes them.
bool AsPng(const widgets::Bitmap& picture) {
  return picture.width == 256;
}

// Must match what PutBitmap writes, since the header's image size is taken from it. For 16 x 16:
// 40 + 1024 + 64 = 1128.
std::size_t BitmapBytes(const widgets::Bitmap& picture) {
  const auto height = static_cast<std::size_t>(picture.height);
  return 40 + height * static_cast<std::size_t>(picture.width) * 4 +
         height * MaskRowBytes(picture.width);
}

void PutBitmap(std::vector<std::uint8_t>& out, const widgets::Bitmap& picture) {
  Put32(out, 40);
  Put32(out, static_cast<std::uint32_t>(picture.width));
  // The height counts the colour rows and the mask rows together.
  Put32(out, static_cast<std::uint32_t>(picture.height * 2));
  Put16(out, 1);
  Put16(out, 32);
  Put32(out, 0);
  Put32(out, static_cast<std::uint32_t>(BitmapBytes(picture) - 40));
  for (int i = 0; i < 4; ++i) Put32(out, 0);
  for (int y = picture.height - 1; y >= 0; --y) {
    for (int x = 0; x < picture.width; ++x) Put32(out, picture.At(x, y));
  }
  for (int y = picture.height - 1; y >= 0; --y) {
    std::vector<std::uint8_t> row(MaskRowBytes(picture.width), 0);
    for (int x = 0; x < picture.width; ++x) {
      // The leftmost pixel is the highest bit: x = 10 sets 0x20 in byte 1.
      if ((picture.At(x, y) >> 24) == 0) row[static_cast<std::size_t>(x / 8)] |= 0x80 >> (x % 8);
    }
    out.insert(out.end(), row.begin(), row.end());
  }
}

}  // namespace

std::vector<std::uint8_t> IconFile(const std::vector<widgets::Bitmap>& pictures) {
  // The limits are tested before the product, which therefore cannot overflow. The pixel count
  // must fit, as the encoders read every position.
  for (const widgets::Bitmap& picture : pictures) {
    if (picture.width != picture.height || picture.width < 1 || picture.width > 256 ||
        picture.pixels.size() != static_cast<std::size_t>(picture.width * picture.height)) {
      throw std::invalid_argument("an icon picture must be square, 1 to 256 pixels");
    }
  }
  std::vector<std::vector<std::uint8_t>> images;
  for (const widgets::Bitmap& picture : pictures) {
    std::vector<std::uint8_t> image;
    if (AsPng(picture)) {
      image = PngFile(picture);
    } else {
      image.reserve(BitmapBytes(picture));
      PutBitmap(image, picture);
    }
    images.push_back(std::move(image));
  }
  std::vector<std::uint8_t> out;
  Put16(out, 0);
  Put16(out, 1);
  Put16(out, static_cast<std::uint32_t>(pictures.size()));
  // The first image follows the whole directory: with two pictures at 6 + 32 = 38.
  std::size_t offset = 6 + 16 * pictures.size();
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    const widgets::Bitmap& picture = pictures[i];
    // 256 is written as 0 in the byte-sized fields.
    out.push_back(static_cast<std::uint8_t>(picture.width & 0xFF));
    out.push_back(static_cast<std::uint8_t>(picture.height & 0xFF));
    out.push_back(0);
    out.push_back(0);
    Put16(out, 1);
    Put16(out, 32);
    Put32(out, static_cast<std::uint32_t>(images[i].size()));
    Put32(out, static_cast<std::uint32_t>(offset));
    offset += images[i].size();
  }
  // Same order as the entries and no gaps, or the offsets would be wrong.
  for (const std::vector<std::uint8_t>& image : images)
    out.insert(out.end(), image.begin(), image.end());
  return out;
}

}  // namespace veltrane
