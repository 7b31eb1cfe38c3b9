/*
 * Exercises the button table through real Button objects: constructing one takes the next row and
 * destroying it gives the row back, so a test's buttons must be gone before the next test counts
 * rows. The tests write lamp, enabled and timer fields directly to set up a state, then question
 * the free functions by row number. Both handlers only append to one shared log, from which the
 * click test reads which row was served. Scaling is off unless a test turns it on, and the
 * engine's screen metrics are put back after each test.
 */
#include "engine/graphics/buttons.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/core/engine.h"
#include "engine/render/render_target.h"

namespace {

std::vector<int> g_clicks;
void Record(int row, int, int) { g_clicks.push_back(row); }
// The offset keeps its entries apart from those of Record: row 2 would log 102, not 2.
void Other(int row, int, int) { g_clicks.push_back(100 + row); }

class ButtonsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = ScreenMetrics;
    ScreenMetrics.scaling = false;
    ScreenMetrics.scaleX = ScreenMetrics.scaleY = 1.0f;
    g_clicks.clear();
    // The table is global, so a row left over from an earlier test would shift the row numbers
    // written into these tests.
    ASSERT_EQ(GetButtonCount(), 0);
  }
  void TearDown() override { ScreenMetrics = saved_; }
  ScreenMetricsInfo saved_;
};

TEST_F(ButtonsTest, RowsNumberThemselvesAndLeaveTheTableWhenDestroyed) {
  {
    // The inner block makes both destructors run before the final count is read.
    Button a(0, 0, 10, 10, Record, 0);
    Button b(10, 10, Record, 60, 61, -1, 0.25f, 0);
    EXPECT_EQ(a.rowIndex, 0);
    EXPECT_EQ(b.rowIndex, 1);
    EXPECT_EQ(GetButtonCount(), 2);
    EXPECT_EQ(GetButton(1), &b);
    EXPECT_EQ(GetButton(2), nullptr);
    EXPECT_EQ(GetButton(-1), nullptr);
    EXPECT_EQ(b.lamp, LAMP_OFF);
    EXPECT_EQ(b.reportedLamp, 0);
    EXPECT_FLOAT_EQ(b.fadeMinimum, 0.4f);
    EXPECT_FLOAT_EQ(b.highlightTimer.duration, 0.25f);
    // The plain area is given no highlight time and gets 0.25 s by default.
    EXPECT_FLOAT_EQ(a.highlightTimer.duration, 0.25f);
    EXPECT_EQ(a.onSprite, -1);
  }
  EXPECT_EQ(GetButtonCount(), 0);
}

TEST_F(ButtonsTest, TheTableHoldsNineteenRows) {
  std::vector<std::unique_ptr<Button>> rows;
  // Two more buttons than rows: those at i = 19 and 20 exist as objects but get no row.
  for (int i = 0; i < kButtonTableRows + 2; ++i)
    rows.push_back(std::make_unique<Button>(0, 0, 5, 5, Record, 0));
  EXPECT_EQ(GetButtonCount(), kButtonTableRows);
  EXPECT_EQ(rows[kButtonTableRows - 1]->rowIndex, kButtonTableRows - 1);
  EXPECT_EQ(rows[kButtonTableRows]->rowIndex, -1);
  DisableButton(kAllButtons);  // must not touch the rows outside the table
  // Destroying the two buttons that have no row must not upset the count, which ends at 0.
  rows.clear();
  EXPECT_EQ(GetButtonCount(), 0);
}

TEST_F(ButtonsTest, PositionsAndRectanglesScaleWithTheScreen) {
  ScreenMetrics.scaling = true;
  ScreenMetrics.scaleX = ScreenMetrics.scaleY = 1024.0f / 1440.0f;
  Button area(100, 50, 80, 40, Record, 0);
  ButtonRect r;
  area.GetRect(r);
  EXPECT_EQ(area.x, 71);
  EXPECT_EQ(area.y, 35);
  EXPECT_EQ(r.x0, 71);
  EXPECT_EQ(r.y0, 35);
  // Corner and size are scaled and cut to whole pixels separately: 100 gives 71 and the width 80
  // gives 56, so the right edge is 127. Scaling 180 in one go would give 128.
  EXPECT_EQ(r.x1, 127);
  EXPECT_EQ(r.y1, 63);

  Button sprite(1440, 1080, Record, 60, 61, -1, 0.25f, 0);
  EXPECT_EQ(sprite.x, 1024);
  EXPECT_EQ(sprite.y, 768);

  // A size of 0 moves the button and keeps its rectangle.
  area.SetRect(200, 100, 0, 40);
  area.GetRect(r);
  EXPECT_EQ(area.x, 142);
  EXPECT_EQ(r.x0, 71);
  EXPECT_EQ(r.x1, 127);
}

