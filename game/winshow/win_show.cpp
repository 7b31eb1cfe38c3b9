/*
 * Runs the win show as a small state machine and keeps the records, sounds and lamps it uses.
 * RunShow performs one step per call on the shared WinShow: start, then a line and its wait in
 * turn, then the closing part, then the end, which alone reports true. ShowLine adds a prize and
 * starts the line's timer; WaitLine decides whether another line, the closing or the end follows.
 * The main game and the free spins enter through thin wrappers that differ only in the totals they
 * pass. OpenWinShow must come first, as it loads the media and resets the state.
 */
#include "game/winshow/win_show.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "engine/audio/sound.h"
#include "engine/graphics/buttons.h"
#include "engine/graphics/screen_element.h"
#include "engine/graphics/sprites.h"
#include "engine/graphics/texture_font.h"
#include "game/common/button_ids.h"
#include "game/common/money_text.h"
#include "game/common/sprite_ids.h"
#include "game/dashboard/dashboard.h"
#include "game/reels/game_reels.h"
#include "game/reels/reel_strip.h"
#include "gamemath/category.h"
#include "gamemath/game_config.h"
#include "gamemath/random.h"
#include "gamemath/win_eval.h"
#include "hostlink/cabinet_interface.h"

WinShowState WinShow;
WinAnim WinAnims[5];

