/*
 * Replays the winning lines of the shown grid as a small state machine that CycleIdleLines
 * advances by one step per call. A pass runs from IDLE_INIT through IDLE_SHOWLINE and
 * IDLE_WAITVIDEOS for each line, then rests in IDLE_PAUSE or IDLE_GAP. Cells borrow raw pointers
 * to clip players that the pool here owns, so a player has to be detached from the cells before it
 * is deleted. ArmIdleCycle must run before anything is shown, since the cycle does nothing while
 * its flag is clear.
 */
#include "game/winshow/idle_lines.h"

#include <memory>

#include "engine/core/engine.h"
#include "engine/graphics/screen_element.h"
#include "engine/graphics/sprites.h"
#include "engine/video/video_player.h"
#include "game/common/autoplay.h"
#include "game/common/game_state.h"
#include "game/common/media_names.h"
#include "game/reels/game_reels.h"
#include "game/winshow/win_show.h"
#include "gamemath/category.h"
#include "gamemath/win_eval.h"

StateVar IdleLineState;

namespace {

constexpr float kFirstPassDim = 0.4f;
constexpr float kVideoDim = 0.2f;

// Indexed by symbol number, in the same order as the sprites that start at kFirstSymbolSprite.
constexpr const char* kSymbolVideos[] = {
    "Graphics\\Video\\Q_0000.bik",      "Graphics\\Video\\K_0000.bik",
    "Graphics\\Video\\A_0000.bik",      "Graphics\\Video\\alien_blue_0000.bik",
    "Graphics\\Video\\alien3_0000.bik", "Graphics\\Video\\alien5_0000.bik",
    "Graphics\\Video\\KZW_0000.bik",    kWildClipName,
};
constexpr int32_t kSymbolCount = static_cast<int32_t>(sizeof kSymbolVideos / sizeof kSymbolVideos[0]);

struct VideoSlot {
  std::unique_ptr<VideoPlayer> player;
  int32_t symbol = -1;
};

// Holds at most one player per symbol. The eight clips therefore always fit in the ten slots.
VideoSlot pool[kSymbolVideoSlots];
uint8_t cycleOn = 0;
GameTimer idleTimer;
// Bits stand for positions on the line, not for grid cells or pool slots: clips on all three cells
// give 7. Nonzero keeps WaitVideos on the current line.
uint16_t videoMask = 0;

bool IsLine(int32_t line) { return line >= 0 && line < kWinLineCount; }

void InitCycle(const int32_t* grid) {
  for (int i = 0; i < kWinLineCount; ++i) WinAnims[i].SetCells(WinLines[i], 3, GetReelSetIndex());
  idleTimer.Start(kIdleGapSeconds);
  videoMask = 0;
  WinShow.badgeOn = 0;
  WinShow.lastShownLine = kNoLine;
  WinShow.currentLine = NextWinningLine(-1, grid);
  if (IsLine(WinShow.currentLine)) {
    SetAllCellsLampDim(kFirstPassDim);
    IdleLineState.Set(IDLE_SHOWLINE);
  } else {
    // Without a winning line the state stays at IDLE_INIT and the cleared flag stops further steps
    // until ArmIdleCycle.
    cycleOn = 0;
  }
}

void ShowIdleLine(const int32_t* grid) {
  const int32_t line = WinShow.currentLine;
  videoMask = 0;
  IdleLineState.Set(IDLE_WAITVIDEOS);
  if (!IsLine(line)) return;
  const int32_t matched = NumFruitsInLineWin(line, grid);
  WinAnim& anim = WinAnims[line];
  anim.SetValue(static_cast<float>(GetLineWin(line, grid)));
  anim.SetShow(1);
  anim.SetSymbolCount(GetFruitLineWin(line, grid), matched);
  anim.fresh = 0;
  // Wild cells keep the lamp level they already had.
  for (int32_t c = 0; c < kGridCells; ++c)
    if (grid[c] != kWildSymbol) GetReelCells()[c].SetLampDim(kVideoDim);
  for (int i = 0; i < 3 && i < matched; ++i) {
    const int32_t c = WinLines[line][i];
    const int32_t slot = SymbolVideoPool(grid[c]);
    if (slot < 0) continue;
    VideoPlayer* player = pool[slot].player.get();
    // Matched cells with the same symbol share one player, so a clip already started for an
    // earlier cell must not be rewound.
    if (!player->IsPlaying()) {
      player->Rewind();
      player->Resume();
    }
    GetReelCells()[c].SetVideo(player);
    videoMask |= static_cast<uint16_t>(1u << i);
  }
  WinShow.badgeOn = 1;
  idleTimer.Start(kIdleGapSeconds);
}

void WaitVideos(float dt, const int32_t* grid) {
  if (videoMask != 0) {
    bool anyPlaying = false;
    for (auto& slot : pool) {
      if (!slot.player) continue;
      slot.player->Update(dt);
      anyPlaying = anyPlaying || slot.player->IsPlaying();
    }
    // The line is left only when no player in the pool is playing. Clearing the mask here lets the
    // next call move on to the following line.
    if (!anyPlaying) {
      for (auto& slot : pool)
        if (slot.player) slot.player->Rewind();
      videoMask = 0;
    }
    return;
  }
  if (IsLine(WinShow.currentLine)) WinAnims[WinShow.currentLine].SetShow(0);
  const int32_t previous = WinShow.currentLine;
  WinShow.currentLine = NextWinningLine(WinShow.currentLine, grid);
  if (!IsLine(WinShow.currentLine)) {
    WinShow.currentLine = NextWinningLine(-1, grid);
    if (WinShow.currentLine == previous) {
      IdleLineState.Set(IDLE_GAP);
      ClearCellHighlights();
      ClearAllCellAttachments();
    } else {
      IdleLineState.Set(IDLE_PAUSE);
      SetAllCellsLampOn();
      ClearAllCellAttachments();
    }
  } else {
    IdleLineState.Set(IDLE_SHOWLINE);
  }
  WinShow.badgeOn = 0;
}

}  // namespace

