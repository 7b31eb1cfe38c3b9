#include "game/features/pick_a_reel.h"

#include <algorithm>
#include <cstdint>
#include <memory>

#include "engine/audio/sound.h"
#include "engine/files/meter_store.h"
#include "engine/files/trace.h"
#include "engine/graphics/screen_element.h"
#include "engine/graphics/sprite_anim.h"
#include "engine/graphics/sprites.h"
#include "engine/render/screen.h"
#include "engine/video/video_player.h"
#include "game/common/game_state.h"
#include "game/common/media_names.h"
#include "game/common/meter_ids.h"
#include "game/common/sprite_ids.h"
#include "game/common/stake_index.h"
#include "game/reels/game_reels.h"
#include "game/reels/reel_strip.h"
#include "game/winshow/win_show.h"
#include "gamemath/category.h"
#include "gamemath/compensation.h"
#include "gamemath/outcome.h"
#include "gamemath/random.h"
#include "gamemath/win_eval.h"

const int32_t FreeSpinCounts[10] = {0, 0, 0, 0, 2, 2, 2, 3, 3, 4};

namespace {

constexpr float kAnimFrameSeconds = 0.04f;
// The overlays and the selector frame a reel from just above and left of
// its top cell.
constexpr int32_t kOverlayInset = 7;
// Clicks pick a reel only between the top of the first row and the first
// cell below the window.
constexpr int32_t kPickTop = 100;
constexpr int32_t kPickBottom = 654;
constexpr uint16_t kAnimShown = ANIM_VISIBLE | ANIM_RUNNING | ANIM_LOOP;

constexpr const char* kPickSoundName = "Sounds\\PickAReel.wav";
constexpr const char* kSelectSoundName = "Sounds\\PickAReelSelect.wav";
constexpr const char* kBonusSpinSoundName = "Sounds\\BonusSpin.wav";

// The feature's sub-state: what the header shows, the sequence, the win of
// the grid just evaluated (kept until the show has ended, so the sum added
// then is this grid's whatever else is evaluated meanwhile), the selector and
// the held reels' overlays with their timers.
struct PickAReelScreen {
  PickAReelFeature feature;
  StateVar state;
  bool freeSpinStart = false;
  int32_t spinWin = 0;
  GameTimer selectorStepTimer;
  GameTimer pickTimeoutTimer;
  GameTimer bannerTimer;
  SpriteAnim selector{kSelectorSprite, kPickAnimFrames, kAnimFrameSeconds, 0, 0};
  SpriteAnim holdOverlays[kReels] = {
      SpriteAnim(kHoldOverlaySprite, kPickAnimFrames, kAnimFrameSeconds, 0, 0),
      SpriteAnim(kHoldOverlaySprite, kPickAnimFrames, kAnimFrameSeconds, 0, 0),
      SpriteAnim(kHoldOverlaySprite, kPickAnimFrames, kAnimFrameSeconds, 0, 0)};
};
PickAReelScreen pick;

// The feature's sounds and the picked reel's wild clip.
struct PickAReelMedia {
  SoundHandle pick = 0;
  SoundHandle select = 0;
  SoundHandle bonusSpin = 0;
  std::unique_ptr<VideoPlayer> wildVideo;
};
PickAReelMedia media;

bool ValidReel(int32_t reel) { return reel >= 0 && reel < kReels; }
bool IsHeld(int32_t reel) { return (pick.feature.heldMask & (1u << reel)) != 0; }

void TopCell(int32_t reel, float& x, float& y) { GetCellPosition(reel, x, y); }

// The next reel that is not held; at most two reels are ever held, so the
// search ends.
int32_t NextFreeReel(int32_t reel) {
  for (int32_t step = 0; step < kReels; ++step) {
    reel = (reel + 1) % kReels;
    if (!IsHeld(reel)) return reel;
  }
  return reel;
}

void ChooseFreeSpins() {
  pick.feature.reelsToPick = GameRandom.Random(1000) < 200 ? 2 : 1;
  int32_t level = GetStakeCompLevel();
  if (level < 0 || level > 9) level = level < 0 ? 0 : 9;
  const int32_t n = FreeSpinCounts[level];
  pick.feature.freeSpins = n > 1 ? GameRandom.Random(n) : 0;
  // Changes nothing, but keeps the order of the draws that follow.
  GameRandom.Random(1000);
  pick.feature.spinLimit = kFreeSpinLimit;
}

void PlaceReelSelector(int32_t reel) {
  if (!ValidReel(reel)) return;
  float x = 0.0f, y = 0.0f;
  TopCell(reel, x, y);
  pick.selector.SetPosition(x - kOverlayInset, y - kOverlayInset);
  pick.selector.SetFrame(0);
  pick.selector.SetFlags(kAnimShown);
}

void PlaceHoldOverlay(int32_t reel) {
  if (!ValidReel(reel)) return;
  float x = 0.0f, y = 0.0f;
  TopCell(reel, x, y);
  SpriteAnim& overlay = pick.holdOverlays[reel];
  overlay.SetPosition(x - kOverlayInset, y - kOverlayInset);
  overlay.SetFrame(0);
  overlay.SetFlags(kAnimShown);
}

void PlaceHoldOverlays() {
  for (int32_t r = 0; r < kReels; ++r)
    if (IsHeld(r)) PlaceHoldOverlay(r);
}

void AdvanceHoldOverlays(float dt) {
  for (int32_t r = 0; r < kReels; ++r)
    if (IsHeld(r)) pick.holdOverlays[r].Advance(dt);
}

void DrawHeldReelOverlays() {
  for (int32_t r = 0; r < kReels; ++r)
    if (IsHeld(r)) pick.holdOverlays[r].Draw();
}

// The start's settings shared by the screen and the twin (the twin places
// no selector and plays no sound).
void StartFeature() {
  pick.feature.selectorReel = 0;
  pick.pickTimeoutTimer.Start(kPickTimeoutSeconds);
  pick.selectorStepTimer.Start(kSelectorStepSeconds);
  pick.feature.selectorVisible = 1;
  pick.feature.pickedReel = -1;
  pick.feature.heldMask = 0;
  pick.feature.wonFlag = 0;
  pick.feature.bannerShown = 0;
  ChooseFreeSpins();
}

void TakePick() {
  pick.feature.selectorReel = pick.feature.pickedReel;
  pick.feature.heldMask = static_cast<uint16_t>(pick.feature.heldMask | (1u << pick.feature.pickedReel));
}

// True when a further free spin follows: each decision uses one of the
// limit, and once a spin has won, one of the further spins.
bool DecideNextSpin() {
  if (--pick.feature.spinLimit < 0) return false;
  if (pick.feature.wonFlag) return --pick.feature.freeSpins >= 0;
  return true;
}

// The wild grid before the first free spin: what it wins counts as a
// winning game.
void EvaluateWildGrid() {
  WinCheck(GetShownGrid(), true);
  pick.feature.selectorVisible = 0;
  pick.spinWin = CurrentWin();
  if (pick.spinWin != 0) {
    GameMeters.Increment(kMeterWinningGames);
    pick.state.Set(PAR_SHOWWIN);
  } else {
    pick.state.Set(PAR_NEXTSPIN);
  }
}

// A free spin pays what the reels show: the held reels wild, a wild that
// lands on a spinning reel standing for itself alone, as in the main game
// and as the line show highlights it.
void EvaluateSpin() {
  KeepHeldReelsWild();
  WinCheck(GetShownGrid(), true);
  pick.spinWin = CurrentWin();
  if (pick.spinWin != 0) pick.feature.wonFlag = 1;
  pick.state.Set(PAR_SHOWWIN);
}

// Adds the spin's win; reaching the maximum prize ends the feature there.
// A spin without a win goes straight on.
void AddSpinWin() {
  if (pick.spinWin == 0) {
    pick.state.Set(PAR_NEXTSPIN);
    return;
  }
  int32_t& win = *GetGameWin();
  win += pick.spinWin;
  const int32_t maxPrize = MaxPrize();
  if (win >= maxPrize) {
    win = maxPrize;
    pick.state.Set(PAR_END);
  } else {
    pick.state.Set(PAR_NEXTSPIN);
  }
}

bool EndFeature() {
  ReelStrip* strips = GetReelStrips();
  for (int32_t r = 0; r < kReels; ++r) strips[r].SetHeld(0);
  pick.state.Set(PAR_START);
  pick.feature.freeSpinActive = 0;
  pick.feature.heldMask = 0;
  pick.feature.bannerShown = 0;
  TraceLog("FREE SPIN WIN = %d\n", *GetGameWin());
  return true;
}

void StartWildClip(int32_t reel) {
  media.wildVideo = std::make_unique<FFMPegPlayer>();
  media.wildVideo->SetSize(GetSpriteWidth(kWildSprite), GetSpriteHeight(kWildSprite));
  media.wildVideo->Open(kWildClipName);
  SpriteElement* cells = GetReelCells();
  for (int32_t row = 0; row < 3; ++row) cells[reel + row * kReels].SetVideo(media.wildVideo.get());
  media.wildVideo->Resume();
}

void EndWildClip(int32_t reel) {
  media.wildVideo->Pause();
  media.wildVideo->Close();
  SpriteElement* cells = GetReelCells();
  for (int32_t row = 0; row < 3; ++row) cells[reel + row * kReels].ClearAttachments();
  media.wildVideo.reset();
}

void RunSelect(float t) {
  if (pick.pickTimeoutTimer.Advance(t)) {
    pick.selector.Advance(t);
    if (!pick.selectorStepTimer.Advance(t)) {
      pick.selectorStepTimer.Rewind();
      pick.feature.selectorReel = NextFreeReel(pick.feature.selectorReel);
      PlaceReelSelector(pick.feature.selectorReel);
      PlaySoundClip(media.select);
    }
  } else if (pick.feature.pickedReel < 0) {
    // The time-out never overrides a click already taken in this frame.
    pick.feature.pickedReel = pick.feature.selectorReel;
  }
  if (pick.feature.pickedReel < 0) return;
  TakePick();
  PlaceReelSelector(pick.feature.pickedReel);
  StopSoundClip(media.pick);
  pick.state.Set(PAR_MAKEWILD);
}

void RunMakeWild(float t) {
  const int32_t reel = pick.feature.pickedReel;
  if (pick.state.Entered()) {
    MakeReelWild(GetShownGrid(), reel);
    StartWildClip(reel);
  }
  if (media.wildVideo) {
    if (media.wildVideo->IsPlaying())
      media.wildVideo->Update(t);
    else
      EndWildClip(reel);
    return;
  }
  if (--pick.feature.reelsToPick > 0) {
    pick.feature.pickedReel = -1;
    pick.feature.selectorReel = NextFreeReel(pick.feature.selectorReel);
    PlaceReelSelector(pick.feature.selectorReel);
    PlaySoundClip(media.pick);
    pick.state.Set(PAR_SELECT);
  } else {
    pick.state.Set(PAR_EVALUATE);
  }
}

void RunShowWin(float t) {
  if (pick.spinWin != 0 && !ShowFreeSpinLines(t, GetGameWin())) return;
  AddSpinWin();
  KeepShownWin(*GetGameWin());
}

// The game win with a decided `spinWin` added, as AddSpinWin will add it,
// kept with the open play before anything shows it.
void KeepWithSpinWin(int32_t spinWin) {
  if (spinWin == 0) return;
  const int64_t total = int64_t{*GetGameWin()} + spinWin;
  KeepShownWin(static_cast<int32_t>(std::min<int64_t>(total, MaxPrize())));
}

// What the free spin just decided pays once its reels stop: its result grid
// with the held reels wild, judged as EvaluateSpin will judge the grid shown.
int32_t DecidedSpinWin() {
  int32_t grid[kGridCells];
  std::copy_n(GetResultGrid(), kGridCells, grid);
  for (int32_t cell = 0; cell < kGridCells; ++cell)
    if (IsHeld(cell % kReels)) grid[cell] = kWildSymbol;
  WinCheck(grid, false);
  return CurrentWin();
}

void RunNextSpin(float t) {
  if (pick.state.Entered()) {
    if (!DecideNextSpin()) {
      pick.state.Set(PAR_END);
      return;
    }
    pick.bannerTimer.Start(kFreeSpinBannerSeconds);
    PlaySoundClip(media.bonusSpin);
    pick.feature.bannerShown = 1;
  }
  if (pick.bannerTimer.Advance(t)) return;
  pick.feature.bannerShown = 0;
  pick.state.Set(PAR_SPINSTART);
}

void StartFreeSpin() {
  pick.feature.freeSpinActive = 1;
  FreeSpinOutcome(GetResultGrid(), pick.feature.heldMask);
  pick.state.Set(PAR_SPINNING);
}

}  // namespace

