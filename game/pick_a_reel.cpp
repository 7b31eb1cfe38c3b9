/*
 * Runs a bonus in which one or two reels are picked and turned wild, the resulting grid is paid,
 * and free spins follow with those reels held. A state variable drives it, one state per call:
 * RunPickAReel works with timers, sounds and a video, while SimulatePickAReel takes the same path
 * without waiting or showing. Both use the same feature record, state and spin win, and share the
 * helpers that decide on spins and add wins. OpenPickAReel resets all this first; a call that
 * returns true has ended the feature and left it ready to start again.
 */
#include "game/pick_a_reel.h"

#include <memory>

#include "engine/audio/sound.h"
#include "engine/files/meter_store.h"
#include "engine/files/trace.h"
#include "engine/graphics/screen_element.h"
#include "engine/graphics/sprite_anim.h"
#include "engine/graphics/sprites.h"
#include "engine/video/video_player.h"
#include "game/game_reels.h"
#include "game/main_game.h"
#include "game/reel_strip.h"
#include "game/stake_index.h"
#include "game/win_show.h"
#include "gamemath/category.h"
#include "gamemath/compensation.h"
#include "gamemath/outcome.h"
#include "gamemath/random.h"
#include "gamemath/win_eval.h"

// Indexed by stake compensation level, this bounds the draw for further spins after a winning
// spin; it is not the number of spins itself. Levels 0 to 3 hold 0, so they get no further spins.
const int32_t FreeSpinCounts[10] = {0, 0, 0, 0, 2, 2, 2, 3, 3, 4};

