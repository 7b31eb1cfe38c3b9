#include "engine/graphics/texture_font.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Lines(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += std::string(1, static_cast<char>('!' + i % 90)) + "=7\n";
  return s;
}

TEST(TextureFontFile, ParsesNamesAndGlyphLines) {
  const struct {
    const char* what;
    std::string text;
    bool ok;
    const char* picture;
    int lines;
  } rows[] = {
      {"plain", "file=Numbers.png\n0=20\n1=21\n", true, "Numbers.png", 2},
      {"no newline at the end", "file=a.tga\n0=20\n1=21", true, "a.tga", 2},
      {"CR LF line ends", "file=Numbers.png\r\n0=20\r\n1=21\r\n", true, "Numbers.png", 2},
      {"name ends at a double quote", "file=pic.png\"junk\n0=5\n", true, "pic.png", 1},
      {"name starting with a quote", "file=\"pic.png\"\n0=5\n", false, "", 0},
      {"no glyph lines", "file=pic.png\n", false, "pic.png", 0},
      {"no file line", "0=20\n1=21\n", false, "", 0},
      {"empty", "", false, "", 0},
      {"a line that does not match ends the table", "file=p.png\n0=1\nxyz\n1=2\n", true, "p.png", 1},
      {"a missing width ends the table", "file=p.png\n0=1\n1=\n", true, "p.png", 1},
      {"white space before the width is skipped", "file=p.png\n0= 12\n", true, "p.png", 1},
      {"a leading space is eaten by the line before", "file=p.png\n0=1\n =5\n1=2\n", true, "p.png", 1},
      {"more than 128 lines keep the first 128", "file=p.png\n" + Lines(200), true, "p.png", 128},
      {"blank lines between glyphs", "file=p.png\n0=1\n\n\n1=2\n", true, "p.png", 2},
  };
  for (const auto& r : rows) {
    TextureFontFile out;
    EXPECT_EQ(ParseTextureFontFile(r.text.data(), r.text.size(), out), r.ok) << r.what;
    if (r.ok) {
      EXPECT_STREQ(out.picture, r.picture) << r.what;
      EXPECT_EQ(out.lineCount, r.lines) << r.what;
    }
  }
}

TEST(TextureFontFile, CodesAboveAsciiAreUnsigned) {
  const std::string text = "file=Numbers.png\n\xA3=30\n\x80=31\n-=4\n";
  TextureFontFile out;
  ASSERT_TRUE(ParseTextureFontFile(text.data(), text.size(), out));
  ASSERT_EQ(out.lineCount, 3);
  EXPECT_EQ(out.lines[0].code, 0xA3);
  EXPECT_EQ(out.lines[0].width, 30);
  EXPECT_EQ(out.lines[1].code, 0x80);
  EXPECT_EQ(out.lines[1].width, 31);
  EXPECT_EQ(out.lines[2].code, '-');
}

TEST(TextureFontFile, LongNamesAreCutAt128) {
  const std::string name(200, 'n');
  const std::string text = "file=" + name + "\n0=1\n";
  TextureFontFile out;
  ASSERT_TRUE(ParseTextureFontFile(text.data(), text.size(), out));
  EXPECT_EQ(std::string(out.picture), name.substr(0, 128));
}

}  // namespace