const PickAReelFeature& GetPickAReelFeature() { return pick.feature; }

namespace {

// The free spins as the reels see them.
class PickAReelSpins : public FreeSpinReels {
 public:
  bool Active() override { return IsFreeSpinActive(); }
  bool StartPending() override { return GetFreeSpinStart(); }
  void ClearStart() override { GetFreeSpinStart() = false; }
  void KeepHeldWild() override { KeepHeldReelsWild(); }
  void SpinDone() override { pick.state.Set(PAR_SPINDONE); }
  void DrawOverlays() override { DrawPickAReelOverlays(); }
};
PickAReelSpins freeSpins;

}  // namespace

void OpenPickAReel() {
  pick.state = StateVar{};
  pick.state.Set(PAR_START);
  pick.feature = PickAReelFeature{};
  pick.freeSpinStart = false;
  media.pick = LoadSoundClip(kPickSoundName);
  media.select = LoadSoundClip(kSelectSoundName);
  media.bonusSpin = LoadSoundClip(kBonusSpinSoundName);
  SetFreeSpinReels(&freeSpins);
}

void ClosePickAReel() {
  if (media.wildVideo && ValidReel(pick.feature.pickedReel)) EndWildClip(pick.feature.pickedReel);
  media.wildVideo.reset();
  for (SoundHandle* s : {&media.pick, &media.select, &media.bonusSpin}) {
    ReleaseSoundClip(*s);
    *s = 0;
  }
  SetFreeSpinReels(nullptr);
}

