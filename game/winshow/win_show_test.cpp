// The win show and the idle line cycle in the running game: a game with
// several winning lines shows them in turn with their own sounds and counts
// the win into the win display; a touch on START skips it; the free-spin
// show counts on from its total and stops at the prize limit; afterwards
// the waiting game cycles the lines with their symbols' clips.
#include "game/winshow/win_show.h"

#include <algorithm>
#include <string>
#include <vector>

#include "engine/audio/sound.h"
#include "engine/graphics/buttons.h"
#include "engine/graphics/screen_element.h"
#include "engine/video/video_player.h"
#include "game/dashboard/dashboard.h"
#include "game/flow/credit.h"
#include "game/flow/dashboard_buttons.h"
#include "game/reels/game_reels.h"
#include "game/testing/cabinet_inputs_test_support.h"
#include "game/testing/game_test_support.h"
#include "game/testing/screenshot_test_support.h"
#include "game/winshow/idle_lines.h"
#include "gamemath/test_cabinet.h"
#include "gamemath/win_eval.h"

namespace {

using gametest::GameTest;
using gametest::InState;

// Top and bottom rows and both diagonals show three As (symbol 2); the
// middle row does not win: lines 1, 2, 3 and 4 win.
constexpr int32_t kFourLines[9] = {2, 2, 2, 3, 2, 5, 2, 2, 2};
// Only the top row wins.
constexpr int32_t kOneLine[9] = {1, 1, 1, 3, 4, 5, 4, 3, 5};
// Nothing wins.
constexpr int32_t kLosingGrid[9] = {0, 1, 2, 3, 4, 5, 2, 1, 0};

// The grid on the window cells and in ShownGrid, as a spin leaves it.
void SetShown(const int32_t* grid) {
  ShowGrid(grid, GetReelSetIndex());
  WinCheck(GetShownGrid(), false);
}

struct ShownLine {
  int32_t line;
  int32_t display;
  bool ownSoundPlaying;
  bool previousSoundStopped;
};

class WinShowGame : public GameTest {
 protected:
  // Starts a game with the cabinet's START and, once the reels have
  // stopped, puts `grid` on them in place of the decided one; returns as the
  // line show is about to run.
  bool StartGameWith(const int32_t* grid) {
    host().SetInputs(kStartInput);
    const bool spinning = FramesUntil([] { return InState(MG_SPIN); });
    host().SetInputs(0);
    if (!spinning || !FramesUntil([] { return InState(MG_SHOWLINES); }, 60000)) return false;
    SetShown(grid);
    expected_ = gametest::EvaluateGrid(grid, GlobalHWInterface->GetMaxPrize());
    return true;
  }

  // Frames of the show, one at a time, noting each line as it comes up.
  std::vector<ShownLine> RunShow(int maxFrames, bool* closingPlayed, int* frames,
                                 const std::function<void(int)>& onLine = nullptr) {
    std::vector<ShownLine> lines;
    *closingPlayed = false;
    *frames = 0;
    int lastCounter = 0;
    while (InState(MG_SHOWLINES) && *frames < maxFrames) {
      Frames(1);
      ++*frames;
      if (WinShow.lineSoundCounter != lastCounter && WinShow.step == SHOWLINES_WAIT) {
        lastCounter = WinShow.lineSoundCounter;
        const int n = lastCounter;
        lines.push_back({WinShow.currentLine, GetWinDisplayValue(), IsSoundClipPlaying(GetLineSound(n)),
                         n == 1 || !IsSoundClipPlaying(GetLineSound(n - 1))});
        gametest::SaveScreenshot("line-" + std::to_string(n));
        if (onLine) onLine(n);
      }
      if (WinShow.step == SHOWLINES_FINAL && !*closingPlayed) {
        *closingPlayed = IsSoundClipPlaying(GetClosingSound());
        gametest::SaveScreenshot("closing");
      }
    }
    return lines;
  }