namespace {

// Set to zero before any constructor runs, so the global WinAnims array gets indices 0 to 4 in
// array order although it is defined above.
int32_t winlinesBuilt = 0;

constexpr float kShowDim = 0.4f;
constexpr float kEndSeconds = 0.25f;
constexpr int kClosingSounds = 3;

// The lines' sounds, the closing sounds and the win box's font.
struct WinShowMedia {
  SoundHandle lineSounds[6] = {};
  SoundHandle closingSounds[kClosingSounds] = {};
  std::unique_ptr<TextureFont> winBoxFont;
};
WinShowMedia media;
GameTimer lineTimer;
GameTimer finalTimer;
GameTimer endTimer;

// Also the end test for walks over the lines: kNoLine, or a NextWinningLine result outside the
// range, means no line is left.
bool IsLine(int32_t line) { return line >= 0 && line < kWinLineCount; }

int32_t MaxPrize() {
  CabinetInterface* cabinet = GetCabinetInterface();
  return cabinet ? cabinet->GetMaxPrize() : 10000;
}

// Repeated at the start of each show so that the records carry the reel set index then in force.
void SetCellsOfLines() {
  for (int i = 0; i < kWinLineCount; ++i) WinAnims[i].SetCells(WinLines[i], 3, GetReelSetIndex());
}

void StartShow(int32_t openingTotal) {
  // Clears a touch left from before, which would otherwise cut this show short at its first wait.
  WinShow.skip = 0;
  SetCellsOfLines();
  SetWinDisplayValue(openingTotal);
  WinShow.shownTotal = openingTotal;
  WinShow.lineSoundCounter = 0;
  PlaySoundClip(media.lineSounds[0]);
  ClearCellHighlights();
  WinShow.badgeOn = 0;
  WinShow.lastShownLine = kNoLine;
  SetAllCellsLampDim(kShowDim);
  WinShow.currentLine = NextWinningLine(-1, GetShownGrid());
  // With no winning line the show goes straight to its end, so it is over on the second call, with
  // the opening sound already started.
  WinShow.step = IsLine(WinShow.currentLine) ? SHOWLINES_LINE : SHOWLINES_END;
}

void ShowLine(int32_t* runningTotal) {
  const int32_t* grid = GetShownGrid();
  const int32_t line = WinShow.currentLine;
  WinShow.step = SHOWLINES_WAIT;
  // The n-th line shown plays the n-th line sound, whatever its number.
  if (WinShow.lineSoundCounter > 0) StopSoundClip(media.lineSounds[std::min(WinShow.lineSoundCounter, 5)]);
  // The counter is still the number of lines shown before this one. The first line plays slot 1
  // and leaves the opening sound in slot 0 running; the second stops slot 1 and plays slot 2. The
  // bound of 5 keeps the index inside the six slots.
  PlaySoundClip(media.lineSounds[std::min(WinShow.lineSoundCounter + 1, 5)]);
  ++WinShow.lineSoundCounter;
  const int32_t prize = GetLineWin(line, grid);
  const int32_t matched = NumFruitsInLineWin(line, grid);
  WinAnim& anim = WinAnims[line];
  anim.SetValue(static_cast<float>(prize));
  anim.SetShow(1);
  anim.SetSymbolCount(GetFruitLineWin(line, grid), matched);
  const int32_t cap = MaxPrize();
  if (runningTotal) *runningTotal = std::min(*runningTotal + prize, cap);
  WinShow.shownTotal += prize;
  // Reaching the limit replaces the wait set above, so the next call ends the show without the
  // closing part. With a limit of 300 and 250 already shown, a prize of 80 displays 300, not 330.
  if (WinShow.shownTotal >= cap) {
    WinShow.shownTotal = cap;
    WinShow.step = SHOWLINES_END;
  }
  SetWinDisplayValue(WinShow.shownTotal);
  for (int i = 0; i < matched && i < 3; ++i) GetReelCells()[WinLines[line][i]].SetLampOn();
  lineTimer.Start(kShowLineSeconds);
  WinShow.badgeOn = 1;
}

void WaitLine(float dt, const int32_t* runningTotal) {
  const int32_t* grid = GetShownGrid();
  if (lineTimer.Advance(dt) && !WinShow.skip) {
    if (IsLine(WinShow.currentLine)) WinAnims[WinShow.currentLine].Advance(dt);
    return;
  }
  // Must be saved before currentLine moves on, because DrawLineBadge falls back to it between two
  // lines.
  WinShow.lastShownLine = WinShow.currentLine;
  WinShow.currentLine = NextWinningLine(WinShow.currentLine, grid);
  if (WinShow.skip) {
    WinShow.step = SHOWLINES_END;
    endTimer.Start(kEndSeconds);
    return;
  }
  // The running total can reach the limit while shownTotal, which starts at 0 in the main game, is
  // far below it. With a limit of 5000, a running total of 4950 and a prize of 50, shownTotal is
  // only 50, yet under the jurisdiction's cap the closing follows at once.
  const int32_t cap = MaxPrize();
  const bool capped =
      WinShow.jurisdictionCap && (WinShow.shownTotal >= cap || (runningTotal && *runningTotal >= cap));
  if (!IsLine(WinShow.currentLine) || capped) {
    ClearCellHighlights();
    const int32_t pick = CosmeticRandom.RandomRange(0, kClosingSounds - 1);
    PlaySoundClip(media.closingSounds[std::clamp(pick, 0, kClosingSounds - 1)]);
    WinShow.step = SHOWLINES_FINAL;
    finalTimer.Start(kShowFinalSeconds);
    for (int32_t l = NextWinningLine(-1, grid); IsLine(l); l = NextWinningLine(l, grid))
      HighlightLineWin(l, grid);
    return;
  }
  // Dims the cells lit for the last line, so that ShowLine lights only the matched cells of the
  // next one.
  SetAllCellsLampDim(kShowDim);
  WinShow.badgeOn = 0;
  WinShow.step = SHOWLINES_LINE;
}

bool EndShow() {
  // Rearms the machine, so the call after the one that returned true begins a new show. The win
  // display and shownTotal keep their final values.
  WinShow.step = SHOWLINES_START;
  ClearCellHighlights();
  if (IsLine(WinShow.currentLine)) WinAnims[WinShow.currentLine].SetShow(0);
  WinShow.lastShownLine = kNoLine;
  WinShow.currentLine = kNoLine;
  return true;
}

// The main game's show and the free spins' differ in where the count starts
// and in which totals the running total and the jurisdiction look at.
bool RunShow(float dt, int32_t* runningTotal, int32_t openingTotal, int32_t* capTotal) {
  // A step set here takes effect on the next call. The opening total is used only in the start
  // step, so later changes to it do not alter a show under way.
  switch (WinShow.step) {
    case SHOWLINES_START:
      StartShow(openingTotal);
      return false;
    case SHOWLINES_LINE:
      ShowLine(runningTotal);
      return false;
    case SHOWLINES_WAIT:
      WaitLine(dt, capTotal);
      return false;
    case SHOWLINES_FINAL:
      if (!finalTimer.Advance(dt) || WinShow.skip) {
        WinShow.step = SHOWLINES_END;
        endTimer.Start(kEndSeconds);
      }
      return false;
    case SHOWLINES_END:
      return EndShow();
    default:
      return false;
  }
}

}  // namespace