TEST_F(ButtonsTest, HitTestNeedsAnEnabledLitRowOrAlwaysActive) {
  Button b(10, 20, 30, 40, Record, 0);  // rectangle {10, 20, 40, 60}
  const struct {
    const char* what;
    uint8_t enabled, always;
    LampState lamp;
    int x, y;
    bool hit;
  } rows[] = {
      {"inside", 1, 0, LAMP_ON, 25, 30, true},
      {"top-left corner", 1, 0, LAMP_ON, 10, 20, true},
      {"bottom-right corner", 1, 0, LAMP_ON, 40, 60, true},
      {"left of the edge", 1, 0, LAMP_ON, 9, 30, false},
      {"below the edge", 1, 0, LAMP_ON, 25, 61, false},
      {"lamp off", 1, 0, LAMP_OFF, 25, 30, false},
      {"dimmed counts", 1, 0, LAMP_DIM, 25, 30, true},
      {"blinking counts", 1, 0, LAMP_BLINK | 3, 25, 30, true},
      {"disabled", 0, 0, LAMP_ON, 25, 30, false},
      {"disabled but always active", 0, 1, LAMP_OFF, 25, 30, true},
      {"always active outside", 0, 1, LAMP_OFF, 41, 30, false},
  };
  // With a single row in the table, the member, the one-row call and the all-rows call must agree
  // on every case.
  for (const auto& r : rows) {
    b.enabled = r.enabled;
    b.alwaysActive = r.always;
    b.lamp = r.lamp;
    EXPECT_EQ(b.HitTest(r.x, r.y), r.hit) << r.what;
    EXPECT_EQ(HitTestButtons(0, r.x, r.y), r.hit) << r.what;
    EXPECT_EQ(HitTestButtons(kAllButtons, r.x, r.y), r.hit) << r.what;
  }
  EXPECT_FALSE(HitTestButtons(1, 25, 30));
}

TEST_F(ButtonsTest, LitLampsAndTheirReports) {
  Button b(0, 0, 5, 5, Record, 0);
  // A blinking or fading lamp reports its channel plus 2, so channel 4 gives 6, and inverting
  // changes nothing. Dim and glow count as lit but report 0, so lit and report must be checked
  // separately.
  const struct {
    LampState lamp;
    bool lit;
    int reportEnabled;
  } rows[] = {
      {LAMP_OFF, false, 0},
      {LAMP_ON, true, 1},
      {LAMP_BLINK | 0, true, 2},
      {LAMP_BLINK | 4, true, 6},
      {LAMP_BLINK | LAMP_INVERT | 2, true, 4},
      {LAMP_FADE | 2, true, 4},
      {LAMP_DIM, true, 0},
      {LAMP_GLOW | 1, true, 0},
      {LAMP_INVERT, false, 0},
      {2, false, 0},
      {LAMP_BLINK | 6, true, 1},  // no timer for channel 6: shown and reported as on
  };
  for (const auto& r : rows) {
    b.lamp = r.lamp;
    EXPECT_EQ(IsButtonLit(0), r.lit) << std::hex << r.lamp;
    b.enabled = 1;
    EXPECT_EQ(ButtonLampReport(b), r.reportEnabled) << std::hex << r.lamp;
    // A disabled row reports 0 whatever its lamp holds.
    b.enabled = 0;
    EXPECT_EQ(ButtonLampReport(b), 0) << std::hex << r.lamp;
  }
  EXPECT_FALSE(IsButtonLit(5));
}

TEST_F(ButtonsTest, TableSettersReachOneRowOrAll) {
  Button a(0, 0, 5, 5, Record, 0);
  Button b(0, 0, 5, 5, Record, 0);
  EnableButton(1);
  EXPECT_FALSE(IsButtonEnabled(0));
  EXPECT_TRUE(IsButtonEnabled(1));
  // Enabling sets -1, which no lamp report equals, so the next draw tells the lamp callback even
  // if the lamp looks the same.
  EXPECT_EQ(b.reportedLamp, -1);
  EXPECT_FALSE(IsButtonEnabled(7));
  SetButtonOn(kAllButtons);
  EXPECT_EQ(a.lamp, LAMP_ON);
  EXPECT_EQ(b.lamp, LAMP_ON);
  SetButtonBlink(0, 4);
  EXPECT_EQ(a.lamp, LAMP_BLINK | 4);
  SetButtonOff(1);
  EXPECT_EQ(b.lamp, LAMP_OFF);
  // Row 1 was switched off just above; it is lit again and marked as reported so that the disable
  // has both values to change.
  b.lamp = LAMP_ON;
  b.reportedLamp = 1;
  DisableButton(kAllButtons);
  EXPECT_EQ(b.enabled, 0);
  EXPECT_EQ(b.lamp, LAMP_OFF);
  EXPECT_EQ(b.reportedLamp, -1);
  DisableButton(42);  // outside the table: ignored
  b.SetEnabled(true);
  EXPECT_EQ(b.enabled, 1);
  EXPECT_EQ(b.reportedLamp, -1);
}

