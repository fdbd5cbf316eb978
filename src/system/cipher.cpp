/*
 * Implements the header's cipher around one function-local Mersenne-Twister state. SeedMT fills
 * the 624 words and marks them stale. GenRandMT refills the whole block through Regenerate when it
 * is used up, then tempers one word at a time. CipherRandom turns each draw into an integer, and
 * TCipher::Scramble XORs every byte with a cycling key byte and one CipherRandom(256) draw. Each
 * TCipher constructor reseeds with 1813, so the key stream depends only on the byte position, and
 * a second scramble undoes the first.
 */
#include "system/cipher.h"

#include <utility>

namespace pino {
namespace {

const char kContainerKeyBytes[] = {
    '\x23', '\x82', '\xCB', '\x82', '\xB1', '\x25', '\x82', '\xDD',
    '\x82', '\xBF', '\x81', '\x96', '\x3F', '\x3E', '\x3E', '\x3E'};
const char kDefaultKeyBytes[] = {
    '\x83', '\x7A', '\x62', '\x83', '\x82', '\x83', '\x8A', '\x64', '\x34',
    '\x37', '\x82', '\xCA', '\x35', '\x51', '\x3F', '\x82', '\xAF'};
const char kSaveKeyBytes[] = {
    '\x90', '\xE1', '\x93', '\x94', '\x37', '\x6B', '\x70', '\x51', '\x57', '\x45',
    '\x35', '\x23', '\x3F', '\x38', '\x93', '\x94', '\x39', '\x32', '\x83', '\x7A',
    '\x67', '\x48', '\x83', '\x7E', '\x58', '\x7E', '\x3F', '\x83', '\x8D'};

// The standard MT19937 state size and the offset of the word each new word is mixed with.
constexpr int kN = 624;
constexpr int kM = 397;
constexpr uint32_t kMatrixA = 0x9908B0DFu;
constexpr uint32_t kUpperMask = 0x80000000u;
constexpr uint32_t kLowerMask = 0x7FFFFFFFu;

struct MtState {
  uint32_t mt[kN] = {};
  // GenRandMT tells the two stale markers apart: kN + 1 means never seeded, while kN (set by
  // SeedMT) means seeded but not yet regenerated.
  int index = kN + 1;  // never seeded
};

// A function-local static, so every caller in the process draws from the same state.
MtState& Mt() {
  static MtState state;
  return state;
}

// Three passes because mt[kk + kM] runs off the end. The second loop wraps back with a negative
// offset onto words the first loop has already renewed, and the last word pairs with mt[0].
void Regenerate(MtState& s) {
  static const uint32_t mag01[2] = {0, kMatrixA};
  int kk = 0;
  for (; kk < kN - kM; ++kk) {
    uint32_t y = (s.mt[kk] & kUpperMask) | (s.mt[kk + 1] & kLowerMask);
    s.mt[kk] = s.mt[kk + kM] ^ (y >> 1) ^ mag01[y & 1];
  }
  for (; kk < kN - 1; ++kk) {
    uint32_t y = (s.mt[kk] & kUpperMask) | (s.mt[kk + 1] & kLowerMask);
    s.mt[kk] = s.mt[kk + (kM - kN)] ^ (y >> 1) ^ mag01[y & 1];
  }
  uint32_t y = (s.mt[kN - 1] & kUpperMask) | (s.mt[0] & kLowerMask);
  s.mt[kN - 1] = s.mt[kM - 1] ^ (y >> 1) ^ mag01[y & 1];
  s.index = 0;
}

}  // namespace

const std::string_view kCipherContainerKey(kContainerKeyBytes, sizeof kContainerKeyBytes);
const std::string_view kCipherDefaultKey(kDefaultKeyBytes, sizeof kDefaultKeyBytes);
const std::string_view kCipherSaveKey(kSaveKeyBytes, sizeof kSaveKeyBytes);

void SeedMT(uint32_t seed) {
  MtState& s = Mt();
  // Kept to 31 bits.
  s.mt[0] = seed & 0x7FFFFFFFu;
  // Only the low byte of the previous word is carried on, so the product
  // stays within 32 bits.
  for (int i = 1; i < kN; ++i) s.mt[i] = (s.mt[i - 1] & 0xFFu) * 69069u;
  // Forces a Regenerate before the first draw after seeding.
  s.index = kN;
}

double GenRandMT() {
  MtState& s = Mt();
  if (s.index >= kN) {
    // A first call with no seed has index 625, which seeds with 47839257 (index 624), regenerates
    // (index 0) and reads mt[0].
    if (s.index == kN + 1) SeedMT(47839257u);
    Regenerate(s);
  }
  uint32_t y = s.mt[s.index++];
  y ^= y >> 11;
  y ^= (y << 7) & 0x9D2C5680u;
  y ^= (y << 15) & 0xEFC60000u;
  y ^= y >> 18;
  // Dividing by 2^32 keeps the result below 1: the largest word, 4294967295, gives 0.99999999977.
  return static_cast<double>(y) * (1.0 / 4294967296.0);
}

// Truncates toward zero, so CipherRandom(256) is 0..255; a draw of 0.5 gives 128.
int CipherRandom(int range) { return static_cast<int>(range * GenRandMT()); }

TCipher::TCipher() { SeedMT(1813); }

TCipher::TCipher(std::string data) : data_(std::move(data)) { SeedMT(1813); }

void TCipher::Scramble(std::string_view key) {
  // The fallback also keeps i % len from dividing by zero.
  if (key.empty()) key = kCipherDefaultKey;
  const size_t len = key.size();
  for (size_t i = 0; i < data_.size(); ++i) {
    auto b = static_cast<unsigned char>(data_[i]);
    // The key repeats: with a 16-byte key, byte 16 uses key[0] again.
    b ^= static_cast<unsigned char>(key[i % len]);
    // One draw per byte, so the stream lines up only when scrambling starts right after the
    // reseed.
    b ^= static_cast<unsigned char>(CipherRandom(256));
    data_[i] = static_cast<char>(b);
  }
}

void ScrambleStream(std::string& stream) {
  // Constructing the TCipher reseeds, so this always starts the key stream from its beginning.
  TCipher cipher(std::move(stream));
  cipher.Scramble(kCipherContainerKey);
  stream = std::move(cipher.Data());
}

}  // namespace pino