Winline::Winline() : index(winlinesBuilt++) {}

Winline::~Winline() { delete[] cells; }

// The buffer must hold at least 32 bytes. An amount of 250 gives 2.50 after the pound sign, or
// plain 250.00 without `pounds`.
void Winline::FormatAmount(char* buffer, float amount, uint8_t pounds) {
  if (pounds)
    std::snprintf(buffer, 32, "\xA3%.02f", static_cast<double>(amount / 100.0f));
  else
    std::snprintf(buffer, 32, "%.02f", static_cast<double>(amount));
}

void Winline::GetCellPosition(int32_t cell, float* x, float* y) { ::GetCellPosition(cell, *x, *y); }

void Winline::DrawWinBox() {
  if (!cells || cellCount < 1 || !media.winBoxFont) return;
  float x = 0.0f;
  float y = 0.0f;
  GetCellPosition(cells[0], &x, &y);
  const float h = static_cast<float>(GetSpriteHeight(kWinBoxSprite)) / 2.0f;
  const float w = static_cast<float>(GetReelStrips()[1].GetSymbolWidth());
  const float p = static_cast<float>(GetReelStrips()[1].GetSymbolPitch());
  // Puts the middle of the box one symbol pitch below the top of the line's first cell: with a
  // pitch of 150 and a box 60 high, the box starts at y + 120 and its middle is at y + 150.
  const float boxY = p - h + y;
  DrawSpriteF(kWinBoxSprite, (w - static_cast<float>(GetSpriteWidth(kWinBoxSprite))) / 2.0f + x - 15.0f,
              boxY);
  const int32_t pence = static_cast<int32_t>(value);
  char text[32];
  FormatMoneyText(text, sizeof text, pence, GetCurrencySymbols().prefix);
  const float textX = w / 2.0f - static_cast<float>(media.winBoxFont->TextWidth(text)) / 2.0f + x - 15.0f;
  const float textY = h - static_cast<float>(media.winBoxFont->GetHeight()) / 2.0f + boxY + 3.0f;
  media.winBoxFont->Print(static_cast<int>(textX), static_cast<int>(textY), "%s", text);
}

// The record owns a copy of the list. The old array is freed before copying, so `cellList` must
// not point into it. A count of zero or less leaves `cells` null, which DrawWinBox checks.
void Winline::SetCells(const int32_t* cellList, int32_t count, int32_t reelSet) {
  delete[] cells;
  cells = nullptr;
  if (count > 0) {
    cells = new int32_t[count];
    std::copy(cellList, cellList + count, cells);
  }
  cellCount = count;
  set = reelSet;
}

void Winline::SetShow(uint8_t on) {
  show = on;
  fade1 = 1.0f;
  fade2 = 1.0f;
}

void Winline::Advance(float dt) {
  for (auto& timer : timers) timer.Advance(dt);
  // Each fade falls from 1 towards 0.5 as its timer progresses; a progress of 0.5 gives 0.75.
  fade1 = 1.0f - 0.5f * timers[1].Progress();
  fade2 = 1.0f - 0.5f * timers[2].Progress();
}

