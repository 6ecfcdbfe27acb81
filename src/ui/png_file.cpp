/*
 * Builds a complete PNG file in memory from a bitmap. PngFile checks the picture, lays its pixels
 * out as rows of RGBA bytes, has Deflate compress them and wraps the result in chunks. Deflate
 * looks for repeats and sends literals and matches through a BitWriter, which holds back a
 * part-filled byte until it is flushed. Two checksums cover different bytes: CRC-32 the type and
 * data of a chunk, Adler-32 the rows before compression.
 */
#include "ui/png_file.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string_view>

namespace veltrane {

namespace {

// Most significant byte first, as PNG and zlib store their numbers: 258 becomes 00 00 01 02.
void PutBig32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8)
    out.push_back(static_cast<std::uint8_t>(value >> shift));
}

std::uint32_t Crc32(const std::uint8_t* data, std::size_t size) {
  // Built once, on the first call: entry n is what eight single-bit steps make of the byte n. The
  // polynomial is in its reflected form, so bits leave at the low end and the register shifts
  // right.
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  // Starting from all ones makes leading zero bytes count; from zero they would leave the register
  // unchanged. The final inversion belongs to the same standard checksum.
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < size; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}

std::uint32_t Adler32(const std::vector<std::uint8_t>& data) {
  std::uint32_t a = 1;
  std::uint32_t b = 0;
  for (std::uint8_t byte : data) {
    // Reducing at every byte keeps both sums below 65521, so each fits its 16-bit half of the
    // result. Empty data gives 1.
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  return b << 16 | a;
}

// The length counts the data alone, while the checksum covers type and data; hence start is taken
// after the length is written. With empty data the chunk still carries its length of 0, its type
// and a checksum.
void PutChunk(std::vector<std::uint8_t>& out, std::string_view type,
              const std::vector<std::uint8_t>& data) {
  PutBig32(out, static_cast<std::uint32_t>(data.size()));
  const std::size_t start = out.size();
  out.insert(out.end(), type.begin(), type.end());
  out.insert(out.end(), data.begin(), data.end());
  PutBig32(out, Crc32(out.data() + start, out.size() - start));
}

// Deflate writes its bits from the least significant end of each byte.
class BitWriter {
 public:
  explicit BitWriter(std::vector<std::uint8_t>& out) : out_(out) {}

  // Sends plain numbers, such as the extra bits of a match, lowest bit first. Bits(1, 1) followed
  // by Bits(1, 2) leaves 011 in the byte, the value 3.
  void Bits(std::uint32_t value, int count) {
    for (int i = 0; i < count; ++i) Bit((value >> i) & 1);
  }
  // Huffman codes go out from their most significant bit.
  void Code(std::uint32_t code, int length) {
    for (int i = length - 1; i >= 0; --i) Bit((code >> i) & 1);
  }
  // Runs whenever a byte fills up, and once more at the end of the stream for a partial byte,
  // whose unused high bits stay zero. Called in mid-stream, it would put padding between codes.
  void Flush() {
    if (used_ > 0) out_.push_back(current_);
    current_ = 0;
    used_ = 0;
  }

 private:
  void Bit(std::uint32_t bit) {
    current_ = static_cast<std::uint8_t>(current_ | bit << used_);
    if (++used_ == 8) Flush();
  }

  std::vector<std::uint8_t>& out_;
  std::uint8_t current_ = 0;
  int used_ = 0;
};

// The fixed code for symbols 0 to 287: 0 to 255 are literal bytes, 256 ends the block, higher ones
// stand for lengths. The ranges differ in code width, so 143 goes out as 0xBF in 8 bits, 144 as
// 0x190 in 9 and 256 as seven zeros.
void PutLiteralOrLength(BitWriter& bits, int symbol) {
  if (symbol < 144) {
    bits.Code(0x30 + static_cast<std::uint32_t>(symbol), 8);
  } else if (symbol < 256) {
    bits.Code(0x190 + static_cast<std::uint32_t>(symbol - 144), 9);
  } else if (symbol < 280) {
    bits.Code(static_cast<std::uint32_t>(symbol - 256), 7);
  } else {
    bits.Code(0xC0 + static_cast<std::uint32_t>(symbol - 280), 8);
  }
}

// The shortest length of each length code; the extra bits in the next table add the offset from
// it. Length 258 has an entry of its own without extra bits.
constexpr std::array<int, 29> kLengthBase = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                             15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                             67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<int, 29> kLengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                              2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<int, 30> kDistanceBase = {
    1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
    193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::array<int, 30> kDistanceExtra = {0, 0, 0,  0,  1,  1,  2,  2,  3,  3,
                                                4, 4, 5,  5,  6,  6,  7,  7,  8,  8,
                                                9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// Needs a length of 3 to 258 and a distance of 1 to 32768, since the searches walk down from the
// last entry and stop only at a base that is small enough. Length 20 at distance 100 gives symbol
// 269 (base 19) with extra value 1 in 2 bits, then distance code 13 (base 97) with extra value 3
// in 5 bits.
void PutMatch(BitWriter& bits, int length, int distance) {
  int l = 28;
  while (kLengthBase[static_cast<std::size_t>(l)] > length) --l;
  PutLiteralOrLength(bits, 257 + l);
  bits.Bits(static_cast<std::uint32_t>(length - kLengthBase[static_cast<std::size_t>(l)]),
            kLengthExtra[static_cast<std::size_t>(l)]);
  int d = 29;
  while (kDistanceBase[static_cast<std::size_t>(d)] > distance) --d;
  // Distance codes all have five bits here. The code goes out highest bit first, its extra bits
  // lowest first.
  bits.Code(static_cast<std::uint32_t>(d), 5);
  bits.Bits(static_cast<std::uint32_t>(distance - kDistanceBase[static_cast<std::size_t>(d)]),
            kDistanceExtra[static_cast<std::size_t>(d)]);
}

// One final block with the fixed codes; greedy matching over a hash chain of three-byte
// prefixes. The icon's flat areas and repeated rows make that nearly as small as the best.
std::vector<std::uint8_t> Deflate(const std::vector<std::uint8_t>& data) {
  constexpr int kWindow = 32768;
  constexpr int kMinMatch = 3;
  constexpr int kMaxMatch = 258;
  // Bounds the work per position when many earlier places share a hash, at the price of perhaps
  // missing a longer match.
  constexpr int kMaxChain = 64;
  constexpr std::size_t kHashSize = 1 << 15;
  std::vector<std::uint8_t> out;
  BitWriter bits(out);
  bits.Bits(1, 1);  // the final block
  bits.Bits(1, 2);  // fixed Huffman codes
  // head holds the newest position for each hash, and previous links a position to the one before
  // it with the same hash; -1 ends the chain.
  std::vector<int> head(kHashSize, -1);
  std::vector<int> previous(data.size(), -1);
  const int size = static_cast<int>(data.size());
  // Reads three bytes, so callers first check that at + 2 lies within the data. Different triples
  // can share a hash, which is why the search compares bytes from the start of the candidate.
  auto hash = [&](int at) {
    const auto i = static_cast<std::size_t>(at);
    return (static_cast<std::size_t>(data[i]) << 10 ^ static_cast<std::size_t>(data[i + 1]) << 5 ^
            data[i + 2]) &
           (kHashSize - 1);
  };
  auto insert = [&](int at) {
    if (at + kMinMatch > size) return;
    const std::size_t h = hash(at);
    previous[static_cast<std::size_t>(at)] = head[h];
    head[h] = at;
  };
  int at = 0;
  while (at < size) {
    int bestLength = 0;
    int bestDistance = 0;
    if (at + kMinMatch <= size) {
      int candidate = head[hash(at)];
      // The chain runs from newest to oldest, so the distance only grows and the first candidate
      // outside the window ends the search.
      for (int chain = 0; candidate >= 0 && at - candidate <= kWindow && chain < kMaxChain;
           ++chain) {
        int length = 0;
        const int limit = std::min(kMaxMatch, size - at);
        // The candidate's bytes may run on past at, as a match may overlap what it produces: ten
        // equal bytes become one literal and a match of length 9 at distance 1.
        while (length < limit && data[static_cast<std::size_t>(candidate + length)] ==
                                     data[static_cast<std::size_t>(at + length)]) {
          ++length;
        }
        // Strictly longer, so that among equal lengths the nearest one stays, whose distance never
        // needs more extra bits.
        if (length > bestLength) {
          bestLength = length;
          bestDistance = at - candidate;
          if (length == limit) break;
        }
        candidate = previous[static_cast<std::size_t>(candidate)];
      }
    }
    if (bestLength >= kMinMatch) {
      PutMatch(bits, bestLength, bestDistance);
      // Positions inside the match are entered too, so later matches can start there. This comes
      // after the search, or a position would find itself at distance 0.
      for (int i = 0; i < bestLength; ++i) insert(at + i);
      at += bestLength;
    } else {
      PutLiteralOrLength(bits, data[static_cast<std::size_t>(at)]);
      insert(at);
      ++at;
    }
  }
  // The end-of-block symbol, needed even when there is no data.
  PutLiteralOrLength(bits, 256);
  bits.Flush();
  return out;
}

}  // namespace

std::vector<std::uint8_t> PngFile(const widgets::Bitmap& picture) {
  // Bitmap::At indexes the pixels without a check, so their count has to agree with the size
  // before the rows are read.
  if (picture.Empty() ||
      picture.pixels.size() != static_cast<std::size_t>(picture.width * picture.height)) {
    throw std::invalid_argument("a PNG picture needs a width, a height and all its pixels");
  }
  std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<std::uint8_t> header;
  PutBig32(header, static_cast<std::uint32_t>(picture.width));
  PutBig32(header, static_cast<std::uint32_t>(picture.height));
  header.insert(header.end(),
                {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, no filter set, no interlace
  PutChunk(out, "IHDR", header);

  std::vector<std::uint8_t> rows;
  rows.reserve(static_cast<std::size_t>(picture.height * (1 + picture.width * 4)));
  for (int y = 0; y < picture.height; ++y) {
    rows.push_back(0);  // no filter: the icon's runs compress as well without one
    for (int x = 0; x < picture.width; ++x) {
      const std::uint32_t argb = picture.At(x, y);
      // From 0xAARRGGBB to the byte order R, G, B, A: 0x80112233 becomes 11 22 33 80.
      rows.insert(rows.end(),
                  {static_cast<std::uint8_t>(argb >> 16), static_cast<std::uint8_t>(argb >> 8),
                   static_cast<std::uint8_t>(argb), static_cast<std::uint8_t>(argb >> 24)});
    }
  }
  // Read as one big-endian number, the two header bytes must be a multiple of 31: 0x7801 is 31 *
  // 991. Changing one means adjusting the other.
  std::vector<std::uint8_t> stream = {0x78, 0x01};  // deflate, 32 KiB window, no dictionary
  const std::vector<std::uint8_t> deflated = Deflate(rows);
  stream.insert(stream.end(), deflated.begin(), deflated.end());
  // Taken over the uncompressed rows, filter bytes included, because the reader checks it after
  // inflating.
  PutBig32(stream, Adler32(rows));
  PutChunk(out, "IDAT", stream);
  PutChunk(out, "IEND", {});
  return out;
}

}  // namespace veltrane
