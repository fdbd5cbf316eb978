#include "textdata/digest.h"

#include <gtest/gtest.h>

#include <string>

using namespace std::string_literals;

namespace pino {
namespace {

// Check values of the published algorithms (RFC 1321 for MD5; CRC-32 of
// zlib; the CRC-16 of polynomial 0xA001, initial value 0).
TEST(Digest, KnownValues) {
  EXPECT_EQ(Md5Hex(""), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(Md5Hex("abc"), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(Md5Hex("message digest"), "f96b697d7cb7938d525a2f31aaf161d0");
  EXPECT_EQ(Crc32Of(""), 0u);
  EXPECT_EQ(Crc32Of("abc"), 891568578u);
  EXPECT_EQ(Crc32Of("123456789"), 0xCBF43926u);
  EXPECT_EQ(Crc16Of(""), 0u);
  EXPECT_EQ(Crc16Of("abc"), 38712u);
  EXPECT_EQ(Crc16Of("123456789"), 47933u);
}

// Every byte counts, NUL and bytes above 0x7F included.
TEST(Digest, BinaryBytes) {
  const std::string bytes = "\x00\xff\x95\x5c"s;
  EXPECT_EQ(Md5Hex(bytes).size(), 32u);
  EXPECT_NE(Crc32Of(bytes), Crc32Of(bytes.substr(1)));
  EXPECT_NE(Crc16Of(bytes), Crc16Of(bytes.substr(0, 3)));
}

}  // namespace
}  // namespace pino