  int32_t expected_ = 0;
};

TEST_F(WinShowGame, EachLineInTurnWithItsSoundCountingTheWin) {
  host().SetStartWallet(1000, 0);
  ASSERT_TRUE(Open());
  ASSERT_TRUE(FramesUntil([] { return InState(MG_WAITSTART); }));
  gametest::SaveScreenshot("wait-start");
  const size_t endsBefore = Sent("endp").size();
  ASSERT_TRUE(StartGameWith(kFourLines));
  ASSERT_GT(expected_, 0);
  bool closing = false;
  int frames = 0;
  const auto lines = RunShow(600, &closing, &frames);
  ASSERT_EQ(lines.size(), 4u) << "four winning lines";
  int32_t total = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    const int32_t want = static_cast<int32_t>(i) + 1;
    EXPECT_EQ(lines[i].line, want) << "lines in their order";
    total += GetLineWin(want, kFourLines);
    EXPECT_EQ(lines[i].display, total) << "the win display counts line " << want << " in";
    EXPECT_TRUE(lines[i].ownSoundPlaying) << "the " << i + 1 << "th line plays line sound " << i + 1;
    EXPECT_TRUE(lines[i].previousSoundStopped) << "line sound " << i << " stopped for line " << i + 1;
  }
  EXPECT_EQ(total, expected_) << "the display ends at the grid's win";
  EXPECT_TRUE(closing) << "the closing sound plays after the last line";
  // Four lines of 0.5 s and the closing 0.925 s, plus a frame per change.
  EXPECT_GE(frames, static_cast<int>((4 * kShowLineSeconds + kShowFinalSeconds) * 60) - 2);
  EXPECT_LE(frames, static_cast<int>((4 * kShowLineSeconds + kShowFinalSeconds) * 60) + 20);
  EXPECT_EQ(WinShow.currentLine, kNoLine);
  EXPECT_EQ(WinShow.step, SHOWLINES_START) << "ready for the next show";
  // Every state the rest of the game passes through, as a screenshot.
  uint16_t seen = GameState.current;
  ASSERT_TRUE(FramesUntil(
      [&] {
        if (GameState.current != seen) {
          seen = GameState.current;
          gametest::SaveScreenshot("state-" + std::to_string(seen));
        }
        return Sent("endp").size() > endsBefore && InState(MG_WAITSTART);
      },
      60000, 1.0f / 30.0f));
  const std::string endp = Sent("endp").back().text;
  EXPECT_NE(endp.find("&win=" + std::to_string(expected_)), std::string::npos) << endp;
  gametest::SaveScreenshot("settled");
}

