// The byte cipher of the packed-file container and of the encrypted text
// files: every byte is XORed with a repeating key and with the top 8 bits of
// the next output of a Mersenne-Twister generator. Every TCipher re-seeds the
// one process-wide generator with the same seed, so the key stream is fixed
// and scrambling twice (each time with a new TCipher) restores the bytes.
//
// The generator is shared and unlocked: only the GUI thread scrambles, and no
// other draw may happen between a TCipher's creation and its Scramble.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pino {

// Keys built into the program (CP932 bytes). A container is readable only by
// a runtime with the same container key.
extern const std::string_view kCipherContainerKey;  // #ねこ%みち＊?>>>
extern const std::string_view kCipherDefaultKey;    // ホbモリd47ぬ5Q?け
extern const std::string_view kCipherSaveKey;       // 雪灯7kpQWE5#?8灯92ホgHミX~?ロ (encrypt-and-save)

// The process-wide generator: MT19937 regeneration and tempering with this
// system's own seeding (mt[i] = (mt[i-1] AND 0xFF) * 69069).
void SeedMT(uint32_t seed);
// The next tempered output scaled to [0, 1). A generator that was never
// seeded seeds itself with 47839257 first.
double GenRandMT();
// The integer part of range * GenRandMT().
int CipherRandom(int range);

// A memory stream whose content is scrambled in place.
class TCipher {
 public:
  // Re-seeds the process-wide generator with 1813.
  TCipher();
  explicit TCipher(std::string data);

  std::string& Data() { return data_; }
  const std::string& Data() const { return data_; }

  // Scrambles (or, on a freshly created TCipher, unscrambles) the whole
  // content. An empty key means kCipherDefaultKey.
  void Scramble(std::string_view key);

 private:
  std::string data_;
};

// Scrambles or unscrambles a whole buffer in place with the container key.
void ScrambleStream(std::string& stream);

}  // namespace pino
