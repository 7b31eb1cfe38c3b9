/*
 * Feeds declaration texts to the parser through in-memory streams and checks what reaches a set of
 * registered constants, the private table copies and the trace output. The constants, the override
 * list and the trace flags are global, so the fixture resets the constants before a test and
 * clears the list and flags after it. The last two tests run the folder loader on real files in
 * the working directory instead, and without the fixture they do their own clean-up.
 */
#include "engine/files/const_data.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/files/game_consts.h"
#include "engine/files/test_support.h"
#include "engine/files/trace.h"

namespace fs = std::filesystem;

namespace {

// Three 32-bit fields without padding make 12 bytes, which must agree with the 12 and 3 in the
// "Table" row of the registry.
struct Pick {
  int32_t a, b, c;
};

// Constants of every type, with guards around them that must never change.
struct Consts {
  // The guards sit directly beside the constant: an 8-byte store into the 4-byte `i` would spill
  // into guardB and show up there.
  int32_t guardA = 0x5A5A5A5A;
  int32_t i = 0;
  int32_t guardB = 0x5A5A5A5A;
  int64_t big = 0;
  uint64_t ubig = 0;
  char ch = 0;
  bool flag = false;
  // Fills the bytes right after the two one-byte constants, so a 4-byte store into `ch` or `flag`
  // changes a 'g'.
  char guardC[6] = {'g', 'g', 'g', 'g', 'g', 'g'};
  Pick table[2] = {{1, 2, 3}, {4, 5, 6}};
  int32_t guardD = 0x5A5A5A5A;
};

Consts c;

// The numbers are bytes per element, values per element and elements: Table is 2 elements of 12
// bytes with 3 values each, 24 bytes in all.
const ConstRegistry kRegistry[] = {
    {"I", &c.i, 4, 1, 1},        {"Big", &c.big, 8, 1, 1},   {"UBig", &c.ubig, 8, 1, 1},
    {"Ch", &c.ch, 1, 1, 1},      {"Flag", &c.flag, 1, 1, 1}, {"Table", &c.table, 12, 3, 2},
    {nullptr, nullptr, 0, 0, 0},
};

// The stream is opened for reading only, so the const_cast never leads to a write into the text. A
// failed ASSERT_NE leaves only this helper; the calling test carries on.
void Parse(const std::string& text) {
  FILE* f = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
  ASSERT_NE(f, nullptr);
  ParseConstFile(f, kRegistry);
  std::fclose(f);
}

class ConstDataTest : public ::testing::Test {
 protected:
  // Assigns in place, because kRegistry holds the addresses of this object's fields.
  void SetUp() override { c = Consts{}; }
  // Runs even when an ASSERT ends the test early, so no list or trace flag leaks into the next
  // test.
  void TearDown() override {
    FreeConstOverrides();
    TraceFlags = 0;
  }
};

}  // namespace