bool RunPickAReel(float t) {
  switch (pick.state.Get()) {
    case PAR_START:
      StartFeature();
      PlaceReelSelector(0);
      PlaySoundClip(media.pick);
      pick.state.Set(PAR_SELECT);
      break;
    case PAR_SELECT:
      RunSelect(t);
      break;
    case PAR_MAKEWILD:
      RunMakeWild(t);
      break;
    case PAR_EVALUATE:
      EvaluateWildGrid();
      // The wild grid's win is the player's before its lines are shown.
      KeepWithSpinWin(pick.spinWin);
      break;
    case PAR_SHOWWIN:
      RunShowWin(t);
      break;
    case PAR_NEXTSPIN:
      RunNextSpin(t);
      break;
    case PAR_SPINSTART:
      StartFreeSpin();
      // Each free spin's win is kept as it is decided, before its reels
      // stop on it, as the main game keeps its grid's.
      KeepWithSpinWin(DecidedSpinWin());
      PlaceHoldOverlays();
      pick.freeSpinStart = true;
      break;
    case PAR_SPINNING:
      AdvanceHoldOverlays(t);
      UpdateReelSpin(t);
      break;
    case PAR_SPINDONE:
      EvaluateSpin();
      break;
    case PAR_END:
      return EndFeature();
    default:
      // Nothing else is ever set; a stray value starts afresh rather than
      // leaving the game in this state for good.
      pick.state.Set(PAR_START);
      break;
  }
  return false;
}