namespace {

constexpr int32_t kReels = 3;
constexpr uint16_t kMeterWinningGames = 3;
constexpr int32_t kWildSprite = 19;
constexpr int32_t kHoldOverlaySprite = 74;
constexpr int32_t kSelectorSprite = 99;
constexpr int32_t kAnimFrames = 25;
constexpr float kAnimFrameSeconds = 0.04f;
constexpr int32_t kHeldLabelSprite = 187;
constexpr int32_t kPickPromptSprite = 192;
constexpr int32_t kBannerSprite = 194;
// The overlays and the selector frame a reel from just above and left of
// its top cell.
constexpr int32_t kOverlayInset = 7;
// Clicks pick a reel only between the top of the first row and the first
// cell below the window.
constexpr int32_t kPickTop = 100;
constexpr int32_t kPickBottom = 654;
constexpr uint16_t kAnimShown = ANIM_VISIBLE | ANIM_RUNNING | ANIM_LOOP;

constexpr const char* kWildClip = "Graphics\\Video\\wild_0000.bik";
constexpr const char* kPickSoundName = "Sounds\\PickAReel.wav";
constexpr const char* kSelectSoundName = "Sounds\\PickAReelSelect.wav";
constexpr const char* kBonusSpinSoundName = "Sounds\\BonusSpin.wav";

PickAReelFeature feature;
StateVar state;
// Raised when a free spin starts. OpenPickAReel clears it, and otherwise it stays raised until
// someone clears it through GetFreeSpinStart.
bool freeSpinStart = false;
// The win of the grid just evaluated, kept until the show has ended, so the
// sum added then is this grid's whatever else is evaluated meanwhile.
int32_t spinWin = 0;
// Being non-null means the wild clip is still attached to a reel, which RunMakeWild uses to tell
// waiting from done. The cells hold a plain pointer to this player, so they must be detached
// before it is destroyed.
std::unique_ptr<VideoPlayer> wildVideo;

GameTimer selectorStepTimer;
GameTimer pickTimeoutTimer;
GameTimer bannerTimer;
SpriteAnim selector(kSelectorSprite, kAnimFrames, kAnimFrameSeconds, 0, 0);
SpriteAnim holdOverlays[kReels] = {SpriteAnim(kHoldOverlaySprite, kAnimFrames, kAnimFrameSeconds, 0, 0),
                                   SpriteAnim(kHoldOverlaySprite, kAnimFrames, kAnimFrameSeconds, 0, 0),
                                   SpriteAnim(kHoldOverlaySprite, kAnimFrames, kAnimFrameSeconds, 0, 0)};

SoundHandle pickSound = 0;
SoundHandle selectSound = 0;
SoundHandle bonusSpinSound = 0;

bool ValidReel(int32_t reel) { return reel >= 0 && reel < kReels; }
bool IsHeld(int32_t reel) { return (feature.heldMask & (1u << reel)) != 0; }

// Cells are numbered row by row as reel + row * 3, so the number of a reel is also the number of
// its top cell.
void TopCell(int32_t reel, float& x, float& y) { GetCellPosition(reel, x, y); }

// The next reel that is not held; at most two reels are ever held, so the
// search ends.
int32_t NextFreeReel(int32_t reel) {
  for (int32_t step = 0; step < kReels; ++step) {
    reel = (reel + 1) % kReels;
    if (!IsHeld(reel)) return reel;
  }
  // Reached if all three reels are held; the three steps have then come back to the starting reel.
  return reel;
}

// Draws how many reels are picked and how many spins may follow the first winning free spin. The
// draws come from the game's random sequence, so their order and number must stay as they are.
void ChooseFreeSpins() {
  feature.reelsToPick = GameRandom.Random(1000) < 200 ? 2 : 1;
  int32_t level = GetStakeCompLevel();
  // Keeps the index inside the ten-entry table: -1 becomes 0 and 12 becomes 9.
  if (level < 0 || level > 9) level = level < 0 ? 0 : 9;
  const int32_t n = FreeSpinCounts[level];
  // A bound of 0 makes no draw at all. At level 9 the bound is 4; at level 2 the result is 0, and
  // the feature then ends after its first winning free spin.
  feature.freeSpins = n > 1 ? GameRandom.Random(n) : 0;
  // Changes nothing, but keeps the order of the draws that follow.
  GameRandom.Random(1000);
  feature.spinLimit = kFreeSpinLimit;
}

void PlaceReelSelector(int32_t reel) {
  if (!ValidReel(reel)) return;
  float x = 0.0f, y = 0.0f;
  TopCell(reel, x, y);
  selector.SetPosition(x - kOverlayInset, y - kOverlayInset);
  selector.SetFrame(0);
  selector.SetFlags(kAnimShown);
}

void PlaceHoldOverlay(int32_t reel) {
  if (!ValidReel(reel)) return;
  float x = 0.0f, y = 0.0f;
  TopCell(reel, x, y);
  SpriteAnim& overlay = holdOverlays[reel];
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
    if (IsHeld(r)) holdOverlays[r].Advance(dt);
}

void DrawHeldReelOverlays() {
  for (int32_t r = 0; r < kReels; ++r)
    if (IsHeld(r)) holdOverlays[r].Draw();
}

// The start's settings shared by the screen and the twin (the twin places
// no selector and plays no sound).
void StartFeature() {
  feature.selectorReel = 0;
  // Started here and not again for a second pick, so both picks of a feature share one time-out.
  pickTimeoutTimer.Start(kPickTimeoutSeconds);
  selectorStepTimer.Start(kSelectorStepSeconds);
  feature.selectorVisible = 1;
  feature.pickedReel = -1;
  feature.heldMask = 0;
  feature.wonFlag = 0;
  feature.bannerShown = 0;
  ChooseFreeSpins();
}

// Adds the picked reel to those already held: with reel 0 held (mask 1), picking reel 1 gives mask
// 3. The pick must be a valid reel by now, as it is used as a shift count.
void TakePick() {
  feature.selectorReel = feature.pickedReel;
  feature.heldMask = static_cast<uint16_t>(feature.heldMask | (1u << feature.pickedReel));
}

// True when a further free spin follows: each decision uses one of the
// limit, and once a spin has won, one of the further spins.
bool DecideNextSpin() {
  // Both counters drop as they are tested, so this must be called once per decision. With 2
  // further spins left, the decisions after a winning spin give yes, yes, no; before any win just
  // the limit counts.
  if (--feature.spinLimit < 0) return false;
  if (feature.wonFlag) return --feature.freeSpins >= 0;
  return true;
}

// The wild grid before the first free spin: what it wins counts as a
// winning game.
void EvaluateWildGrid() {
  // WinCheck has to run before CurrentWin is read. A win here does not set wonFlag, so it does not
  // start the countdown of further spins.
  WinCheck(GetShownGrid(), true);
  feature.selectorVisible = 0;
  spinWin = CurrentWin();
  if (spinWin != 0) {
    GameMeters.Increment(kMeterWinningGames);
    state.Set(PAR_SHOWWIN);
  } else {
    state.Set(PAR_NEXTSPIN);
  }
}

// A free spin pays what the reels show: the held reels wild, a wild that
// lands on a spinning reel standing for itself alone, as in the main game
// and as the line show highlights it.
void EvaluateSpin() {
  // The wilds go back on the held reels before the check, since the grid is paid as it is shown.
  KeepHeldReelsWild();
  WinCheck(GetShownGrid(), true);
  spinWin = CurrentWin();
  if (spinWin != 0) feature.wonFlag = 1;
  // Set even without a win, as AddSpinWin passes a zero win straight on to the next decision.
  state.Set(PAR_SHOWWIN);
}

// Adds the spin's win; reaching the maximum prize ends the feature there.
// A spin without a win goes straight on.
void AddSpinWin() {
  if (spinWin == 0) {
    state.Set(PAR_NEXTSPIN);
    return;
  }
  int32_t& win = *GetGameWin();
  win += spinWin;
  const int32_t maxPrize = MaxPrize();
  if (win >= maxPrize) {
    // With 400 won, a spin of 200 and a maximum of 500, the total becomes 500 and no further spin
    // is decided.
    win = maxPrize;
    state.Set(PAR_END);
  } else {
    state.Set(PAR_NEXTSPIN);
  }
}

// Releases the strips and goes back to PAR_START, so the next run begins afresh. The total stays
// in the game win for the caller.
bool EndFeature() {
  ReelStrip* strips = GetReelStrips();
  for (int32_t r = 0; r < kReels; ++r) strips[r].SetHeld(0);
  state.Set(PAR_START);
  feature.freeSpinActive = 0;
  feature.heldMask = 0;
  feature.bannerShown = 0;
  TraceLog("FREE SPIN WIN = %d\n", *GetGameWin());
  return true;
}

void StartWildClip(int32_t reel) {
  wildVideo = std::make_unique<FFMPegPlayer>();
  wildVideo->SetSize(GetSpriteWidth(kWildSprite), GetSpriteHeight(kWildSprite));
  wildVideo->Open(kWildClip);
  SpriteElement* cells = GetReelCells();
  // One player serves all three cells of the reel; for reel 1 these are cells 1, 4 and 7.
  for (int32_t row = 0; row < 3; ++row) cells[reel + row * kReels].SetVideo(wildVideo.get());
  wildVideo->Resume();
}

void EndWildClip(int32_t reel) {
  wildVideo->Pause();
  wildVideo->Close();
  SpriteElement* cells = GetReelCells();
  // The cells let go of the player before the reset below destroys it.
  for (int32_t row = 0; row < 3; ++row) cells[reel + row * kReels].ClearAttachments();
  wildVideo.reset();
}

// Waits for a click or the time-out, moving the selector over the free reels meanwhile.
// OnPickAReelClick stores a click in pickedReel, and this method then acts on it.
void RunSelect(float t) {
  if (pickTimeoutTimer.Advance(t)) {
    selector.Advance(t);
    if (!selectorStepTimer.Advance(t)) {
      selectorStepTimer.Rewind();
      feature.selectorReel = NextFreeReel(feature.selectorReel);
      PlaceReelSelector(feature.selectorReel);
      PlaySoundClip(selectSound);
    }
  } else if (feature.pickedReel < 0) {
    // The time-out never overrides a click already taken in this frame.
    feature.pickedReel = feature.selectorReel;
  }
  if (feature.pickedReel < 0) return;
  TakePick();
  // The selector may have stepped on in this same frame, so it is put back on the reel actually
  // picked.
  PlaceReelSelector(feature.pickedReel);
  StopSoundClip(pickSound);
  state.Set(PAR_MAKEWILD);
}

void RunMakeWild(float t) {
  const int32_t reel = feature.pickedReel;
  // The symbols change and the clip starts once, on entry. Later frames find wildVideo set and
  // keep it going; the frame after EndWildClip finds it null and moves on.
  if (state.Entered()) {
    MakeReelWild(GetShownGrid(), reel);
    StartWildClip(reel);
  }
  if (wildVideo) {
    if (wildVideo->IsPlaying())
      wildVideo->Update(t);
    else
      EndWildClip(reel);
    return;
  }
  if (--feature.reelsToPick > 0) {
    // Setting -1 opens the choice again, because a click is refused while a pick is stored. This
    // waits until the clip has ended, which still needs the reel's number.
    feature.pickedReel = -1;
    feature.selectorReel = NextFreeReel(feature.selectorReel);
    PlaceReelSelector(feature.selectorReel);
    PlaySoundClip(pickSound);
    state.Set(PAR_SELECT);
  } else {
    state.Set(PAR_EVALUATE);
  }
}

void RunShowWin(float t) {
  // Returning early keeps the state until the line show reports its end, so the win is added once.
  // A zero win skips the show.
  if (spinWin != 0 && !ShowFreeSpinLines(t, GetGameWin())) return;
  AddSpinWin();
  KeepShownWin(*GetGameWin());
}

void RunNextSpin(float t) {
  // Deciding uses up a spin, so it happens on entry and not in each frame of the banner.
  if (state.Entered()) {
    if (!DecideNextSpin()) {
      state.Set(PAR_END);
      return;
    }
    bannerTimer.Start(kFreeSpinBannerSeconds);
    PlaySoundClip(bonusSpinSound);
    feature.bannerShown = 1;
  }
  if (bannerTimer.Advance(t)) return;
  feature.bannerShown = 0;
  state.Set(PAR_SPINSTART);
}

void StartFreeSpin() {
  feature.freeSpinActive = 1;
  // The outcome goes to the result grid, while the shown grid stays as it is until the reels bring
  // it in.
  FreeSpinOutcome(GetResultGrid(), feature.heldMask);
  state.Set(PAR_SPINNING);
}

}  // namespace

