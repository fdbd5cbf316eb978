#include "system/cipher.h"

#include <gtest/gtest.h>

#include "mix_test_util.h"

namespace pino {
namespace {

using test::Hex;

// Key streams (a buffer of zero bytes scrambled) computed once by
// tests/data/cipher_keystream.py. The slices around 624 and 1248 cross the
// generator's regeneration points.
TEST(Cipher, KeyStreamsMatchGolden) {
  struct Case {
    const char* label;
    std::string_view key;
    const char* first, *at620, *at1240;
  } cases[] = {
      {"container", kCipherContainerKey,
       "7a8f209cd0826843a2c60ec74df09e1b609031364a1c7b79c314ddf8c6a100ba",
       "7870a69ba0af7d01627e6de6f00c702de476812162cb73028f98f9ea52d32390",
       "29d7c1a45a30e88646840457e8368c8e0855f5f4f20fe588f86d5dc9b8d0014b"},
      {"save", kCipherSaveKey,
       "c9ec788a56cc9acf773cba724df633b17a2079ce9c717ada19d563ed740fdf17",
       "6471a03617148400a93ca7b80ceb8f8458c52ffed2dd8feb4eec2c72e54f9d3e",
       "2816184c5a8d5b2884955be232635f04cfdf575df5a24f8fe96cec2c4176fdce"},
      {"empty key means the default key", "",
       "da77899de32460fa144e0d9b479f9fa7ec9180d678bb7a2e259f6bec33aa6fbb",
       "73791a6fb67c89017cd89559f1317231bf7c889d8b7ce9bfbc12f84db2ef2085",
       "04eb3a50e68c55320132f85793265f6c0845f718afb25935518ba27c8b3fb6c7"},
      {"default", kCipherDefaultKey,
       "da77899de32460fa144e0d9b479f9fa7ec9180d678bb7a2e259f6bec33aa6fbb",
       "73791a6fb67c89017cd89559f1317231bf7c889d8b7ce9bfbc12f84db2ef2085",
       "04eb3a50e68c55320132f85793265f6c0845f718afb25935518ba27c8b3fb6c7"},
  };
  for (const auto& c : cases) {
    TCipher cipher(std::string(1300, '\0'));
    cipher.Scramble(c.key);
    const std::string& ks = cipher.Data();
    EXPECT_EQ(ks.substr(0, 32), Hex(c.first)) << c.label;
    EXPECT_EQ(ks.substr(620, 32), Hex(c.at620)) << c.label;
    EXPECT_EQ(ks.substr(1240, 32), Hex(c.at1240)) << c.label;
  }
}

// Every TCipher re-seeds, so scrambling again restores the bytes, even when
// other draws happened in between.
TEST(Cipher, ScramblingTwiceRestores) {
  std::string original;
  for (int i = 0; i < 2000; ++i) original += static_cast<char>(i * 7);
  TCipher first(original);
  first.Scramble(kCipherSaveKey);
  EXPECT_NE(first.Data(), original);
  for (int i = 0; i < 100; ++i) GenRandMT();
  TCipher second(first.Data());
  second.Scramble(kCipherSaveKey);
  EXPECT_EQ(second.Data(), original);

  std::string buffer = original;
  ScrambleStream(buffer);
  EXPECT_EQ(buffer.substr(0, 4), Hex("7a882e89"));  // 00 07 0e 15 under the container key stream
  ScrambleStream(buffer);
  EXPECT_EQ(buffer, original);
}

}  // namespace
}  // namespace pino