void CycleIdleLines(float dt) {
  if (!cycleOn || IsAutoplayOn()) return;
  const int32_t* grid = GetShownGrid();
  switch (IdleLineState.Get()) {
    case IDLE_INIT:
      InitCycle(grid);
      break;
    case IDLE_SHOWLINE:
      ShowIdleLine(grid);
      break;
    case IDLE_WAITVIDEOS:
      WaitVideos(dt, grid);
      break;
    case IDLE_GAP:
    case IDLE_PAUSE: {
      const bool gap = IdleLineState.current == IDLE_GAP;
      if (IdleLineState.Entered()) {
        idleTimer.Start(gap ? kIdleGapSeconds : kIdlePauseSeconds);
        SetAllCellsLampOn();
        ClearAllCellAttachments();
      }
      // The gap starts over through InitCycle, while the pause goes straight to showing, because
      // WaitVideos has already set currentLine to the first winning line.
      if (!idleTimer.Advance(dt)) IdleLineState.Set(gap ? IDLE_INIT : IDLE_SHOWLINE);
      break;
    }
    default:
      break;
  }
}

int32_t FindSymbolVideo(int32_t symbol) {
  for (int32_t i = 0; i < kSymbolVideoSlots; ++i)
    if (pool[i].player && pool[i].symbol == symbol) return i;
  return -1;
}

int32_t SymbolVideoPool(int32_t symbol) {
  if (symbol < 0 || symbol >= kSymbolCount) return -1;
  if (const int32_t found = FindSymbolVideo(symbol); found >= 0) return found;
  for (int32_t i = 0; i < kSymbolVideoSlots; ++i) {
    if (pool[i].player) continue;
    auto player = std::make_unique<FFMPegPlayer>();
    player->SetSize(GetSpriteWidth(kFirstSymbolSprite + symbol),
                    GetSpriteHeight(kFirstSymbolSprite + symbol));
    player->Open(kSymbolVideos[symbol]);
    pool[i].player = std::move(player);
    pool[i].symbol = symbol;
    return i;
  }
  return -1;
}

VideoPlayer* GetSymbolVideo(int32_t slot) {
  return slot >= 0 && slot < kSymbolVideoSlots ? pool[slot].player.get() : nullptr;
}

void ClearWinShow() {
  // Tested before ArmIdleCycle below, which sets the flag unconditionally.
  if (IsIdleCycleOn()) {
    SetAllCellsLampOn();
    ClearAllCellAttachments();
  }
  HideShownLine();
  ArmIdleCycle();
  ClearCellHighlights();
  FreeSymbolVideos();
}

void FreeSymbolVideos() {
  for (auto& slot : pool) {
    if (!slot.player) continue;
    // A cell must not keep drawing a player that is gone.
    for (int32_t c = 0; c < kGridCells; ++c)
      if (GetReelCells()[c].GetAttachment() == slot.player.get()) GetReelCells()[c].ClearAttachments();
    slot.player->Pause();
    slot.player->Close();
    slot.player.reset();
    slot.symbol = -1;
  }
}

// Unlike FreeSymbolVideos, this leaves the cells' attachments alone, so no cell may still draw a
// pooled player afterwards.
void EmptySymbolVideoPool() {
  for (auto& slot : pool) {
    slot.player.reset();
    slot.symbol = -1;
  }
}

// Points at the live mask, so a write through it changes what WaitVideos waits for.
uint16_t* GetIdleVideoMask() { return &videoMask; }

void DrawIdleLineBadge() {
  if (cycleOn && !IsAutoplayOn() && GameState.current == MG_WAITSTART) DrawLineBadge();
}

bool IsIdleCycleOn() { return cycleOn != 0; }

void ArmIdleCycle() {
  IdleLineState.Set(IDLE_INIT);
  cycleOn = 1;
}
