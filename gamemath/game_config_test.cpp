/*
 * Checks how documents and index files turn into settings and values, including damaged, empty and
 * missing input. The settings are globals that outlive a test, so the tests put the defaults back
 * with Restore and compare all five at once with ExpectSettings. The file tests work in a folder
 * of their own, because the reader uses relative names. Index values are asked for through a stake
 * index that the tests change between calls.
 */
#include "gamemath/game_config.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/files/test_support.h"
#include "gamemath/category.h"

namespace {

// The member defaults are the values expected before any file is read. The braces in the tables
// below follow this member order.
struct Settings {
  int32_t autoplay = AUTOPLAY_COUNTER;
  bool showCollect = true;
  bool jurisdiction = false;
  bool comp = false;
  int32_t maxStake = 100;
};

void Restore(const Settings& s) {
  AutoplayMode = s.autoplay;
  ShowCollectFlag = s.showCollect;
  JurisdictionCap = s.jurisdiction;
  CompMode = s.comp;
  MaxStakeShown = s.maxStake;
}

// The name tells which case of a table failed, since all of them share these lines.
void ExpectSettings(const Settings& s, const std::string& name) {
  EXPECT_EQ(AutoplayMode, s.autoplay) << name;
  EXPECT_EQ(ShowCollectFlag, s.showCollect) << name;
  EXPECT_EQ(JurisdictionCap, s.jurisdiction) << name;
  EXPECT_EQ(CompMode, s.comp) << name;
  EXPECT_EQ(MaxStakeShown, s.maxStake) << name;
}

std::string Config(const std::string& body) { return "<GameConfig>" + body + "</GameConfig>"; }
std::string Stakes(const std::string& text) {
  return Config("<StakesPrizes><Stakes>" + text + "</Stakes></StakesPrizes>");
}

// The stake index source is set as a pointer to this variable, so assigning to it is enough to
// change the index in force. It has static storage and outlives the tests that install it.
int32_t testStakeIndex = 0;

}  // namespace

TEST(GameConfig, ElementsAndTheirTexts) {
  const Settings defaults;
  struct Case {
    const char* name;
    std::string text;
    Settings expected;
  };
  // A few rows need a second look. An element that holds only another element has no text of its
  // own, so it reads as empty and Comp stays false. 257 spaces and "500" make 260 characters, one
  // too many; the last 0 is lost and 50 is under the floor. In the document without its closing
  // tag, Comp is not applied although it comes before the error, because parsing fails as a whole.
  const Case cases[] = {
      {"every element, any case",
       Config("<Autoplay>unlimited</Autoplay><ShowCollectWinnings>TRUE</ShowCollectWinnings>"
              "<Jurisdiction>irl</Jurisdiction><Comp>True</Comp>"
              "<StakesPrizes><Stakes>25|50,100 200</Stakes></StakesPrizes>"),
       {AUTOPLAY_UNLIMITED, true, true, true, 200}},
      {"counter and IRE",
       Config("<Autoplay>counter</Autoplay><Jurisdiction>IRE</Jurisdiction>"),
       {AUTOPLAY_COUNTER, true, true, false, 100}},
      {"other texts",
       Config("<Autoplay>sometimes</Autoplay><ShowCollectWinnings>yes</ShowCollectWinnings>"
              "<Jurisdiction>GB</Jurisdiction><Comp>1</Comp>"),
       {AUTOPLAY_COUNTER, false, false, false, 100}},
      {"white space is part of the text",
       Config("<ShowCollectWinnings> true</ShowCollectWinnings><Comp>true </Comp>"),
       {AUTOPLAY_COUNTER, false, false, false, 100}},
      {"empty elements",
       Config("<Autoplay/><ShowCollectWinnings/><Jurisdiction></Jurisdiction><Comp/>"),
       {AUTOPLAY_COUNTER, false, false, false, 100}},
      {"entities are decoded", Config("<Comp>&#116;rue</Comp>"), {AUTOPLAY_COUNTER, true, false, true, 100}},
      {"only the first element counts", Config("<Comp>false</Comp><Comp>true</Comp>"), defaults},
      {"an element holding another", Config("<Comp><b>true</b></Comp>"), defaults},
      {"small stakes", Stakes("10 20"), defaults},
      {"tabs and commas", Stakes("25\t300,50"), {AUTOPLAY_COUNTER, true, false, false, 300}},
      {"leading digits", Stakes("-5|abc|120x"), {AUTOPLAY_COUNTER, true, false, false, 120}},
      {"beyond int32 is ignored", Stakes("99999999999|150"), {AUTOPLAY_COUNTER, true, false, false, 150}},
      {"the largest int32", Stakes("2147483647"), {AUTOPLAY_COUNTER, true, false, false, 2147483647}},
      {"text cut at 259 characters", Stakes(std::string(257, ' ') + "500"), defaults},
      {"text within 259 characters",
       Stakes(std::string(256, ' ') + "500"),
       {AUTOPLAY_COUNTER, true, false, false, 500}},
      {"stakes without text", Config("<StakesPrizes><Stakes/></StakesPrizes>"), defaults},
      {"stakes outside StakesPrizes", Config("<Stakes>400</Stakes>"), defaults},
      {"not well-formed", "<GameConfig><Comp>true</Comp>", defaults},
      {"no GameConfig root", "<Other><Comp>true</Comp></Other>", defaults},
      {"empty document", "", defaults},
      {"binary junk", std::string("\0\xff<\x01>", 5), defaults},
  };
  for (const Case& c : cases) {
    Restore(defaults);
    // Of the stakes in the table only the largest int32 exceeds 700, so a missing reset would show
    // in every other row.
    MaxStakeShown = 700;  // every read starts again from 100
    // The size is passed along because the junk row begins with a zero byte, which would end a
    // plain C string at once.
    ApplyGameConfig(c.text.data(), c.text.size());
    ExpectSettings(c.expected, c.name);
  }
  Restore(defaults);
}

