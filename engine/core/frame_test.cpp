// The frame update's clock arithmetic, the blink phases and fades, and the
// window procedure's input delivery through real X events.
#include "engine/core/frame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/core/engine.h"
#include "engine/graphics/buttons.h"
#include "engine/render/render_target.h"
#include "engine/sys/system.h"
#include "engine/testing/standin/test_game.h"
#include "engine/testing/test_engine.h"

namespace {

std::uint64_t fakeNow = 0;
std::uint64_t FakeClock() { return fakeNow; }

// Drives UpdateFrame from a clock the test sets, starting at 0.
class FrameClockTest : public ::testing::Test {
 protected:
  // startTick equals fakeNow, so ReadClock begins at 0 although the raw ticks begin at 1e9.
  // LastClockReading must be 0 too, or the first UpdateFrame would measure from a reading left by
  // an earlier test.
  void SetUp() override {
    ResetTestGame();
    ResetBlinkPhases();
    fakeNow = 1000000000ull;
    SetClockSource(FakeClock);
    FrameClock.frequency = QueryClockFrequency();
    FrameClock.startTick = fakeNow;
    LastClockReading = 0;
    LastRawFrameTime = 0.0f;
  }
  void TearDown() override { SetClockSource(nullptr); }
  // Advances the clock, then runs one update. Rounding matters because seconds * 1e9 may land just
  // below a whole tick and a plain cast would drop it.
  void Frame(double seconds) {
    fakeNow += static_cast<std::uint64_t>(std::llround(seconds * 1e9));
    UpdateFrame(0);
  }
};

// The rows run in order on one clock, so each step is the time since the update before it. With no
// step the raw time becomes 0.0001 s and its reciprocal 10000; after 2 s the frame time is cut to
// 0.5 while the reciprocal is still 1 / 2.0 = 0.5.
TEST_F(FrameClockTest, FrameTimeLimitAndReciprocal) {
  struct Row {
    const char* name;
    double step;
    float frameTime, reciprocal;
  } rows[] = {
      {"ordinary 20 ms frame", 0.02, 0.02f, 50.0f},
      {"no time passed raises to 0.1 ms", 0.0, 0.0001f, 10000.0f},
      {"stalled frame is limited, its reciprocal is not", 2.0, 0.5f, 0.5f},
      {"just under the limit", 0.4, 0.4f, 2.5f},
  };
  for (const Row& r : rows) {
    ResetTestGame();
    Frame(r.step);
    ASSERT_EQ(TestGame.updates.size(), 1u) << r.name;
    EXPECT_NEAR(TestGame.updates[0].frameTime, r.frameTime, 1e-6) << r.name;
    EXPECT_NEAR(FrameTime, r.frameTime, 1e-6) << r.name;
    EXPECT_NEAR(TestGame.updates[0].reciprocal, r.reciprocal, r.reciprocal * 1e-4) << r.name;
  }
}

TEST_F(FrameClockTest, FirstFrameMeasuresFromTheClockStart) {
  Frame(0.25);
  ASSERT_EQ(TestGame.updates.size(), 1u);
  EXPECT_NEAR(TestGame.updates[0].frameTime, 0.25f, 1e-6);
}

TEST_F(FrameClockTest, MicrosecondWrapReusesThePreviousFrameTime) {
  Frame(0.03);
  // Place the clock just before the 32-bit microsecond count wraps.
  fakeNow = FrameClock.startTick + 4294967000ull * 1000ull;
  // The reading jumps from 30000 to 4294967000, so LastRawFrameTime becomes about 4294.94 s.
  UpdateFrame(0);
  float beforeWrap = LastRawFrameTime;
  ResetTestGame();
  Frame(0.001);  // 4294968 ms: past the wrap
  ASSERT_EQ(TestGame.updates.size(), 1u);
  // 4294968000 wraps to 704, which is less than the last reading, so UpdateFrame takes the
  // previous raw time and limits it to 0.5 s.
  EXPECT_EQ(TestGame.updates[0].frameTime, std::min(beforeWrap, 0.5f));
  Frame(0.02);
  EXPECT_NEAR(FrameTime, 0.02f, 1e-5);
}

TEST_F(FrameClockTest, ReadClockSplitsSecondsAndMicroseconds) {
  fakeNow = FrameClock.startTick + 3ull * 1000000000ull + 123456789ull;
  std::uint32_t s = 0, us = 0;
  ReadClock(s, us);
  EXPECT_EQ(s, 3u);
  // The remaining 789 ticks are cut, not rounded up to 123457.
  EXPECT_EQ(us, 123456u);
}

TEST_F(FrameClockTest, EveryBlinkPhaseIsOnAndOffForItsDuration) {
  const float durations[10] = {0.02f, 0.04f, 0.08f, 0.16f, 0.32f, 0.08f, 0.16f, 0.28f, 0.5f, 1.0f};
  const double step = 1.0 / 256.0;
  std::vector<int> runs[10];
  int run[10] = {};
  std::uint8_t last[10] = {};
  for (int f = 0; f < 1024; ++f) {
    Frame(step);
    for (int c = 0; c < 10; ++c) {
      std::uint8_t phase = c < 5 ? BlinkPhase.a[c] : BlinkPhase.b[c - 5];
      if (phase != last[c]) {
        runs[c].push_back(run[c]);
        run[c] = 0;
        last[c] = phase;
      }
      // The frame that shows a new phase is counted in the new run, so a run of n frames spans n
      // steps.
      ++run[c];
    }
  }
  for (int c = 0; c < 10; ++c) {
    // In 4 s even the 1 s phase changes three times, which leaves two whole runs to check.
    ASSERT_GE(runs[c].size(), 3u) << "channel " << c;
    // The first run starts from the clock's start; the later ones are whole.
    for (size_t i = 1; i < runs[c].size(); ++i) {
      double seconds = runs[c][i] * step;
      // A phase can change only on a frame, so it may overrun by up to one step. 0.02 s is 5.12
      // steps, so such a run takes 6 steps or 23.4 ms; 5 steps, 19.5 ms, would be too short.
      EXPECT_GE(seconds, durations[c] - 1e-6) << "channel " << c << " run " << i;
      EXPECT_LE(seconds, durations[c] + step + 1e-6) << "channel " << c << " run " << i;
    }
  }
}

// The fade moves linearly between the minimum and 1, up in phase 1 and down in phase 0, so half
// way with minimum 0.4 gives 0.7 in both directions. Bit 0x80 swaps the direction: a quarter into
// phase 1 from minimum 0 gives 1 - 0.25 = 0.75.
TEST(GetFade, TriangleBetweenTheMinimumAndOne) {
  struct Row {
    const char* name;
    std::uint32_t lamp;
    std::uint8_t phase;
    float progress;
    float minimum;
    float expected;
  } rows[] = {
      {"rising half way", 3, 1, 0.5f, 0.4f, 0.7f},
      {"falling half way", 3, 0, 0.5f, 0.4f, 0.7f},
      {"rising start", 0, 1, 0.0f, 0.4f, 0.4f},
      {"falling start", 0, 0, 0.0f, 0.4f, 1.0f},
      {"rising end", 1, 1, 1.0f, 0.4f, 1.0f},
      {"falling end", 1, 0, 1.0f, 0.4f, 0.4f},
      {"inverted phase falls", 0x80 | 2, 1, 0.25f, 0.0f, 0.75f},
      {"fade lamp bits select the channel", 0x200 | 4, 1, 0.25f, 0.2f, 0.4f},
      {"glow lamp bits select the channel", 0x10000 | 4, 0, 0.25f, 0.2f, 0.8f},
      {"channel 5 has no timer", 5, 1, 0.5f, 0.4f, 1.0f},
      {"channel 7 has no timer", 7, 0, 0.5f, 0.4f, 1.0f},
  };
  for (const Row& r : rows) {
    ResetBlinkPhases();
    // The low three bits reach 7, but only channels 0 to 4 are set up here; the rows for 5 and 7
    // leave the timers alone and expect a full 1.0.
    std::uint32_t n = r.lamp & 7;
    if (n < 5) {
      BlinkPhase.b[n] = r.phase;
      BlinkPhase.timerB[n].elapsed = BlinkPhase.timerB[n].duration * r.progress;
    }
    EXPECT_NEAR(GetFade(r.lamp, r.minimum), r.expected, 1e-5) << r.name;
  }
  EXPECT_TRUE(BlinkOn(6)) << "blink channels past 4 count as on";
}

TEST(SetInputCallback, OnlyTheSlotOfTheCallbacksKindIsFilled) {
  ClearInputCallbacks();
  // static lets the lambda use the vector without a capture, and only a lambda without captures
  // converts to the KeyCallback pointer.
  static std::vector<std::uint32_t> keys;
  keys.clear();
  KeyCallback record = [](std::uint32_t vk) { keys.push_back(vk); };
  SetInputCallback(INPUT_MOUSEUP, record);  // not a key slot: ignored
  SetInputCallback(9, record);              // no such slot
  EngineWndProc(0, WM_KEYDOWN, 'A', 0);
  EngineWndProc(0, WM_KEYUP, 'A', 0);
  EXPECT_TRUE(keys.empty());
  SetInputCallback(INPUT_KEYUP, record);
  EngineWndProc(0, WM_KEYDOWN, 'A', 0);
  EngineWndProc(0, WM_KEYUP, 'B', 0);
  EXPECT_EQ(keys, std::vector<std::uint32_t>{'B'});
  ClearInputCallbacks();
}

// --- Through the X server ---

std::vector<std::uint32_t> keysDown;
void RecordKey(std::uint32_t vk) { keysDown.push_back(vk); }
std::vector<TestGameRecord::Click> mouseUps;
void RecordMouseUp(WindowHandle w, int x, int y) { mouseUps.push_back({w, x, y}); }

TEST(EngineInput, KeysArriveAsVirtualKeysAndEscapeAlsoQuits) {
  ScopedTestEngine engine(1);
  ASSERT_TRUE(engine.ok());
  keysDown.clear();
  SetInputCallback(INPUT_KEYDOWN, RecordKey);
  struct Row {
    const char* key;
    std::uint32_t vk;
  } rows[] = {{"a", 'A'},    {"A", 'A'},          {"z", 'Z'},        {"space", VK_SPACE}, {"Left", VK_LEFT},
              {"Up", VK_UP}, {"Right", VK_RIGHT}, {"Down", VK_DOWN}, {"5", '5'}};
  for (const Row& r : rows) {
    keysDown.clear();
    SendTestKey(r.key);
    ASSERT_TRUE(PumpTestMessages(2000, WM_KEYDOWN)) << r.key;
    PumpTestMessages(20);
    ASSERT_EQ(keysDown.size(), 1u) << r.key;
    EXPECT_EQ(keysDown[0], r.vk) << r.key;
    EXPECT_FALSE(TestQuitSeen()) << r.key;
  }
  // Shift does not change the letter's code.
  keysDown.clear();
  SendTestKey("Shift_L", true, false);
  SendTestKey("s");
  SendTestKey("Shift_L", false, true);
  PumpTestMessages(2000, WM_KEYUP);
  PumpTestMessages(50);
  EXPECT_EQ(keysDown, (std::vector<std::uint32_t>{0x10, 'S'}));

  keysDown.clear();
  SendTestKey("Escape");
  // EngineWndProc posts the quit first and still calls the key slot for the same message, so both
  // effects are expected.
  ASSERT_TRUE(PumpTestMessages(2000, WM_QUIT));
  EXPECT_EQ(keysDown, std::vector<std::uint32_t>{VK_ESCAPE}) << "the game still hears Escape";
  EXPECT_EQ(TestQuitCode(), 0);
  ClearInputCallbacks();
}

TEST(EngineInput, ClicksAndDragsReachTheGameInWindowPixels) {
  ScopedTestEngine engine(2);
  ASSERT_TRUE(engine.ok());
  mouseUps.clear();
  SetInputCallback(INPUT_MOUSEUP, RecordMouseUp);
  struct Row {
    int screen, x, y;
  } rows[] = {{0, 10, 20}, {0, 1000, 700}, {1, 512, 384}, {1, 1, 1}};
  for (const Row& r : rows) {
    ResetTestGame();
    mouseUps.clear();
    SendTestClick(r.screen, r.x, r.y);
    ASSERT_TRUE(PumpTestMessages(2000, WM_LBUTTONUP)) << r.screen << "," << r.x << "," << r.y;
    ASSERT_EQ(TestGame.clicks.size(), 1u);
    EXPECT_EQ(TestGame.clicks[0].window, GetRenderTargetWindow(r.screen));
    EXPECT_EQ(TestGame.clicks[0].x, r.x);
    EXPECT_EQ(TestGame.clicks[0].y, r.y);
    ASSERT_EQ(mouseUps.size(), 1u);
    EXPECT_EQ(mouseUps[0].x, r.x);
    EXPECT_EQ(mouseUps[0].y, r.y);
  }

  // Each window's outer corner sits on its monitor's corner, so window 0's
  // right border covers the first client column of window 1: a press there
  // belongs to window 0, one pixel past its client area.
  ResetTestGame();
  SendTestClick(1, 0, 5);
  ASSERT_TRUE(PumpTestMessages(2000, WM_LBUTTONUP));
  ASSERT_EQ(TestGame.clicks.size(), 1u);
  EXPECT_EQ(TestGame.clicks[0].window, GetRenderTargetWindow(0));
  EXPECT_EQ(TestGame.clicks[0].x, 1024);

  ResetTestGame();
  // This move comes before the press and must not count as a drag. The press at 100,100 then sets
  // the previous position, and each drag moves it on, so the second one reports 110,105 as its
  // start.
  SendTestMouseMove(0, 100, 100);
  SendTestMouseButton(true);
  ASSERT_TRUE(PumpTestMessages(2000, WM_LBUTTONDOWN));
  SendTestMouseMove(0, 110, 105);
  ASSERT_TRUE(PumpTestMessages(2000, WM_MOUSEMOVE));
  SendTestMouseMove(0, 130, 90);
  ASSERT_TRUE(PumpTestMessages(2000, WM_MOUSEMOVE));
  ASSERT_EQ(TestGame.drags.size(), 2u);
  EXPECT_EQ(TestGame.drags[0].x, 110);
  EXPECT_EQ(TestGame.drags[0].previousX, 100);
  EXPECT_EQ(TestGame.drags[1].x, 130);
  EXPECT_EQ(TestGame.drags[1].y, 90);
  EXPECT_EQ(TestGame.drags[1].previousX, 110);
  EXPECT_EQ(TestGame.drags[1].previousY, 105);
  // Moving into the other window ends the drag.
  SendTestMouseMove(1, 50, 50);
  ASSERT_TRUE(PumpTestMessages(2000, WM_MOUSEMOVE));
  EXPECT_FALSE(MousePosition.dragActive);
  // Coming back with the button still held does not resume the drag, because only a new press sets
  // dragActive.
  SendTestMouseMove(0, 60, 60);
  PumpTestMessages(100, WM_MOUSEMOVE);
  EXPECT_EQ(TestGame.drags.size(), 2u);
  SendTestMouseButton(false);
  PumpTestMessages(2000, WM_LBUTTONUP);
  ClearInputCallbacks();
}

std::vector<TestGameRecord::Click> buttonPresses;
// Reuses the Click record by keeping the button's row index in its window field.
void RecordButton(int row, int x, int y) { buttonPresses.push_back({static_cast<WindowHandle>(row), x, y}); }

// Each press must go to exactly one receiver: when ClickButtons takes it, OnMainGameClick is not
// called, and otherwise the game gets it. The rectangle includes its far corner, so 300,200 hits
// and 301,150 misses.
TEST(EngineInput, ALitButtonOnTheSecondScreenTakesOnlyItsOwnWindowsPresses) {
  ScopedTestEngine engine(2);
  ASSERT_TRUE(engine.ok());
  Button button(0, 0, 10, 10, RecordButton, 1);
  ASSERT_GE(button.rowIndex, 0);
  button.rect = ButtonRect{100, 100, 300, 200};
  button.enabled = 1;
  button.lamp = LAMP_ON;
  struct Row {
    const char* name;
    int screen, x, y;
    bool lit;
    bool toButton;
  } rows[] = {
      {"inside, lit", 1, 150, 150, true, true}, {"on the inclusive corner", 1, 300, 200, true, true},
      {"outside", 1, 301, 150, true, false},    {"same point on the other screen", 0, 150, 150, true, false},
      {"unlit", 1, 150, 150, false, false},
  };
  for (const Row& r : rows) {
    ResetTestGame();
    buttonPresses.clear();
    button.lamp = r.lit ? LAMP_ON : LAMP_OFF;
    SendTestClick(r.screen, r.x, r.y);
    ASSERT_TRUE(PumpTestMessages(2000, WM_LBUTTONUP)) << r.name;
    EXPECT_EQ(buttonPresses.size(), r.toButton ? 1u : 0u) << r.name;
    EXPECT_EQ(TestGame.clicks.size(), r.toButton ? 0u : 1u) << r.name;
    if (r.toButton && !buttonPresses.empty()) {
      EXPECT_EQ(buttonPresses[0].window, static_cast<WindowHandle>(button.rowIndex)) << r.name;
      EXPECT_EQ(buttonPresses[0].x, r.x) << r.name;
    }
  }
}

// Both ways of losing window 1, a close request and a destruction from outside, must lead to the
// quit message while window 0 lives on until StopTestEngine.
TEST(EngineWindows, AClosedWindowEndsTheLoopAndShutdownReleasesTheRest) {
  for (bool fromOutside : {false, true}) {
    ASSERT_TRUE(StartTestEngine(2));
    WindowHandle w0 = GetRenderTargetWindow(0), w1 = GetRenderTargetWindow(1);
    if (fromOutside)
      DestroyTestWindowFromOutside(1);
    else
      SendTestCloseRequest(1);
    EXPECT_TRUE(PumpTestMessages(2000, WM_QUIT)) << (fromOutside ? "destroyed" : "closed");
    EXPECT_FALSE(PlatformWindowAlive(w1));
    EXPECT_TRUE(PlatformWindowAlive(w0));
    StopTestEngine();
    EXPECT_FALSE(PlatformWindowAlive(w0));
    EXPECT_EQ(EngineWindowCount, 0);
    EXPECT_EQ(TestGame.shutdowns, 1);
  }
}

TEST(MessageLoop, RunsFramesUntilTheQuitMessageAndReturnsItsCode) {
  ASSERT_TRUE(StartTestEngine(2));
  for (int code : {0, 3}) {
    ResetTestGame();
    // A static is initialised only once, so the code is assigned separately on each pass; the
    // lambda can read it without a capture.
    static int quitCode;
    quitCode = code;
    TestGame.onUpdate = [](WindowHandle, float, float) {
      // The current update is already in the record when this runs, so a size of 3 means the third
      // frame.
      if (TestGame.updates.size() == 3) PostQuitMessage(quitCode);
    };
    EXPECT_EQ(RunMessageLoop(), code);
    EXPECT_EQ(TestGame.updates.size(), 3u);
    EXPECT_EQ(TestGame.draws, 3) << "the frame that posted the quit is still drawn";
    EXPECT_EQ(TestGame.updates[0].window, FirstWindow);
  }
  StopTestEngine();
}

TEST(MessageLoop, PacedFramesAreNoShorterThanTheLimit) {
  ASSERT_TRUE(StartTestEngine(1));
  SetFrameRateLimit(60.0f);
  // SetFrameRateLimit clears the last frame end, so the first EndFrame only records a start and
  // pacing begins with the second. These two frames are run before measuring starts.
  RunTestFrames(2);
  ResetTestGame();
  RunTestFrames(10);
  float total = 0.0f;
  for (const auto& u : TestGame.updates) total += u.frameTime;
  // The period is 1/60 s, about 16.7 ms. The mean is tested rather than single frames, since
  // EndFrame counts on from the deadline and a late wake-up shortens the frame after it.
  EXPECT_GE(total / 10.0f, 0.015f);
  StopTestEngine();
}

TEST(RenderFrame, BigWinAmountIsDrawnOnlyWhileItsFlagIsSet) {
  ScopedTestEngine engine(1);
  ASSERT_TRUE(engine.ok());
  RunTestFrames(1);
  EXPECT_EQ(TestGame.bigWinAmountDraws, 0);
  TestGame.bigWinAmountPending = true;
  // DrawBigWinAmount clears the flag, so the second of the two frames draws no amount.
  RunTestFrames(2);
  EXPECT_EQ(TestGame.bigWinAmountDraws, 1);
}

}  // namespace