bool SimulatePickAReel() {
  switch (pick.state.Get()) {
    case PAR_START:
      StartFeature();
      pick.state.Set(PAR_SELECT);
      break;
    case PAR_SELECT: {
      int32_t reel = GameRandom.Random(kReels);
      while (IsHeld(reel)) reel = (reel + 1) % kReels;
      pick.feature.pickedReel = reel;
      TakePick();
      pick.state.Set(PAR_MAKEWILD);
      break;
    }
    case PAR_MAKEWILD:
      MakeReelWild(GetShownGrid(), pick.feature.pickedReel);
      if (--pick.feature.reelsToPick > 0) {
        pick.feature.pickedReel = -1;
        pick.feature.selectorReel = NextFreeReel(pick.feature.selectorReel);
        pick.state.Set(PAR_SELECT);
      } else {
        pick.state.Set(PAR_EVALUATE);
      }
      break;
    case PAR_EVALUATE:
      EvaluateWildGrid();
      break;
    case PAR_SHOWWIN:
      AddSpinWin();
      break;
    case PAR_NEXTSPIN:
      pick.state.Set(DecideNextSpin() ? PAR_SPINSTART : PAR_END);
      break;
    case PAR_SPINSTART:
      StartFreeSpin();
      pick.freeSpinStart = true;
      break;
    case PAR_SPINNING:
      ShowGrid(GetResultGrid(), GetReelSetIndex());
      KeepHeldReelsWild();
      pick.state.Set(PAR_SPINDONE);
      break;
    case PAR_SPINDONE:
      EvaluateSpin();
      break;
    case PAR_END:
      return EndFeature();
    default:
      pick.state.Set(PAR_START);
      break;
  }
  return false;
}

