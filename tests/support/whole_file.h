#pragma once

// A file read or written whole, in binary, with the standard library on either system.

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace veltrane::testing {

inline std::vector<std::uint8_t> ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

template <typename Bytes>
void WriteWholeFile(const std::string& path, const Bytes& data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

}  // namespace veltrane::testing