const PickAReelFeature& GetPickAReelFeature() { return feature; }

void OpenPickAReel() {
  state = StateVar{};
  state.Set(PAR_START);
  feature = PickAReelFeature{};
  freeSpinStart = false;
  pickSound = LoadSoundClip(kPickSoundName);
  selectSound = LoadSoundClip(kSelectSoundName);
  bonusSpinSound = LoadSoundClip(kBonusSpinSoundName);
}

void ClosePickAReel() {
  // Closing in the middle of a clip detaches it from the cells first. pickedReel still names the
  // right reel, as it is not cleared while a clip exists.
  if (wildVideo && ValidReel(feature.pickedReel)) EndWildClip(feature.pickedReel);
  wildVideo.reset();
  for (SoundHandle* s : {&pickSound, &selectSound, &bonusSpinSound}) {
    ReleaseSoundClip(*s);
    *s = 0;
  }
}

// Call once per frame with the elapsed time; true is returned from PAR_END alone.
bool RunPickAReel(float t) {
  switch (state.Get()) {
    case PAR_START:
      StartFeature();
      PlaceReelSelector(0);
      PlaySoundClip(pickSound);
      state.Set(PAR_SELECT);
      break;
    case PAR_SELECT:
      RunSelect(t);
      break;
    case PAR_MAKEWILD:
      RunMakeWild(t);
      break;
    case PAR_EVALUATE:
      EvaluateWildGrid();
      break;
    case PAR_SHOWWIN:
      RunShowWin(t);
      break;
    case PAR_NEXTSPIN:
      RunNextSpin(t);
      break;
    case PAR_SPINSTART:
      StartFreeSpin();
      PlaceHoldOverlays();
      freeSpinStart = true;
      break;
    case PAR_SPINNING:
      AdvanceHoldOverlays(t);
      // This case sets no state itself; PAR_SPINDONE has to be set during the spin for the feature
      // to go on.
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
      state.Set(PAR_START);
      break;
  }
  return false;
}

