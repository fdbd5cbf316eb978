// The program's one random generator: a 32-bit linear congruential sequence
// (seed := seed × 0x08088405 + 1, modulo 2^32), so a seeded sequence is the
// same on every run and every machine, and scripts that seed it get the
// numbers they were written for.
#pragma once

#include <cstdint>

namespace pino {

class TRandomGen {
 public:
  void Seed(uint32_t seed) { seed_ = seed; }
  uint32_t SeedValue() const { return seed_; }
  // One step of the sequence; the new seed.
  uint32_t Next() {
    seed_ = seed_ * 0x08088405u + 1u;
    return seed_;
  }
  // An integer 0 … n − 1: the high 32 bits of the new seed × n.
  uint32_t Below(uint32_t n) { return static_cast<uint32_t>((static_cast<uint64_t>(Next()) * n) >> 32); }
  // A fraction 0 <= r < 1: the new seed × 2^-32.
  double Fraction() { return static_cast<double>(Next()) * (1.0 / 4294967296.0); }

 private:
  uint32_t seed_ = 0;
};

}  // namespace pino
