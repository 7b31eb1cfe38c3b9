/*
 * Checks texture fonts in three stages, from parsing through metrics to drawn pixels. The parser
 * tests work on text in memory and on the generated font files under GAME_DATA_DIR. The metrics
 * tests feed SetMetrics a hand-made table under fixed screen metrics, so they need no OpenGL
 * context. The drawing tests share one engine, print through its draw callback and read the screen
 * back to see where the pixels landed.
 */
#include "engine/graphics/texture_font.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/files/file_system.h"
#include "engine/render/render_target.h"
#include "engine/testing/standin/test_game.h"
#include "engine/testing/test_engine.h"

namespace {

// Codes run from '!' to 'z' and then start again, so 200 lines contain repeats, which the parser
// stores like any other line. None of them is white space, which the end of the previous line
// would swallow.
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
    // For rows that must fail, the picture and lines columns are not compared.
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
  // Read as a signed char, 0xA3 would be -93 and could not index the 256 entry tables.
  EXPECT_EQ(out.lines[0].code, 0xA3);
  EXPECT_EQ(out.lines[0].width, 30);
  EXPECT_EQ(out.lines[1].code, 0x80);
  EXPECT_EQ(out.lines[1].width, 31);
  EXPECT_EQ(out.lines[2].code, '-');
}

TEST(TextureFontFile, LongNamesAreCutAt128) {
  // The whole first line is 205 characters, within the parser's 259, so the cut tail of the name
  // is skipped and the glyph line is still found.
  const std::string name(200, 'n');
  const std::string text = "file=" + name + "\n0=1\n";
  TextureFontFile out;
  ASSERT_TRUE(ParseTextureFontFile(text.data(), text.size(), out));
  EXPECT_EQ(std::string(out.picture), name.substr(0, 128));
}

}  // namespace

namespace {

TEST(GeneratedTextureFonts, HoldDigitsAndBothCurrencies) {
  const char* dir = std::getenv("GAME_DATA_DIR");
  ASSERT_NE(dir, nullptr);
  const struct {
    const char* fnt;
    const char* picture;
  } rows[] = {
      {"BigWinFont.fnt", "BigWinFont.tga"},
      {"Numbers.fnt", "Numbers.png"},
      {"win_box_font.fnt", "win_box_font.png"},
  };
  for (const auto& r : rows) {
    const std::string folder = std::string(dir) + "/Graphics/Fonts/";
    FILE* f = std::fopen((folder + r.fnt).c_str(), "rb");
    ASSERT_NE(f, nullptr) << r.fnt;
    // The parser gets the first 4096 bytes, so the glyph lines checked below have to lie within
    // them.
    char buf[4096];
    const size_t n = std::fread(buf, 1, sizeof buf, f);
    std::fclose(f);
    TextureFontFile file;
    ASSERT_TRUE(ParseTextureFontFile(buf, n, file)) << r.fnt;
    EXPECT_STREQ(file.picture, r.picture) << r.fnt;
    std::string codes;
    for (int i = 0; i < file.lineCount; ++i) {
      codes += static_cast<char>(file.lines[i].code);
      EXPECT_GT(file.lines[i].width, 0) << r.fnt << " line " << i;
    }
    // 0xA3 and 0x80 are the currency codes that the drawing tests print.
    for (char c : std::string("0123456789.\xA3\x80")) {
      EXPECT_NE(codes.find(c), std::string::npos) << r.fnt << " code " << int(static_cast<unsigned char>(c));
    }
    // Without a line for the space, Print takes its branch for missing glyphs and moves on without
    // a quad.
    EXPECT_EQ(codes.find(' '), std::string::npos) << r.fnt;
    FILE* pic = std::fopen((folder + r.picture).c_str(), "rb");
    EXPECT_NE(pic, nullptr) << r.picture;
    if (pic != nullptr) std::fclose(pic);
  }
}

}  // namespace