// Needs repeated calls until it returns true, like the screen's version. The reel is drawn at
// random here in place of a click or time-out, so it uses random numbers the screen's version does
// not.
bool SimulatePickAReel() {
  switch (state.Get()) {
    case PAR_START:
      StartFeature();
      state.Set(PAR_SELECT);
      break;
    case PAR_SELECT: {
      int32_t reel = GameRandom.Random(kReels);
      while (IsHeld(reel)) reel = (reel + 1) % kReels;
      feature.pickedReel = reel;
      TakePick();
      state.Set(PAR_MAKEWILD);
      break;
    }
    case PAR_MAKEWILD:
      MakeReelWild(GetShownGrid(), feature.pickedReel);
      if (--feature.reelsToPick > 0) {
        feature.pickedReel = -1;
        feature.selectorReel = NextFreeReel(feature.selectorReel);
        state.Set(PAR_SELECT);
      } else {
        state.Set(PAR_EVALUATE);
      }
      break;
    case PAR_EVALUATE:
      EvaluateWildGrid();
      break;
    case PAR_SHOWWIN:
      AddSpinWin();
      break;
    case PAR_NEXTSPIN:
      state.Set(DecideNextSpin() ? PAR_SPINSTART : PAR_END);
      break;
    case PAR_SPINSTART:
      StartFreeSpin();
      freeSpinStart = true;
      break;
    case PAR_SPINNING:
      ShowGrid(GetResultGrid(), GetReelSetIndex());
      // ShowGrid has just put the drawn symbols on show, so the held reels are made wild again
      // after it.
      KeepHeldReelsWild();
      state.Set(PAR_SPINDONE);
      break;
    case PAR_SPINDONE:
      EvaluateSpin();
      break;
    case PAR_END:
      return EndFeature();
    default:
      state.Set(PAR_START);
      break;
  }
  return false;
}