TEST(GameConfig, ReadsTheFileOfTheDataFolderAndKeepsDefaultsWithout) {
  ScratchDir dir;
  Restore(Settings{});
  // A value other than the default, to show that a missing file also brings it back to 100.
  MaxStakeShown = 300;
  ReadGameConfig();
  ExpectSettings(Settings{}, "missing file");
  ScratchDir::Write(dir.path() / "GameConfig.xml",
                    "<?xml version=\"1.0\"?>\n<GameConfig>\n  <Comp>true</Comp>\n  <StakesPrizes>\n"
                    "    <Stakes>25|50|100|200</Stakes>\n  </StakesPrizes>\n</GameConfig>\n");
  ReadGameConfig();
  // The line breaks and indents between the elements change nothing, since only the text inside an
  // element is compared. Of the four stakes the largest, 200, is kept.
  ExpectSettings({AUTOPLAY_COUNTER, true, false, true, 200}, "file");
  Restore(Settings{});
}

TEST(GameConfig, AutoplayModeText) {
  struct Case {
    const char* text;
    int32_t from, expected;
  };
  const Case cases[] = {
      {"UNLIMITED", 1, 0}, {"Counter", 0, 1}, {"COUNTERS", 0, 0}, {"", 1, 1}, {" COUNTER", 0, 0}};
  for (const Case& c : cases) {
    // Each row starts from a chosen mode, so a kept value can be told from a set one: "COUNTERS"
    // starts from 0 and must not become 1.
    AutoplayMode = c.from;
    SetAutoplayMode(c.text);
    EXPECT_EQ(AutoplayMode, c.expected) << '"' << c.text << '"';
  }
  AutoplayMode = AUTOPLAY_COUNTER;
}

TEST(GameIndexFiles, ReadInCategoryCOnly) {
  ScratchDir dir;
  SetStakeIndexSource(&testStakeIndex);
  // Twelve bytes, of which only the first four make up the value; what follows them is ignored.
  ScratchDir::Write(dir.path() / "System" / "Game1.idx", std::string("\x04\x03\x02\x01trailing", 12));
  // Two bytes are fewer than the four of a value, so this file must give 0 and not 7.
  ScratchDir::Write(dir.path() / "System" / "Game2.idx", std::string("\x07\x00", 2));
  // Game3.idx is missing.
  GameIndexFile record(2);
  char path[64];
  record.Path(path, sizeof path);
  EXPECT_STREQ(path, "System\\Game2.idx");

  SetMachineCategory(CATEGORY_B4);
  OpenGameIndexFiles();
  testStakeIndex = 0;
  EXPECT_EQ(GetGameIndexValue(), 0) << "no records outside category C";

  SetMachineCategory(CATEGORY_C);
  // This call must still read the files, although the one in the other category came first.
  OpenGameIndexFiles();
  const int32_t expected[3] = {0x01020304, 0, 0};
  for (int32_t index = 0; index < 3; ++index) {
    testStakeIndex = index;
    EXPECT_EQ(GetGameIndexValue(), expected[index]) << "stake index " << index;
  }
  // One past the last record, which must give 0 and not reach beyond the array.
  testStakeIndex = 3;
  EXPECT_EQ(GetGameIndexValue(), 0);
  // Already open: the files are not read again.
  ScratchDir::Write(dir.path() / "System" / "Game1.idx", std::string("\x01\x00\x00\x00", 4));
  OpenGameIndexFiles();
  testStakeIndex = 0;
  // The old value shows that the records answer from memory. Only closing and opening again, as
  // below, picks up the 1 now in the file.
  EXPECT_EQ(GetGameIndexValue(), 0x01020304);
  CloseGameIndexFiles();
  EXPECT_EQ(GetGameIndexValue(), 0);
  OpenGameIndexFiles();
  EXPECT_EQ(GetGameIndexValue(), 1);
  CloseGameIndexFiles();
  // Clears the stake index source again, so the next test does not inherit it.
  SetStakeIndexSource(nullptr);
}

TEST(GameConfig, TheGeneratedDataFolderReadsAsWritten) {
  // Runs only where the environment names a generated data folder; elsewhere the test counts as
  // skipped, not failed.
  const char* data = std::getenv("GAME_DATA_DIR");
  if (!data) GTEST_SKIP() << "GAME_DATA_DIR not set";
  const std::filesystem::path old = std::filesystem::current_path();
  // The reader looks in the current folder, so the test moves there and goes back at the end. The
  // checks in between are EXPECT ones, which do not leave the test early, so the way back is
  // reached even when one fails.
  std::filesystem::current_path(data);
  Restore(Settings{});
  ReadGameConfig();
  ExpectSettings({AUTOPLAY_COUNTER, true, false, false, 200}, "generated GameConfig.xml");
  SetStakeIndexSource(&testStakeIndex);
  SetMachineCategory(CATEGORY_C);
  OpenGameIndexFiles();
  // The expected value of each index file, in the order of stake indexes 0 to 2; index 0 belongs
  // to Game1.
  const int32_t expected[3] = {100, 200, 400};
  for (int32_t index = 0; index < 3; ++index) {
    testStakeIndex = index;
    EXPECT_EQ(GetGameIndexValue(), expected[index]) << "Game" << index + 1 << ".idx";
  }
  CloseGameIndexFiles();
  SetStakeIndexSource(nullptr);
  std::filesystem::current_path(old);
}
