#include "textdata/random_gen.h"

#include <gtest/gtest.h>

#include "textdata/civil_date.h"

namespace pino {
namespace {

// Expected values from a separate Python rendering of the sequence:
//   s = (s * 0x08088405 + 1) % 2**32; below(n) = s * n >> 32; fraction = s / 2**32
TEST(RandomGen, LinearSequence) {
  TRandomGen g;
  g.Seed(1234);
  const uint32_t want[] = {72, 84, 31, 0, 30, 11, 70, 84, 31, 34};
  for (uint32_t w : want) EXPECT_EQ(g.Below(100), w);

  g.Seed(0);
  EXPECT_EQ(g.Next(), 1u);
  EXPECT_EQ(g.Next(), 0x08088406u);
  g.Seed(1234);
  EXPECT_DOUBLE_EQ(g.Fraction(), 3104595995.0 / 4294967296.0);
  // The largest seed times the largest count stays below n.
  g.Seed(0xFFFFFFFFu);
  EXPECT_LT(g.Below(0xFFFFFFFFu), 0xFFFFFFFFu);
  EXPECT_EQ(g.Below(0), 0u);
}

// Eras change on their real first day.
TEST(CivilEra, ByFirstDay) {
  struct Case {
    int y, m, d;
    const char* era;
  } cases[] = {
      {1867, 12, 31, nullptr}, {1868, 1, 1, "明治"},   {1912, 7, 29, "明治"},   {1912, 7, 30, "大正"},
      {1926, 12, 24, "大正"},  {1926, 12, 25, "昭和"}, {1989, 1, 7, "昭和"},    {1989, 1, 8, "平成"},
      {2019, 4, 30, "平成"},   {2019, 5, 1, "令和"},   {9999, 12, 31, "令和"},
  };
  for (const auto& c : cases) {
    const civil::Era* e = civil::EraOf(c.y, static_cast<unsigned>(c.m), static_cast<unsigned>(c.d));
    if (!c.era) {
      EXPECT_EQ(e, nullptr) << c.y;
    } else {
      ASSERT_NE(e, nullptr) << c.y;
      EXPECT_STREQ(e->name, c.era) << c.y << "/" << c.m << "/" << c.d;
    }
  }
}

}  // namespace
}  // namespace pino
