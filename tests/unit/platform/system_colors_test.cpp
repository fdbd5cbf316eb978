#include <gtest/gtest.h>

#include "platform/system_colors.h"

using namespace pino::platform;

TEST(SystemColors, SettingsValuesResolveThroughTheOneTable) {
  const struct {
    std::uint32_t value, number;
  } cases[] = {
      {0xFF000005u, 0xFFFFFFu},  // window background
      {0xFF000008u, 0x000000u},  // window text
      {0xFF00000Du, ClassicSystemColor(13)},
      {0xFF000063u, 0u},         // no such system colour
      {0x00FF8040u, 0xFF8040u},  // a plain colour keeps itself
      {0x1FFFFFFFu, 0xFFFFFFu},  // the editor's "none" is no system colour
  };
  for (const auto& c : cases) EXPECT_EQ(ResolveColorNumber(c.value), c.number) << std::hex << c.value;
  EXPECT_EQ(ClassicSystemColor(-1), 0u);
  EXPECT_EQ(ClassicSystemColor(31), 0u);
}