TEST_F(ButtonsTest, SwappedHandlersComeBack) {
  Button a(0, 0, 5, 5, Record, 0);
  SwapButtonCallback(0, Other);
  EXPECT_EQ(a.handler, &Other);
  EXPECT_EQ(a.savedHandler, &Record);
  RestoreButtonCallback(0);
  EXPECT_EQ(a.handler, &Record);
  // Restoring also empties the saved slot, so no stale handler stays behind.
  EXPECT_EQ(a.savedHandler, nullptr);
}

bool g_pressed[8];
// There is no range check: an index must be below 8.
bool Poll(int index) { return g_pressed[index]; }

TEST_F(ButtonsTest, InputPollReadsTheRowsInput) {
  Button a(0, 0, 5, 5, Record, 0);
  Button b(0, 0, 5, 5, Record, 0);
  a.SetInputSource(3, Poll);
  g_pressed[3] = true;
  EXPECT_TRUE(PollButtonInput(0));
  g_pressed[3] = false;
  EXPECT_FALSE(PollButtonInput(0));
  EXPECT_FALSE(PollButtonInput(1));  // no poll installed
  EXPECT_FALSE(PollButtonInput(9));
}

TEST_F(ButtonsTest, HighlightsEndWhenTheirTimeIsUp) {
  Button a(0, 0, 5, 5, Record, 0);
  Button b(0, 0, 5, 5, Record, 0);
  // The first step of 0.06 s stays under 0.1 s; the second brings the total to 0.12 s and ends the
  // highlight, which also sets the elapsed time back to 0.
  StartButtonHighlight(0, 0.1f);
  SetButtonHighlight(1, true);  // keeps its 0.25 s
  b.highlightTimer.paused = 1;
  UpdateButtonHighlights(0.06f);
  EXPECT_EQ(a.highlight, 1);
  UpdateButtonHighlights(0.06f);
  EXPECT_EQ(a.highlight, 0);
  EXPECT_FLOAT_EQ(a.highlightTimer.elapsed, 0.0f);
  // One second in all, four times the 0.25 s of row 1, so only the pause can keep it lit.
  for (int i = 0; i < 10; ++i) UpdateButtonHighlights(0.1f);
  EXPECT_EQ(b.highlight, 1) << "a paused highlight stays";
  b.highlightTimer.paused = 0;
  SetButtonHighlight(1, true);  // restarts, unpaused
  UpdateButtonHighlights(0.3f);
  EXPECT_EQ(b.highlight, 0);
  SetButtonHighlight(0, false);
  EXPECT_EQ(a.highlight, 0);
}

TEST_F(ButtonsTest, ClicksGoToTheFirstRowThatTakesThem) {
  // Without render targets every row belongs to the first window.
  const WindowHandle w = GetRenderTargetWindow(0);
  // All four share one rectangle, so only their state and the table order, rows 0 to 3, decide who
  // gets a click.
  Button none(0, 0, 100, 100, nullptr, 0);
  Button off(0, 0, 100, 100, Record, 0);
  Button lit(0, 0, 100, 100, Record, 0);
  Button second(0, 0, 100, 100, Record, 0);
  for (Button* b : {&none, &off, &lit, &second}) b->enabled = 1;
  none.lamp = LAMP_ON;
  lit.lamp = LAMP_ON;
  second.lamp = LAMP_ON;
  // The point is the far corner, which still counts as inside; 101 further down is the first x
  // outside.
  EXPECT_TRUE(ClickButtons(w, 100, 100));
  EXPECT_EQ(g_clicks, std::vector<int>{2}) << "no handler and lamp off fall through; the lower row wins";
  g_clicks.clear();
  // Always active makes up for the lamp being off, so row 1 now comes before row 2.
  off.alwaysActive = 1;
  EXPECT_TRUE(ClickButtons(w, 0, 0));
  EXPECT_EQ(g_clicks, std::vector<int>{1});
  g_clicks.clear();
  EXPECT_FALSE(ClickButtons(w, 101, 50));
  // Row 0 stays enabled and lit but has no handler, so no row can take the click. Row 1 is still
  // always active, which would satisfy HitTest but is not enough here.
  off.enabled = 0;
  lit.enabled = 0;
  second.enabled = 0;
  EXPECT_FALSE(ClickButtons(w, 5, 5)) << "the window's test needs the row enabled, even always active";
  EXPECT_TRUE(g_clicks.empty());
}

}  // namespace