namespace {

// Pins the global ScreenMetrics to a 1024 by 768 window with a scale of 1024 / 1440, about 0.7111,
// so the expected pixel sizes can be worked out by hand.
class TextureFontMetrics : public ::testing::Test {
 protected:
  void SetUp() override {
    // Kept so that TearDown can put the global back for the tests that follow in this process.
    saved_ = ScreenMetrics;
    ScreenMetrics.windowWidth = 1024;
    ScreenMetrics.windowHeight = 768;
    ScreenMetrics.aspect = 0.75f;
    ScreenMetrics.scaling = true;
    ScreenMetrics.scaleX = ScreenMetrics.scaleY = 1024.0f / 1440.0f;
  }
  void TearDown() override { ScreenMetrics = saved_; }
  // A table for '0' to '9' in order, each of the same width, as the parser would have filled it.
  static TextureFontFile Digits(int width) {
    TextureFontFile f;
    std::snprintf(f.picture, sizeof f.picture, "digits.png");
    for (int i = 0; i < 10; ++i)
      f.lines[i] = {static_cast<unsigned char>('0' + i), static_cast<int16_t>(width)};
    f.lineCount = 10;
    return f;
  }
  ScreenMetricsInfo saved_;
};

TEST_F(TextureFontMetrics, MonospaceCellsAndMissingGlyphs) {
  // The file does not exist, so texture stays 0 and the tests can call SetMetrics without a
  // context.
  TextureFont font("Graphics\\Fonts\\NoSuchFont.fnt", true);
  EXPECT_EQ(font.Texture(), 0u);
  font.Print(0, 0, "%d", 12);  // no texture: nothing drawn, no context needed
  font.SetMetrics(Digits(20), true, 200, 40);
  EXPECT_EQ(font.defaultWidth, 20);
  // '3' is the fourth line, so its cell starts after three cells of 200 / 10 = 20 pixels.
  EXPECT_EQ(font.offsets[static_cast<unsigned char>('3')], 60);
  EXPECT_EQ(font.offsets[static_cast<unsigned char>('0')], 0);
  EXPECT_EQ(font.widths[static_cast<unsigned char>(' ')], 0);
  const struct {
    const char* text;
    int32_t width;
  } rows[] = {
      {"", 0},
      {"3", 14},  // 20 x 0.7111
      {"33", 28},
      {"3 3", 42},  // the space has no line and counts the whole default width
      {"\xA3"
       "1",
       28},  // so does a glyph the font lacks
  };
  for (const auto& r : rows) EXPECT_EQ(font.TextWidth(r.text), r.width) << r.text;
  EXPECT_EQ(font.TextWidth(nullptr), 142) << "200 x 0.7111";
  // 40 x 0.7111 is 28.4, truncated.
  EXPECT_EQ(font.GetHeight(), 28);
}

TEST_F(TextureFontMetrics, ProportionalOffsetsRunOn) {
  TextureFontFile f = Digits(0);
  // Widths 10 to 19 add up to 145, the picture width passed below.
  for (int i = 0; i < 10; ++i) f.lines[i].width = static_cast<int16_t>(10 + i);
  TextureFont font("Graphics\\Fonts\\NoSuchFont.fnt", false);
  font.SetMetrics(f, false, 145, 20);
  EXPECT_EQ(font.offsets[static_cast<unsigned char>('0')], 0);
  EXPECT_EQ(font.offsets[static_cast<unsigned char>('1')], 10);
  EXPECT_EQ(font.offsets[static_cast<unsigned char>('3')], 10 + 11 + 12);
}

TEST_F(TextureFontMetrics, PicturesAsWideAsTheWindowKeepTheirSizeUntilRescaled) {
  TextureFont font("Graphics\\Fonts\\NoSuchFont.fnt", true);
  font.SetMetrics(Digits(144), true, 1440, 1080);
  // 1440 x 1024 / 1440 is exactly the window's width, and 1080 scales to 768 in the same way.
  EXPECT_EQ(font.TextWidth(nullptr), 1024);
  EXPECT_EQ(font.GetHeight(), 768);
  font.SetMetrics(Digits(102), true, 1024, 768);
  EXPECT_EQ(font.TextWidth(nullptr), 1024) << "as wide as the window: unscaled at load";
  EXPECT_EQ(font.GetHeight(), 768);
  font.UpdateMetrics();
  // 1024 x 0.7111 is 728.2, truncated. The picture matches the window, but UpdateMetrics does not
  // look at that.
  EXPECT_EQ(font.TextWidth(nullptr), 728) << "UpdateMetrics always applies the screen scale";
  EXPECT_FLOAT_EQ(font.quadRight, 728.0f / 1024.0f);
  EXPECT_FLOAT_EQ(font.quadLeft, -font.quadRight);

  font.SetMetrics(Digits(144), true, 1440, 1080);
  font.SetScale(0.5f);
  // 1440 x 0.5 x 0.7111 = 512. SetScale recomputes the sizes itself, so no UpdateMetrics call is
  // needed.
  EXPECT_EQ(font.TextWidth(nullptr), 512);
  EXPECT_EQ(font.scaled, 1);
  EXPECT_FLOAT_EQ(font.ScaleOffset(), (1440.0f * (1024.0f / 1440.0f) - 512.0f) * 0.5f * 0.5f);
  EXPECT_EQ(font.TextWidth("1"), 51) << "trunc(trunc(144 x 0.7111) x 0.5)";
  font.SetScale(1.0f);
  EXPECT_EQ(font.scaled, 0);
  EXPECT_FLOAT_EQ(font.ScaleOffset(), 0.0f);
  EXPECT_EQ(font.TextWidth(nullptr), 1024);
}

}  // namespace

