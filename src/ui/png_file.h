#pragma once

#include <cstdint>
#include <vector>

#include "widgets/bitmap.h"

namespace veltrane {

// The bytes of a PNG file holding the picture as 8-bit RGBA, compressed with deflate (fixed
// Huffman codes and back references), so that no image library is needed to write it.
std::vector<std::uint8_t> PngFile(const widgets::Bitmap& picture);

}  // namespace veltrane