void DrawPickAReel() {
  switch (state.current) {
    case PAR_SELECT:
      DrawSpriteHome(kPickPromptSprite);
      break;
    case PAR_SHOWWIN:
      DrawLineBadge();
      break;
    case PAR_NEXTSPIN:
      if (feature.bannerShown)
        DrawSprite(kBannerSprite, (1024 - GetSpriteWidth(kBannerSprite)) / 2,
                   (768 - GetSpriteHeight(kBannerSprite)) / 2);
      break;
    case PAR_SPINNING: {
      const int32_t labelWidth = GetSpriteWidth(kHeldLabelSprite);
      const int32_t labelHeight = GetSpriteHeight(kHeldLabelSprite);
      const int32_t overlayHeight = GetSpriteHeight(kHoldOverlaySprite);
      for (int32_t r = 0; r < kReels; ++r) {
        if (!IsHeld(r)) continue;
        int32_t x = 0, y = 0;
        // The label takes its place from the overlay, so PlaceHoldOverlays must have run when the
        // spin started.
        holdOverlays[r].GetPosition(x, y);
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
  // The selector stays visible through the wild clips, until EvaluateWildGrid hides it.
  if (feature.selectorVisible) selector.Draw();
  if (state.current == PAR_SPINSTART || state.current == PAR_SPINNING) DrawHeldReelOverlays();
}

// Records the pick and leaves the rest to RunSelect. The first click counts; later ones are
// ignored until pickedReel is -1 again, and clicks on a held reel do nothing.
void OnPickAReelClick(int32_t x, int32_t y) {
  if (state.current != PAR_SELECT || feature.pickedReel != -1) return;
  if (y < kPickTop || y >= kPickBottom) return;
  for (int32_t r = 0; r < kReels; ++r) {
    float left = 0.0f, top = 0.0f;
    TopCell(r, left, top);
    const int32_t x0 = static_cast<int32_t>(left);
    if (!IsHeld(r) && x >= x0 && x < x0 + kReelColumnWidth) {
      feature.pickedReel = r;
      return;
    }
  }
}

bool IsFreeSpinActive() { return feature.freeSpinActive != 0; }
bool& GetFreeSpinStart() { return freeSpinStart; }
// Handed out by reference, so a caller can move the feature to another state.
StateVar& GetPickAReelState() { return state; }

void KeepHeldReelsWild() {
  for (int32_t r = 0; r < kReels; ++r)
    if (IsHeld(r)) MakeReelWild(GetShownGrid(), r);
}

// Writes the wild to the given grid through SetCellSymbol and to the shown grid directly, so the
// two agree even when they differ as arrays. A null grid or a reel outside 0 to 2 changes nothing.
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