TEST_F(WinShowGame, TouchOnStartSkipsTheRestOfTheShow) {
  host().SetStartWallet(1000, 0);
  ASSERT_TRUE(Open());
  ASSERT_TRUE(FramesUntil([] { return InState(MG_WAITSTART); }));
  ASSERT_TRUE(StartGameWith(kFourLines));
  Button* start = GetButton(BTN_START);
  ButtonRect r;
  start->GetRect(r);
  bool closing = false;
  int frames = 0;
  const auto lines = RunShow(600, &closing, &frames, [&](int n) {
    // A press on the dark START during the second line, as the player
    // touches the screen.
    if (n == 2) {
      ASSERT_FALSE(IsButtonLit(BTN_START));
      SendTestClick(0, (r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2);
    }
  });
  EXPECT_EQ(lines.size(), 2u) << "no third line after the touch";
  EXPECT_FALSE(closing) << "no closing part";
  EXPECT_LT(frames, 60 * 2) << "the show ended at once";
  EXPECT_FALSE(InState(MG_SHOWLINES));
}

TEST_F(WinShowGame, FreeSpinShowCountsOnAndStopsAtThePrizeLimit) {
  ASSERT_TRUE(Open());
  ASSERT_TRUE(FramesUntil([] { return InState(MG_WAITCREDIT); }));
  SetShown(kFourLines);
  const int32_t first = GetLineWin(1, kFourLines);
  // Counting on from 250.
  {
    int32_t freeTotal = 250;
    std::vector<int32_t> displays;
    bool done = false;
    for (int i = 0; i < 1000 && !done; ++i) {
      const int32_t before = WinShow.lineSoundCounter;
      done = ShowFreeSpinLines(1.0f / 60.0f, &freeTotal);
      if (i == 0) {
        EXPECT_EQ(GetWinDisplayValue(), 250) << "the display starts at the free-spin total";
      }
      if (WinShow.lineSoundCounter > before) displays.push_back(GetWinDisplayValue());
    }
    ASSERT_TRUE(done);
    ASSERT_EQ(displays.size(), 4u);
    EXPECT_EQ(displays[0], 250 + first);
    EXPECT_EQ(displays.back(), 250 + gametest::EvaluateGrid(kFourLines, 1 << 30));
    EXPECT_EQ(freeTotal, 250) << "the free-spin total is the caller's";
  }
  // A limit the first line reaches: the show ends without its closing part.
  {
    TestCabinet cabinet;
    cabinet.maxPrize = 250 + first;
    int32_t freeTotal = 250;
    bool done = false;
    int calls = 0;
    bool final = false;
    while (!done && calls < 100) {
      done = ShowFreeSpinLines(1.0f / 60.0f, &freeTotal);
      final = final || WinShow.step == SHOWLINES_FINAL;
      ++calls;
    }
    EXPECT_TRUE(done);
    EXPECT_EQ(calls, 3) << "start, the first line, the end";
    EXPECT_FALSE(final);
    EXPECT_EQ(GetWinDisplayValue(), cabinet.maxPrize);
  }
  // With the jurisdiction's cap, a running total the caller keeps that
  // reaches the limit with the first line sends the show to its closing.
  {
    TestCabinet cabinet;
    cabinet.maxPrize = 5000;
    WinShow.jurisdictionCap = 1;
    int32_t running = cabinet.maxPrize - first;
    std::vector<int32_t> shown;
    bool done = false;
    bool final = false;
    for (int i = 0; i < 1000 && !done; ++i) {
      const int32_t before = WinShow.lineSoundCounter;
      done = ShowWinningLines(1.0f / 60.0f, &running);
      if (WinShow.lineSoundCounter > before) shown.push_back(WinShow.currentLine);
      final = final || WinShow.step == SHOWLINES_FINAL;
    }
    WinShow.jurisdictionCap = 0;
    EXPECT_TRUE(done);
    EXPECT_EQ(shown.size(), 1u) << "only the first line";
    EXPECT_TRUE(final) << "then the closing part";
    EXPECT_EQ(running, cabinet.maxPrize) << "the running total is capped";
  }
  // A grid without a winning line ends at the next call.
  SetShown(kLosingGrid);
  EXPECT_FALSE(ShowWinningLines(0.0f, nullptr));
  EXPECT_TRUE(ShowWinningLines(0.0f, nullptr));
  EXPECT_TRUE(IsSoundClipPlaying(GetLineSound(0))) << "the opening sound still played";
}

TEST_F(WinShowGame, LineBadgeFollowsTheShownLine) {
  ASSERT_TRUE(Open());
  ASSERT_TRUE(FramesUntil([] { return InState(MG_WAITCREDIT); }));
  SetShown(kOneLine);
  ASSERT_FALSE(ShowWinningLines(0.0f, nullptr));
  ASSERT_FALSE(ShowWinningLines(0.0f, nullptr));
  EXPECT_EQ(WinShow.currentLine, 1);
  EXPECT_EQ(WinShow.badgeOn, 1) << "badge 31 while line 1 shows";
  EXPECT_EQ(WinAnims[1].show, 1);
  EXPECT_EQ(WinAnims[1].count, 3);
  EXPECT_EQ(WinAnims[1].symbol, 1);
  HideLineBadge();
  EXPECT_EQ(WinShow.badgeOn, 0);
  ClearWinShow();
  EXPECT_EQ(WinAnims[1].show, 0) << "the game's reset clears the shown line";
  EXPECT_TRUE(IsIdleCycleOn());
  for (uint8_t f : WinCellFlags) EXPECT_EQ(f, 0);
  WinShow = WinShowState{};
}

TEST_F(WinShowGame, IdleCycleShowsTheLastGamesLinesWithTheirClips) {
  host().SetStartWallet(1000, 0);
  ASSERT_TRUE(Open());
  ASSERT_TRUE(FramesUntil([] { return InState(MG_WAITSTART); }));
  ASSERT_TRUE(StartGameWith(kFourLines));
  ASSERT_TRUE(FramesUntil([] { return InState(MG_WAITSTART); }, 60000, 1.0f / 30.0f));
  ASSERT_TRUE(IsIdleCycleOn());
  // Each line's clips: one player per symbol, bits for the matched cells.
  std::vector<int32_t> order;
  bool sawPause = false;
  const float dt = 1.0f / 30.0f;
  for (int i = 0; i < 30 * 20 && order.size() < 5; ++i) {
    Frames(1, dt);
    if (IdleLineState.current == IDLE_WAITVIDEOS && *GetIdleVideoMask() != 0 &&
        (order.empty() || order.back() != WinShow.currentLine)) {
      order.push_back(WinShow.currentLine);
      EXPECT_EQ(*GetIdleVideoMask(), 0x7) << "three matched cells on line " << WinShow.currentLine;
      const int32_t slot = FindSymbolVideo(2);
      ASSERT_GE(slot, 0) << "the A clip is open";
      EXPECT_TRUE(GetSymbolVideo(slot)->IsPlaying()) << "and plays";
      EXPECT_EQ(FindSymbolVideo(0), -1) << "no clip for a symbol not shown";
      gametest::SaveScreenshot("idle-line-" + std::to_string(WinShow.currentLine));
    }
    if (IdleLineState.current == IDLE_PAUSE) sawPause = true;
  }
  ASSERT_EQ(order.size(), 5u) << "the four lines and the first again";
  EXPECT_EQ(order, (std::vector<int32_t>{1, 2, 3, 4, 1}));
  EXPECT_TRUE(sawPause) << "a pause after the pass";
  // Autoplay holds the cycle where it is.
  SetAutoplayOn(true);
  const uint16_t held = IdleLineState.current;
  const int32_t line = WinShow.currentLine;
  CycleIdleLines(5.0f);
  EXPECT_EQ(IdleLineState.current, held);
  EXPECT_EQ(WinShow.currentLine, line);
  SetAutoplayOn(false);
  // A new game's reset frees the clips and arms the cycle afresh.
  ClearWinShow();
  EXPECT_EQ(FindSymbolVideo(2), -1);
  for (int32_t c = 0; c < 9; ++c) EXPECT_EQ(GetReelCells()[c].GetAttachment(), nullptr) << "cell " << c;
  EXPECT_EQ(IdleLineState.current, IDLE_INIT);
}

TEST_F(WinShowGame, IdleCycleOfOneLineAndOfNone) {
  ASSERT_TRUE(Open());
  ASSERT_TRUE(FramesUntil([] { return InState(MG_WAITCREDIT); }));
  // No winning line: the first step stops the cycle.
  SetShown(kLosingGrid);
  ClearWinShow();
  CycleIdleLines(0.1f);
  EXPECT_FALSE(IsIdleCycleOn());
  // One line: the line, its clips to their end, a 1.2 s gap, the line again.
  SetShown(kOneLine);
  ClearWinShow();
  std::vector<uint16_t> states;
  for (int i = 0; i < 30 * 10; ++i) {
    CycleIdleLines(1.0f / 30.0f);
    if (states.empty() || states.back() != IdleLineState.current) states.push_back(IdleLineState.current);
    if (states.size() >= 6) break;
  }
  const std::vector<uint16_t> want = {IDLE_SHOWLINE, IDLE_WAITVIDEOS, IDLE_GAP,
                                      IDLE_INIT,     IDLE_SHOWLINE,   IDLE_WAITVIDEOS};
  EXPECT_EQ(states, want);
  EXPECT_GE(FindSymbolVideo(1), 0) << "the K clip";
  // Freed while a cell still shows it: the cell lets go of it.
  ASSERT_EQ(IdleLineState.current, IDLE_WAITVIDEOS);
  FreeSymbolVideos();
  for (int32_t c = 0; c < 9; ++c) EXPECT_EQ(GetReelCells()[c].GetAttachment(), nullptr) << "cell " << c;
  ClearWinShow();
}

}  // namespace