void DrawPickAReel() {
  switch (pick.state.current) {
    case PAR_SELECT:
      DrawSpriteHome(kPickPromptSprite);
      break;
    case PAR_SHOWWIN:
      DrawLineBadge();
      break;
    case PAR_NEXTSPIN:
      if (pick.feature.bannerShown)
        DrawSprite(kPickBannerSprite, (kWindowWidth - GetSpriteWidth(kPickBannerSprite)) / 2,
                   (kWindowHeight - GetSpriteHeight(kPickBannerSprite)) / 2);
      break;
    case PAR_SPINNING: {
      const int32_t labelWidth = GetSpriteWidth(kHeldLabelSprite);
      const int32_t labelHeight = GetSpriteHeight(kHeldLabelSprite);
      const int32_t overlayHeight = GetSpriteHeight(kHoldOverlaySprite);
      for (int32_t r = 0; r < kReels; ++r) {
        if (!IsHeld(r)) continue;
        int32_t x = 0, y = 0;
        pick.holdOverlays[r].GetPosition(x, y);
        DrawSprite(kHeldLabelSprite, x + (kReelColumnWidth - labelWidth) / 2,
                   y + overlayHeight - labelHeight);
      }
      break;
    }
    default:
      break;
  }
}

void DrawPickAReelOverlays() {
  if (pick.feature.selectorVisible) pick.selector.Draw();
  if (pick.state.current == PAR_SPINSTART || pick.state.current == PAR_SPINNING) DrawHeldReelOverlays();
}

void OnPickAReelClick(int32_t x, int32_t y) {
  if (pick.state.current != PAR_SELECT || pick.feature.pickedReel != -1) return;
  if (y < kPickTop || y >= kPickBottom) return;
  for (int32_t r = 0; r < kReels; ++r) {
    float left = 0.0f, top = 0.0f;
    TopCell(r, left, top);
    const int32_t x0 = static_cast<int32_t>(left);
    if (!IsHeld(r) && x >= x0 && x < x0 + kReelColumnWidth) {
      pick.feature.pickedReel = r;
      return;
    }
  }
}

bool IsFreeSpinActive() { return pick.feature.freeSpinActive != 0; }
bool& GetFreeSpinStart() { return pick.freeSpinStart; }
const StateVar& GetPickAReelState() { return pick.state; }

void KeepHeldReelsWild() {
  for (int32_t r = 0; r < kReels; ++r)
    if (IsHeld(r)) MakeReelWild(GetShownGrid(), r);
}

void MakeReelWild(int32_t* grid, int32_t reel) {
  if (!grid || !ValidReel(reel)) return;
  int32_t* shown = GetShownGrid();
  const int32_t index = GetReelSetIndex();
  for (int32_t row = 0; row < 3; ++row) {
    const int32_t cell = reel + row * kReels;
    SetCellSymbol(cell, kWildSymbol, grid, index);
    shown[cell] = kWildSymbol;
  }
}
