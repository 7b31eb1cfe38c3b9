// The win show after a winning spin: each winning line of the shown grid in
// turn for half a second with its own sound, its matched cells lit and the
// others dimmed, its line badge on screen and the win display counting the
// lines' prizes up; then a closing sound while every winning line is
// highlighted. A touch on START's area skips it. The free spins run the
// same show from their running total. Also the five win-line records and
// the resets that the idle line cycle shares. Main thread only.
#pragma once

#include <cstdint>

#include "engine/base/timers.h"

// One of the five win lines as the show sees it.
class Winline {
 public:
  Winline();
  virtual ~Winline();
  Winline(const Winline&) = delete;
  Winline& operator=(const Winline&) = delete;

  // With `pounds`: "\xA3%.02f" of amount / 100, else "%.02f" of amount.
  virtual void FormatAmount(char* buffer, float amount, uint8_t pounds);
  // The cell's top-left corner in window pixels.
  virtual void GetCellPosition(int32_t cell, float* x, float* y);
  // The line's prize box; nothing in this game shows it.
  virtual void DrawWinBox();

  void SetCells(const int32_t* cellList, int32_t count, int32_t reelSet);
  void SetShow(uint8_t on);
  void SetValue(float v) { value = v; }
  void Advance(float dt);

  GameTimer timers[3];
  int32_t index;
  uint8_t show = 0;
  float value = 0.0f;
  float fade2 = 0.0f;
  float fade1 = 0.0f;
  int32_t* cells = nullptr;
  int32_t cellCount = 0;
  int32_t set = 0;
};

class WinAnim : public Winline {
 public:
  void SetSymbolCount(int32_t s, int32_t n) {
    symbol = s;
    count = n;
  }
  int32_t symbol = 0;
  int32_t count = 0;
  uint8_t fresh = 1;
};

enum ShowLinesStep : int32_t {
  SHOWLINES_START = 0,
  SHOWLINES_FINAL = 1,
  SHOWLINES_LINE = 2,
  SHOWLINES_WAIT = 3,
  SHOWLINES_END = 7,
};

inline constexpr float kShowLineSeconds = 0.5f;
inline constexpr float kShowFinalSeconds = 0.925f;
inline constexpr int32_t kNoLine = -1;

// The show's state, shared with the idle line cycle.
struct WinShowState {
  int32_t step = SHOWLINES_START;  // ShowLinesState
  int32_t currentLine = kNoLine;
  int32_t lastShownLine = kNoLine;
  uint8_t badgeOn = 0;
  uint8_t skip = 0;
  uint8_t jurisdictionCap = 0;
  int32_t shownTotal = 0;
  int32_t lineSoundCounter = 0;
};
extern WinShowState WinShow;
extern WinAnim WinAnims[5];

// Game open and close: the sounds and the box font (the idle lines' clips
// are game/winshow/idle_lines.h's).
void OpenWinShow();
void CloseWinShow();
// The animation of the line on show, if any, hidden.
void HideShownLine();
// One step a frame; true when the show is over. `runningTotal` grows with
// each line's prize (capped) for a caller that keeps it across calls.
bool ShowWinningLines(float dt, int32_t* runningTotal);
// The same for a free spin, counting on from `freeSpinTotal`.
bool ShowFreeSpinLines(float dt, int32_t* freeSpinTotal);
// A touch in the line show: inside START's rectangle it skips the show.
void OnShowLinesClick(int32_t x, int32_t y);
void DrawLineBadge();
void HideLineBadge();
// Every window cell plainly lit; no cell marked as winning.
void ClearCellHighlights();

// The window cells' lamps (none until the reels are on screen).
void SetAllCellsLampOn();
void SetAllCellsLampDim(float alpha);
void ClearAllCellAttachments();

// The show's sounds: 0 opens every show, n is the n-th line shown.
int32_t GetLineSound(int32_t n);
int32_t GetClosingSound();
