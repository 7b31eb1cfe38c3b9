/*
 * Draws buttons through whole engine frames and checks the resulting pixels, lamp reports and draw
 * callbacks. The sprites are single-colour textures made in memory, so the colour at a button's
 * centre tells which sprite was chosen and how it was faded or darkened. Each test sets up the
 * sprite table, builds buttons, installs DrawButtons as TestGame.onDraw and frees the sprites at
 * the end. The callbacks write to file-level vectors, which a test clears before the frames it
 * wants to judge.
 */
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/engine.h"
#include "engine/core/frame.h"
#include "engine/graphics/buttons.h"
#include "engine/graphics/image_loaders.h"
#include "engine/graphics/sprites.h"
#include "engine/render/render_target.h"
#include "engine/testing/standin/test_game.h"
#include "engine/testing/test_engine.h"

namespace {

// One engine for every drawing test of this program: starting it is the slow part.
bool SharedEngine() {
  static ScopedTestEngine* engine = new ScopedTestEngine(1);
  return engine->ok();
}

constexpr int kOn = 60, kOff = 61, kAlt = 62;

// Sprites 60 to 62, 100 x 70 screen pixels, solid red, blue and green.
void MakeSprites() {
  // The ASSERT macros leave only this helper when they fail, not the test that called it.
  ASSERT_EQ(InitSprites(nullptr, 0, 202), 0);
  const uint8_t colours[3][4] = {{255, 0, 0, 255}, {0, 0, 255, 255}, {0, 255, 0, 255}};
  for (int i = 0; i < 3; ++i) {
    // At the 0.7111 screen scale 141 becomes 100.3 and 99 becomes 70.4, truncated to 100 and 70.
    ASSERT_EQ(CreateSprite(kOn + i, 1, 141, 99, 0, 0, 0, 0, 1.0f, 1.0f), 1);
    Sprite* s = GetSprite(kOn + i);
    ASSERT_EQ(s->screenWidth, 100);
    ASSERT_EQ(s->screenHeight, 70);
    // A single texel stretched over the sprite gives one flat colour, so the exact sampling point
    // does not matter.
    s->textures[0] = UploadTexture(colours[i], 1, 1, GL_RGBA, GL_RGBA, GL_NEAREST, GL_NEAREST);
    // Marked as loaded so that LoadButtonSprites does not go looking for an image file.
    s->loaded = 1;
    s->ownsTextures = 1;
  }
}

struct Rgb {
  int r, g, b;
};

Rgb Centre(int x, int y) {
  const TestPixel p = ReadScreenPixel(0, x, y);
  return {p.r, p.g, p.b};
}

// Blending rounds differently between drivers, so each channel may be off by 3.
bool Near(const Rgb& a, const Rgb& b) {
  return std::abs(a.r - b.r) <= 3 && std::abs(a.g - b.g) <= 3 && std::abs(a.b - b.b) <= 3;
}

// Paints the window white so that a faded sprite and a darkened one look different.
void WhiteBackground() {
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  // With no texture the quad takes the plain white of glColor4f; texturing is switched on again at
  // the end for the sprites that follow.
  glBindTexture(GL_TEXTURE_2D, 0);
  glDisable(GL_TEXTURE_2D);
  glColor4f(1, 1, 1, 1);
  glBegin(GL_QUADS);
  glVertex2f(-1, -1);
  glVertex2f(1, -1);
  glVertex2f(1, 1);
  glVertex2f(-1, 1);
  glEnd();
  glEnable(GL_TEXTURE_2D);
}

std::vector<std::pair<int, int>> g_reports;
void RecordLamp(int lamp, int report) { g_reports.push_back({lamp, report}); }
std::vector<int> g_callbacks;
void RecordDraw(int row, int, int) { g_callbacks.push_back(row); }
void Handler(int, int, int) {}

TEST(ButtonDrawing, EachLampShowsItsSprite) {
  ASSERT_TRUE(SharedEngine());
  SelectRenderTarget(0);
  MakeSprites();
  Button b(141, 141, Handler, kOn, kOff, kAlt, 0.25f, 0);  // at (100, 100) on the window
  LoadButtonSprites();
  // The rectangle exists only after LoadButtonSprites: the corner at 141 x 0.7111 = 100, plus the
  // on sprite's 100 x 70.
  ButtonRect r;
  b.GetRect(r);
  EXPECT_EQ(r.x0, 100);
  EXPECT_EQ(r.y0, 100);
  EXPECT_EQ(r.x1, 200);
  EXPECT_EQ(r.y1, 170);
  b.SetDrawCallback(RecordDraw);

  const Rgb red{255, 0, 0}, blue{0, 0, 255}, green{0, 255, 0}, white{255, 255, 255};
  // Red at alpha 0.4 over white leaves 255 x 0.6 = 153 in green and blue; red darkened to 0.4 is
  // 255 x 0.4 = 102 and hides the white.
  const Rgb faded{255, 153, 153}, darker{102, 0, 0};
  // White means that nothing was drawn. The fade and glow rows expect the same level of about 0.7:
  // as alpha it leaves 255 x 0.3 = 77 of the white, as grey it gives 178 of red.
  const struct {
    const char* what;
    uint8_t enabled;
    LampState lamp;
    int32_t off, alt;
    uint8_t highlight;
    uint8_t phaseA2, phaseB1;
    Rgb want;
    bool callback;
  } rows[] = {
      {"off", 1, LAMP_OFF, kOff, kAlt, 0, 0, 0, blue, true},
      {"off shows the on sprite faded", 1, LAMP_OFF, -2, kAlt, 0, 0, 0, faded, true},
      {"off shows the on sprite darker", 1, LAMP_OFF, -3, kAlt, 0, 0, 0, darker, true},
      {"off without an off sprite", 1, LAMP_OFF, -1, kAlt, 0, 0, 0, white, true},
      {"on", 1, LAMP_ON, kOff, kAlt, 0, 0, 0, red, true},
      {"dim", 1, LAMP_DIM, kOff, kAlt, 0, 0, 0, faded, true},
      {"dim wins over blink", 1, LAMP_DIM | LAMP_BLINK | 2, kOff, kAlt, 0, 0, 0, faded, true},
      {"blink, phase on", 1, LAMP_BLINK | 2, kOff, kAlt, 0, 1, 0, red, true},
      {"blink, phase off", 1, LAMP_BLINK | 2, kOff, kAlt, 0, 0, 0, blue, true},
      {"inverted blink, phase on", 1, LAMP_BLINK | LAMP_INVERT | 2, kOff, kAlt, 0, 1, 0, blue, true},
      {"blink off half with a faded stand-in", 1, LAMP_BLINK | 2, -3, kAlt, 0, 0, 0, faded, true},
      {"fade halfway", 1, LAMP_FADE | 1, kOff, kAlt, 0, 0, 1, {255, 77, 77}, true},
      {"glow halfway", 1, LAMP_GLOW | 1, kOff, kAlt, 0, 0, 1, {178, 0, 0}, true},
      {"a lamp value with no look", 1, 2, kOff, kAlt, 0, 0, 0, white, true},
      {"highlight replaces the sprite", 1, LAMP_ON, kOff, kAlt, 1, 0, 0, green, true},
      {"highlight with the faded stand-in", 1, LAMP_ON, kOff, -2, 1, 0, 0, faded, true},
      {"disabled draws nothing", 0, LAMP_ON, kOff, kAlt, 0, 0, 0, white, false},
      {"disabled draws its highlight", 0, LAMP_ON, kOff, kAlt, 1, 0, 0, green, false},
  };
  for (const auto& row : rows) {
    // One button serves all rows, so each field that a row depends on is set afresh.
    b.enabled = row.enabled;
    b.lamp = row.lamp;
    b.offSprite = row.off;
    b.altSprite = row.alt;
    g_callbacks.clear();
    TestGame.onDraw = [&row, &b] {
      // The frame update may have ended the highlight already; this row wants it shown.
      b.highlight = row.highlight;
      // The frame update has just moved the phases; set the ones this row needs.
      BlinkPhase.a[2] = row.phaseA2;
      BlinkPhase.b[1] = 0;
      BlinkPhase.timerB[1].elapsed = row.phaseB1 ? BlinkPhase.timerB[1].duration * 0.5f : 0.0f;
      // Held still while the rows run, so that the chosen fade position is the one drawn.
      BlinkPhase.timerB[1].paused = 1;
      WhiteBackground();
      DrawButtons();
    };
    RunTestFrames(1);
    // The middle of the rectangle from (100, 100) to (200, 170).
    const Rgb got = Centre(150, 135);
    EXPECT_TRUE(Near(got, row.want)) << row.what << ": got " << got.r << "," << got.g << "," << got.b;
    // The callback is expected even where no sprite shows, and is absent only for disabled rows.
    EXPECT_EQ(!g_callbacks.empty(), row.callback) << row.what;
    if (row.callback && !g_callbacks.empty()) {
      EXPECT_EQ(g_callbacks[0], b.rowIndex) << row.what;
    }
  }
  // The engine is shared, so the timer has to run again for the tests that follow.
  BlinkPhase.timerB[1].paused = 0;
  TestGame.onDraw = nullptr;
  // Must come before FreeSprites, since it looks the buttons' sprites up in the table.
  FreeButtonSprites();
  FreeSprites();
}

TEST(ButtonDrawing, LampChangesAreReportedOnce) {
  ASSERT_TRUE(SharedEngine());
  SelectRenderTarget(0);
  ASSERT_EQ(InitSprites(nullptr, 0, 202), 0);
  // These two take rows 0 and 1, which the calls below rely on: earlier tests' buttons gave their
  // slots back when they were destroyed.
  Button a(0, 0, 10, 10, Handler, 0);
  Button b(0, 0, 10, 10, Handler, 0);
  a.SetLampCallback(7, RecordLamp);
  b.SetLampCallback(128, RecordLamp);
  g_reports.clear();
  TestGame.onDraw = [] { DrawButtons(); };

  using Reports = std::vector<std::pair<int, int>>;
  RunTestFrames(2);
  EXPECT_EQ(g_reports, Reports{}) << "lamps still at their first value";

  EnableButton(0);
  // The report is 2 plus the channel, so phase 4 gives 6; the two further frames must add nothing.
  SetButtonBlink(0, 4);
  RunTestFrames(3);
  EXPECT_EQ(g_reports, (Reports{{7, 6}})) << "blink on phase 4 reports 6, once";

  g_reports.clear();
  EnableButton(0);  // same lamp, but enabling forces a report
  RunTestFrames(1);
  EXPECT_EQ(g_reports, (Reports{{7, 6}}));

  g_reports.clear();
  // Reaches the disabled row as well. Its lamp changes, so it is reported, but as 0 because the
  // row is not enabled.
  SetButtonOn(kAllButtons);
  RunTestFrames(1);
  EXPECT_EQ(g_reports, (Reports{{7, 1}, {128, 0}})) << "a disabled row reports 0";

  g_reports.clear();
  // Fade on channel 1 reports 2 + 1 = 3, and the invert bit does not count. Dim, glow and the
  // disabled row report 0, each once because each change gets a frame of its own.
  a.lamp = LAMP_FADE | LAMP_INVERT | 1;
  RunTestFrames(1);
  a.lamp = LAMP_DIM;
  RunTestFrames(1);
  a.lamp = LAMP_GLOW | 2;
  RunTestFrames(1);
  DisableButton(0);
  RunTestFrames(1);
  EXPECT_EQ(g_reports, (Reports{{7, 3}, {7, 0}, {7, 0}, {7, 0}}));
  TestGame.onDraw = nullptr;
  FreeSprites();
}

TEST(ButtonDrawing, ABlinkingLampAlternatesWithItsPhase) {
  ASSERT_TRUE(SharedEngine());
  SelectRenderTarget(0);
  MakeSprites();
  Button b(141, 141, Handler, kOn, kOff, -1, 0.25f, 0);
  LoadButtonSprites();
  EnableButton(b.rowIndex);
  SetButtonBlink(b.rowIndex, 0);  // 0.02 s per half
  TestGame.onDraw = [] { DrawButtons(); };
  int reds = 0, blues = 0, mismatches = 0;
  for (int i = 0; i < 40; ++i) {
    RunTestFrames(1);
    // Read after the frame, because the phases move in the frame update that comes before drawing;
    // the sprite just drawn used this value.
    const bool phase = BlinkPhase.a[0] != 0;
    const Rgb got = Centre(150, 135);
    if (got.r > 200) ++reds;
    if (got.b > 200) ++blues;
    // Counts frames in which the red on sprite and the phase disagree, in either direction.
    if ((got.r > 200) != phase) ++mismatches;
  }
  EXPECT_GT(reds, 0);
  EXPECT_GT(blues, 0);
  EXPECT_EQ(mismatches, 0) << "the sprite follows blink phase 0 of set A";
  TestGame.onDraw = nullptr;
  FreeSprites();
}

}  // namespace
