/*
 * Computes an MD5 hex string through libcrypto's EVP_Digest, a CRC-32 through zlib's crc32, and a
 * CRC-16 from a table built at compile time. The three functions share no state, and each takes
 * the whole byte string in one call.
 */
#include "textdata/digest.h"

#include <array>
#include <climits>
#include <stdexcept>

#include "textdata/crypto_library.h"
#include "textdata/zlib_library.h"

namespace pino {

namespace {

constexpr std::array<uint16_t, 256> MakeCrc16Table() {
  std::array<uint16_t, 256> table{};
  for (unsigned n = 0; n < 256; ++n) {
    unsigned c = n;
    // Eight shift-and-xor steps per byte value, shifting right because the polynomial is
    // reflected; table[n] is the CRC of byte n from a zero register.
    for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0xA001u : c >> 1;
    table[n] = static_cast<uint16_t>(c);
  }
  return table;
}

constexpr std::array<uint16_t, 256> kCrc16Table = MakeCrc16Table();

}  // namespace

std::string Md5Hex(std::string_view bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  // Any failure, or a digest length other than 16 bytes, throws std::runtime_error instead of
  // returning a partial string.
  if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr) != 1 || length != 16)
    throw std::runtime_error("MD5");
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(32);
  for (unsigned i = 0; i < length; ++i) {
    out += kHex[digest[i] >> 4];
    out += kHex[digest[i] & 15];
  }
  return out;
}

uint32_t Crc32Of(std::string_view bytes) {
  uLong crc = crc32(0L, Z_NULL, 0);
  const auto* p = reinterpret_cast<const Bytef*>(bytes.data());
  size_t left = bytes.size();
  // zlib takes the length as a uInt: feed very long texts in pieces.
  while (left > 0) {
    const uInt piece = static_cast<uInt>(left > UINT_MAX ? UINT_MAX : left);
    crc = crc32(crc, p, piece);
    p += piece;
    left -= piece;
  }
  return static_cast<uint32_t>(crc);
}

uint16_t Crc16Of(std::string_view bytes) {
  unsigned crc = 0;
  // Xors the byte into the low register byte and applies its eight shift steps in one table
  // lookup.
  for (unsigned char b : bytes) crc = (crc >> 8) ^ kCrc16Table[(crc ^ b) & 0xFF];
  return static_cast<uint16_t>(crc);
}

}  // namespace pino