namespace {

// One engine for every drawing test of this program: starting it is the slow part.
bool SharedEngine() {
  // Created on the first call and never destroyed, so the engine outlasts every test that draws.
  static ScopedTestEngine* engine = new ScopedTestEngine(1);
  return engine->ok();
}

// The minimums start huge and the maximums at -1, so the first pixel found sets all four edges.
// With no pixel found, count stays 0 and the edges mean nothing.
struct Ink {
  int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
  int count = 0;
};

// The box around every pixel brighter than the cleared window.
Ink FindInk(int sx0, int sy0, int sx1, int sy1) {
  int w = 0, h = 0;
  const std::vector<uint8_t> rgba = ReadScreen(0, w, h);
  Ink ink;
  for (int y = std::max(0, sy0); y < std::min(h, sy1); ++y) {
    for (int x = std::max(0, sx0); x < std::min(w, sx1); ++x) {
      const uint8_t* p = &rgba[(static_cast<size_t>(y) * w + x) * 4];
      // The three channels are summed: 64, 64, 64 gives 192 and counts, and so does a pure red of
      // 255, while 60, 60, 60 gives 180 and does not.
      if (p[0] + p[1] + p[2] < 3 * 64) continue;
      ++ink.count;
      ink.x0 = std::min(ink.x0, x);
      ink.y0 = std::min(ink.y0, y);
      ink.x1 = std::max(ink.x1, x);
      ink.y1 = std::max(ink.y1, y);
    }
  }
  return ink;
}

std::string DataFont(const char* name) {
  const char* dir = std::getenv("GAME_DATA_DIR");
  return std::string(dir != nullptr ? dir : ".") + "/Graphics/Fonts/" + name;
}

TEST(TextureFontDrawing, PngAndTgaFontsPrintAmountsWithBothCurrencies) {
  ASSERT_TRUE(SharedEngine());
  SelectRenderTarget(0);
  for (const char* name : {"Numbers.fnt", "BigWinFont.fnt", "win_box_font.fnt"}) {
    const std::string cwd = CurrentDirectory();
    TextureFont font(DataFont(name).c_str(), true);
    EXPECT_EQ(CurrentDirectory(), cwd) << name << ": the load puts the directory back";
    ASSERT_NE(font.Texture(), 0u) << name;
    // The literals are split because a hex escape takes every hex digit after it, so the amount's
    // digits would become part of the code.
    for (const char* text : {"\xA3"
                             "12.50",
                             "\x80"
                             "7"}) {
      // The callback holds a reference to this pass's font. It is replaced before the next frame
      // runs and cleared after the loop, so no frame calls it once the font is gone.
      TestGame.onDraw = [&] { font.Print(100, 120, "%s", text); };
      RunTestFrames(1);
      const Ink all = FindInk(0, 0, 1024, 768);
      const int width = font.TextWidth(text);
      ASSERT_GT(all.count, 50) << name << " " << text;
      // The box checks allow a pixel or so of slack for rounding at the glyph edges.
      EXPECT_GE(all.x0, 99) << name << " " << text;
      EXPECT_LE(all.x1, 100 + width + 1) << name << " " << text;
      EXPECT_GE(all.y0, 119) << name << " " << text;
      EXPECT_LE(all.y1, 120 + font.GetHeight() + 1) << name << " " << text;
      // The currency sign is drawn in the first glyph's place.
      const int first = font.widths[static_cast<unsigned char>(text[0])] * 1024 / 1440;
      // Looks in the first glyph's cell alone, since the digits after it would satisfy the count
      // for the whole text.
      EXPECT_GT(FindInk(100, 120, 100 + first, 120 + font.GetHeight()).count, 10) << name << " " << text;
    }
  }
  TestGame.onDraw = nullptr;
}

TEST(TextureFontDrawing, AMissingPictureFailsAndKeepsTheDirectory) {
  ASSERT_TRUE(SharedEngine());
  SelectRenderTarget(0);
  // mkdtemp writes the chosen name over the X characters, so this has to be a writable array.
  char pattern[] = "/tmp/fnt_test_XXXXXX";
  const std::string dir = mkdtemp(pattern);
  const std::string fnt = dir + "/Missing.fnt";
  FILE* f = std::fopen(fnt.c_str(), "w");
  // The font file itself parses, so the load gets as far as changing into the folder before the
  // picture fails.
  std::fputs("file=NoSuchPicture.png\n0=10\n", f);
  std::fclose(f);
  const std::string cwd = CurrentDirectory();
  TextureFont font(fnt.c_str(), true);
  EXPECT_EQ(font.Texture(), 0u);
  EXPECT_EQ(CurrentDirectory(), cwd);
  std::remove(fnt.c_str());
  // rmdir removes only an empty folder, so the font file goes first.
  rmdir(dir.c_str());
}

}  // namespace
