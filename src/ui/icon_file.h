#pragma once

#include <cstdint>
#include <vector>

#include "widgets/bitmap.h"

namespace veltrane {

// The bytes of a Windows .ico file holding the pictures (each square, 1 to 256 pixels), as
// 32-bit images with their transparency: the icon directory (6 bytes), one 16-byte entry per
// picture, then each picture as a bitmap header (40 bytes), its pixels bottom-up in BGRA order
// and the 1-bit mask (set where the pixel is fully transparent), rows padded to 4 bytes; a
// picture of 256 pixels as a PNG file instead.
std::vector<std::uint8_t> IconFile(const std::vector<widgets::Bitmap>& pictures);

}  // namespace veltrane