TEST_F(ConstDataTest, ScalarTexts) {
  // Fields left out of a row are zero, so a row also states that the other constants stay
  // untouched. For instance, 0xFFFFFFFF is accepted for an int as 32 bits and reads back as -1,
  // while the decimal 2147483648 is skipped and leaves 0.
  struct Row {
    const char* text;
    int32_t i;
    int64_t big = 0;
    uint64_t ubig = 0;
    int ch = 0;
    bool flag = false;
  } rows[] = {
      {"int I = 3;", 3},
      {"int I=3;", 3},
      {"int I = 0x1F;", 31},
      {"int I = 0X1f;", 31},
      {"int I = 0xFFFFFFFF;", -1},
      {"int I = 2147483647;", 2147483647},
      {"int I = 2147483648;", 0},  // past a signed 32-bit decimal
      {"int I = 99999999999999999999999;", 0},
      {"int I = -3;", 0},
      {"int I = 0x;", 0},
      {"int I = 0x1G;", 0},
      {"int I = true;", 1},
      {"int I = 1234567890123456789012345678901;", 0},   // 31 characters, too big
      {"int I = 00000000000000000000000000000007;", 0},  // 32 characters: refused, not cut
      {"int I = 0000000000000000000000000000007;", 7},   // 31 characters
      {"int\nI\n=\n{\n4\n}\n;", 4},
      {"int I =\n  { 5 };\nint I = 6;", 6},
      {"  int I = 7 ;\r\nint\r\nI = 8;\r\n", 8},
      {"const int I = 3;", 0},  // must start with the type
      {"float I = 3;\nint I = 2;", 2},
      {"int J = 3;\nint I = 9;", 9},
      {"// int I = 3;\nint I = 4; // = 5", 4},
      {"/* int I = 3;\n int I = 4; */ int I = 5;", 5},
      {"int I = 6; /* a comment */", 0},  // text before the comment is dropped
      {"int I = {{1}{2}{3}};", 1},
      {"int I = 3}\n5;", 3},
      {"INT64 Big = 0xFFFFFFFF;", 0, -1},
      {"INT64 Big = 0x100000000;", 0, int64_t{1} << 32},
      {"INT64 Big = 9223372036854775807;", 0, INT64_MAX},
      {"UINT64 UBig = 0xFFFFFFFF;", 0, 0, 0xFFFFFFFFu},
      {"UINT64 UBig = 18446744073709551615;", 0, 0, UINT64_MAX},
      {"UINT64 UBig = 18446744073709551616;", 0, 0, 0},
      {"char Ch = 255;", 0, 0, 0, 255},
      {"char Ch = 256;", 0, 0, 0, 0},
      {"bool Flag = true;", 0, 0, 0, 0, true},
      {"bool Flag = 7;", 0, 0, 0, 0, true},
      {"bool Flag = false;", 0, 0, 0, 0, false},
      {"INT64 I = 5;", 0},  // wrong width for the constant
      {"char I = 5;", 0},
      {"int Big = 5;", 0, 0},
  };
  for (const Row& r : rows) {
    // SetUp runs once for the whole table, so each row needs its own reset.
    c = Consts{};
    Parse(r.text);
    EXPECT_EQ(c.i, r.i) << r.text;
    EXPECT_EQ(c.big, r.big) << r.text;
    EXPECT_EQ(c.ubig, r.ubig) << r.text;
    // Where plain char is signed, a stored 255 would read as -1 and not match the int in the row.
    EXPECT_EQ(static_cast<unsigned char>(c.ch), r.ch) << r.text;
    EXPECT_EQ(c.flag, r.flag) << r.text;
    EXPECT_EQ(c.guardA, 0x5A5A5A5A) << r.text;
    EXPECT_EQ(c.guardB, 0x5A5A5A5A) << r.text;
    // guardC has no terminating null, hence the explicit length.
    EXPECT_EQ(std::string(c.guardC, 6), "gggggg") << r.text;
    // Scalars are written in place and must not add a node to the list.
    EXPECT_EQ(ConstOverrideList, nullptr) << r.text;
  }
}

TEST_F(ConstDataTest, TablesGetACopy) {
  // The third element, {70}, lies past the two registered ones and has no room in the 24-byte
  // copy.
  Parse("PICK_RESULT_STRUCT Table[2] = {\n  {10, 20, 30},\n  {40, 50, 60}, {70}\n};");
  const auto* copy = static_cast<const Pick*>(FindConstOverride(&c.table));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy[0].a, 10);
  EXPECT_EQ(copy[1].c, 60);
  EXPECT_EQ(c.table[0].a, 1) << "the constant itself is untouched";
  // The list is not empty here, so this shows that the lookup goes by address.
  EXPECT_EQ(FindConstOverride(&c.i), nullptr);

  // A partial table keeps the constant's values for the rest.
  Parse("PICK_RESULT_STRUCT Table[2] = { {7, x, 9} };");
  const auto* newer = static_cast<const Pick*>(FindConstOverride(&c.table));
  ASSERT_NE(newer, copy) << "the newest override is found first";
  EXPECT_EQ(newer[0].a, 7);
  // The unreadable x is skipped but still uses up its position: b keeps the constant's 2 and the 9
  // lands in c.
  EXPECT_EQ(newer[0].b, 2);
  EXPECT_EQ(newer[0].c, 9);
  // 4 comes from the constant; the earlier override had 40 here. A new copy starts from the
  // constant, not from the previous override.
  EXPECT_EQ(newer[1].a, 4);
  ASSERT_NE(ConstOverrideList, nullptr);
  EXPECT_EQ(ConstOverrideList->next->previous, ConstOverrideList);

  // A struct keyword for a constant of another shape is refused.
  Parse("RAND_RESULT_STRUCT Table[2] = { {1, 2} };");
  // The head is still the same node, so the refused declaration added none.
  EXPECT_EQ(ConstOverrideList->copy, newer);
  FreeConstOverrides();
  EXPECT_EQ(ConstOverrideList, nullptr);
  EXPECT_EQ(FindConstOverride(&c.table), nullptr);
}

