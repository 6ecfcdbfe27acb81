// Writes the application icon as a Windows .ico file for the program's resources, drawn by the
// same code as the window's own icon. It runs on the build machine, so it needs no toolkit.
//
//   veltrane_ico_export OUTPUT.ico SIZE...

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <vector>

#include "ui/glyphs.h"
#include "ui/icon_file.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s OUTPUT.ico SIZE...\n", argv[0]);
    return 2;
  }
  std::vector<veltrane::widgets::Bitmap> pictures;
  for (int i = 2; i < argc; ++i) {
    char* end = nullptr;
    const long size = std::strtol(argv[i], &end, 10);
    if (*end != '\0' || size < 16 || size > 256) {
      std::fprintf(stderr, "icon size out of range 16..256: %s\n", argv[i]);
      return 2;
    }
    pictures.push_back(veltrane::glyphs::ApplicationIcon(static_cast<int>(size)));
  }
  const std::vector<std::uint8_t> bytes = veltrane::IconFile(pictures);
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    std::fprintf(stderr, "cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
