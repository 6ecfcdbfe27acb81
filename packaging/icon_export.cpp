// Writes the application icon for the desktop's icon theme, drawn by the same code as the
// window's own icon, so that the launcher and the window always show one picture.
//
//   veltrane_icon_export OUTPUT_DIR SIZE...
//
// Each size lands in OUTPUT_DIR/SIZExSIZE/apps/veltrane.png, the layout of the hicolor theme.

#include <QDir>
#include <QImage>
#include <QString>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ui/glyphs.h"

namespace {

constexpr int kSmallestSize = 16;
constexpr int kLargestSize = 256;

QImage ToImage(const veltrane::widgets::Bitmap& bitmap) {
  // Format_ARGB32 holds each pixel as 0xAARRGGBB in host order, as the bitmap does.
  QImage image(bitmap.width, bitmap.height, QImage::Format_ARGB32);
  const std::size_t rowBytes = static_cast<std::size_t>(bitmap.width) * sizeof(std::uint32_t);
  for (int y = 0; y < bitmap.height; ++y)
    std::memcpy(image.scanLine(y),
                bitmap.pixels.data() + static_cast<std::size_t>(y) * bitmap.width, rowBytes);
  return image;
}

bool Export(const QString& root, int size) {
  const QString folder = QStringLiteral("%1/%2x%2/apps").arg(root).arg(size);
  if (!QDir().mkpath(folder)) return false;
  const veltrane::widgets::Bitmap icon = veltrane::glyphs::ApplicationIcon(size);
  if (icon.width != size || icon.height != size) return false;
  return ToImage(icon).save(folder + QStringLiteral("/veltrane.png"), "PNG");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s OUTPUT_DIR SIZE...\n", argv[0]);
    return 2;
  }
  const QString root = QString::fromLocal8Bit(argv[1]);
  for (int i = 2; i < argc; ++i) {
    char* end = nullptr;
    const long size = std::strtol(argv[i], &end, 10);
    if (*end != '\0' || size < kSmallestSize || size > kLargestSize) {
      std::fprintf(stderr, "icon size out of range %d..%d: %s\n", kSmallestSize, kLargestSize,
                   argv[i]);
      return 2;
    }
    if (!Export(root, static_cast<int>(size))) {
      std::fprintf(stderr, "cannot write the %ld px icon under %s\n", size, argv[1]);
      return 1;
    }
  }
  return 0;
}