void OpenWinShow() {
  char name[64];
  for (int i = 0; i < 5; ++i) {
    std::snprintf(name, sizeof name, "Sounds\\lines\\WinLine%02d.wav", i + 1);
    media.lineSounds[1 + i] = LoadSoundClip(name);
  }
  media.lineSounds[0] = LoadSoundClip("Sounds\\Win.wav");
  for (auto& s : media.closingSounds) s = LoadSoundClip("Sounds\\win01.wav");
  media.winBoxFont = std::make_unique<TextureFont>("Graphics\\Fonts\\win_box_font.fnt", true);
  WinShow = WinShowState{};
  // Has to follow the reset above, which would clear the flag again.
  WinShow.jurisdictionCap = JurisdictionCap ? 1 : 0;
}

void CloseWinShow() {
  // Zeroed handles and an empty font pointer leave nothing stale behind: GetLineSound then returns
  // 0 and DrawWinBox returns early.
  for (auto& s : media.lineSounds) {
    ReleaseSoundClip(s);
    s = 0;
  }
  for (auto& s : media.closingSounds) {
    ReleaseSoundClip(s);
    s = 0;
  }
  media.winBoxFont.reset();
}

void HideShownLine() {
  if (IsLine(WinShow.currentLine)) WinAnims[WinShow.currentLine].SetShow(0);
}

bool ShowWinningLines(float dt, int32_t* runningTotal) { return RunShow(dt, runningTotal, 0, runningTotal); }

// Passes no running total, so the caller's total is only read and the limit is checked against
// shownTotal alone. A null pointer counts from 0.
bool ShowFreeSpinLines(float dt, int32_t* freeSpinTotal) {
  return RunShow(dt, nullptr, freeSpinTotal ? *freeSpinTotal : 0, nullptr);
}

void OnShowLinesClick(int32_t x, int32_t y) {
  // START is dark during the show, so its hit test would refuse every
  // touch: the skip asks only whether the touch lies on START.
  Button* start = GetButton(BTN_START);
  if (!start) return;
  ButtonRect r;
  start->GetRect(r);
  // The edges count as inside. The flag is acted on in the wait and closing steps, so a touch just
  // before a line comes up still lets that line appear and count.
  if (x >= r.x0 && x <= r.x1 && y >= r.y0 && y <= r.y1) WinShow.skip = 1;
}

void DrawLineBadge() {
  // Badge sprites are numbered consecutively by line. While the badge is off between two lines,
  // the last line's badge is drawn instead, which avoids a gap of one frame.
  if (WinShow.badgeOn && IsLine(WinShow.currentLine))
    DrawSpriteHome(kFirstWinLineSprite + WinShow.currentLine);
  else if (!WinShow.badgeOn && IsLine(WinShow.lastShownLine))
    DrawSpriteHome(kFirstWinLineSprite + WinShow.lastShownLine);
}

void HideLineBadge() { WinShow.badgeOn = 0; }

void ClearCellHighlights() {
  SetAllCellsLampOn();
  std::fill(std::begin(WinCellFlags), std::end(WinCellFlags), uint8_t{0});
}

void SetAllCellsLampOn() {
  for (int32_t c = 0; c < kGridCells; ++c) GetReelCells()[c].SetLampOn();
}

void SetAllCellsLampDim(float alpha) {
  for (int32_t c = 0; c < kGridCells; ++c) GetReelCells()[c].SetLampDim(alpha);
}

void ClearAllCellAttachments() {
  for (int32_t c = 0; c < kGridCells; ++c) GetReelCells()[c].ClearAttachments();
}

int32_t GetLineSound(int32_t n) { return n >= 0 && n < 6 ? media.lineSounds[n] : 0; }

int32_t GetClosingSound() { return media.closingSounds[0]; }
