/*
 * Checks that DataPath places game names below the root, turning backslashes into folder
 * separators and leaving a plain file name as it is.
 */
#include <gtest/gtest.h>

#include "tools/datagen/datagen.h"

TEST(DataPath, BackslashNamesBecomeFoldersBelowRoot) {
  const struct {
    const char* name;
    const char* expected;
  } rows[] = {
      {"GameConfig.xml", "/d/GameConfig.xml"},
      {"Graphics\\bitmaps\\Main.tpk", "/d/Graphics/bitmaps/Main.tpk"},
      {"Sounds\\Reel\\stop.wav", "/d/Sounds/Reel/stop.wav"},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(datagen::DataPath("/d", r.name).string(), r.expected) << r.name;
  }
}
