// Checksums and digests of byte strings: MD5 (through OpenSSL's libcrypto),
// the standard CRC-32 (through zlib) and the CRC-16 of the reflected
// polynomial 0xA001 with initial value 0 (our own table).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pino {

// The 16 bytes of the MD5 digest as 32 lower-case hexadecimal digits.
std::string Md5Hex(std::string_view bytes);
uint32_t Crc32Of(std::string_view bytes);
uint16_t Crc16Of(std::string_view bytes);

}  // namespace pino