TEST_F(ConstDataTest, TraceLines) {
  TraceFlags = TRACE_DEBUGGER;
  testing::internal::CaptureStderr();
  Parse("int I = 3;\nint I = -3;\n/* x\n*/");
  const std::string out = testing::internal::GetCapturedStderr();
  EXPECT_NE(out.find("Valid Name <I>\n"), std::string::npos) << out;
  EXPECT_NE(out.find(" >[ 3 ]\n"), std::string::npos) << out;
  EXPECT_NE(out.find(" >[ -3 ] (Skipped 3)"), std::string::npos) << out;
  EXPECT_NE(out.find("Comment Found\n"), std::string::npos) << out;
  EXPECT_NE(out.find("End of Comment Found\n"), std::string::npos) << out;
}

TEST_F(ConstDataTest, LongCommentLineStaysAComment) {
  // The second line's comment closes only after 302 characters, and the declaration behind it on
  // the same line must still be read.
  std::string text = "// " + std::string(400, 'x') + " int I = 5;\n";
  text += "/*" + std::string(300, ' ') + "*/ int I = 6;";
  Parse(text);
  EXPECT_EQ(c.i, 6);
}

TEST(GameConstOverrides, FilesInTheSystemFolder) {
  ScratchDir dir;
  Game::Mode = 0;
  // The data folder's own headers never count.
  ScratchDir::Write("Root.h", "int Game::Mode = 9;");
  LoadGameConstOverrides();
  EXPECT_EQ(Game::Mode, 0);

  // B.H matches "*.h" without regard to case and comes after A.h, so its 4 wins. C.txt would leave
  // 5 if it were read, and D.h is a folder whose name matches but which must be passed over.
  ScratchDir::Write("System/A.h", "int Game::Mode = 3;");
  ScratchDir::Write("System/B.H", "int Game::Mode = 4;");
  ScratchDir::Write("System/C.txt", "int Game::Mode = 5;");
  fs::create_directories("System/D.h");
  TraceFlags = TRACE_DEBUGGER;
  testing::internal::CaptureStderr();
  LoadGameConstOverrides();
  const std::string out = testing::internal::GetCapturedStderr();
  TraceFlags = 0;
  EXPECT_EQ(Game::Mode, 4) << "files are read in name order";
  EXPECT_EQ(fs::current_path(), dir.path());
  EXPECT_NE(out.find("Processing \"A.h\"\n"), std::string::npos) << out;
  EXPECT_NE(out.find("Processing \"B.H\"\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("D.h"), std::string::npos) << out;
  // The list is dumped after each file, even when empty.
  size_t dumps = 0;
  // The ++p moves off the match just found; without it find would return the same position
  // forever.
  for (size_t p = 0; (p = out.find("\nOverloaded Const data\n", p)) != std::string::npos; ++p) ++dumps;
  EXPECT_EQ(dumps, 2u);
  Game::Mode = 0;
  FreeConstOverrides();
}

// The generated data folder's own override file parses and changes nothing.
TEST(GameConstOverrides, GeneratedDataFolder) {
  const char* data = std::getenv("GAME_DATA_DIR");
  if (!data || !fs::exists(fs::path(data) / "System" / "GameMode.h"))
    GTEST_SKIP() << "no generated data folder";
  const fs::path old = fs::current_path();
  fs::current_path(data);
  Game::Mode = 0;
  TraceFlags = TRACE_DEBUGGER;
  testing::internal::CaptureStderr();
  LoadGameConstOverrides();
  const std::string out = testing::internal::GetCapturedStderr();
  TraceFlags = 0;
  fs::current_path(old);
  // Mode is 0 before and after, so only this trace line proves that the file was read at all.
  EXPECT_NE(out.find("Valid Name <Game::Mode>\n"), std::string::npos) << out;
  EXPECT_EQ(Game::Mode, 0);
  FreeConstOverrides();
}
