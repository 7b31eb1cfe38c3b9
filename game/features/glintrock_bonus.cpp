/*
 * Runs the asteroid bonus: cells hide values, a limited number of picks opens them, and an opened
 * alien sends out a wave that opens more. RunGlintrockBonus is a state machine stepped by frame
 * time with sound and video; SimulateGlintrockBonus walks the rules one step a call without
 * waiting. Both work on the one shared bonus object and use the same setup, check and wave
 * functions. OpenGlintrockBonus must lay out the cells before a bonus is shown. A click only
 * records a cell for the next update, and drawing reads the state that the update left.
 */
#include "game/features/glintrock_bonus.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "engine/files/trace.h"
#include "engine/graphics/sprites.h"
#include "engine/graphics/texture_font.h"
#include "engine/render/screen.h"
#include "engine/video/video_player.h"
#include "game/common/game_fonts.h"
#include "game/common/media_names.h"
#include "game/common/money_text.h"
#include "game/common/sprite_ids.h"
#include "game/common/stake_index.h"
#include "game/dashboard/dashboard.h"
#include "gamemath/category.h"
#include "gamemath/feature_select.h"
#include "gamemath/random.h"
#include "gamemath/weighted.h"
#include "hostlink/cabinet_interface.h"

namespace {

// A badge for each count of picks left, from none to all.
static_assert(kAsteroidPicks < kPicksBadgeSprites, "the picks badges end before a full count of picks");

// Times are in seconds; the drift limit is in pixels to either side of a cell's centre.
constexpr float kExplosionFrameTime = 0.044f;
constexpr float kPickHold = 1.0f;
constexpr float kFlightTime = 0.8f;
constexpr float kLaunchStep = 0.075f;
constexpr float kBlinkTime = 0.5f;
constexpr float kPickTimeout = 30.0f;
constexpr float kWaveStepTime = 0.25f;
constexpr float kDriftLimit = 6.0f;
// The wave starts once the shock clip reaches this frame, and the rest of the clip plays on over
// the opening cells.
constexpr int kShockTriggerFrame = 26;
// The most cells one wave opens. It equals the number of directions BeginWave sets in a grid of
// two or more rows, so each direction has one cell to open.
constexpr int32_t kWaveMaxCells = 3;
constexpr int kSimulatedPickTries = 99;

constexpr const char* kAlienClip = "Graphics\\Video\\Alien.bik";
constexpr const char* kShockClip = "Graphics\\Video\\Shock_.bik";

// The first number of a row is a band, used as an index into kValueBands, and the second is its
// weight. Higher stakes leave out the low bands: the lowest stake draws from 0 to 5, the fourth
// from 5 to 7.
constexpr WeightedPickRow kBandStake0[] = {{0, 1000, 0}, {1, 5000, 0}, {2, 5000, 0}, {3, 5000, 0},
                                           {4, 1000, 0}, {5, 100, 0},  kPickTableEnd};
constexpr WeightedPickRow kBandStake1[] = {{2, 4000, 0}, {3, 5000, 0}, {4, 5000, 0},
                                           {5, 500, 0},  {6, 10, 0},   kPickTableEnd};
constexpr WeightedPickRow kBandStake2C[] = {{4, 5000, 0}, {5, 5000, 0}, {6, 500, 0}, kPickTableEnd};
constexpr WeightedPickRow kBandStake2B[] = {
    {4, 4500, 0}, {5, 5000, 0}, {6, 500, 0}, {7, 500, 0}, kPickTableEnd};
constexpr WeightedPickRow kBandStake3B[] = {{5, 4500, 0}, {6, 4500, 0}, {7, 1000, 0}, kPickTableEnd};

// Rows by category (C, B4, B3) and stake index; C has no fourth stake.
constexpr const WeightedPickRow* kBandRows[kCategoryCount][kMaxStakeCount] = {
    {kBandStake0, kBandStake1, kBandStake2C, nullptr},
    {kBandStake0, kBandStake1, kBandStake2B, kBandStake3B},
    {kBandStake0, kBandStake1, kBandStake2B, kBandStake3B},
};
// A stake a category offers (gamemath/category.h) without a row of its own
// would draw from a lower stake's.
constexpr bool EveryStakeHasABandRow() {
  for (int32_t c = 0; c < kCategoryCount; ++c)
    for (int32_t i = 0; i < kCategoryStakes[c].count; ++i)
      if (kBandRows[c][i] == nullptr) return false;
  return true;
}
static_assert(EveryStakeHasABandRow(), "every stake a category offers has its asteroid row");

// Cell values in pence with their weights, one table per band. The bands overlap: band 0 runs from
// 10 to 100, band 7 from 400 to 1000. Only a pointer is handed to WeightedPick, so each table
// needs its end row to mark where it stops.
constexpr WeightedPickRow kValues0[] = {{10, 1000, 0},  {15, 1000, 0}, {20, 1000, 0}, {25, 1000, 0},
                                        {35, 1000, 0},  {40, 1000, 0}, {45, 1000, 0}, {50, 1000, 0},
                                        {100, 1000, 0}, kPickTableEnd};
constexpr WeightedPickRow kValues1[] = {{20, 1000, 0},  {25, 1000, 0},  {35, 1000, 0},  {40, 1000, 0},
                                        {45, 1000, 0},  {50, 1000, 0},  {60, 1000, 0},  {70, 1000, 0},
                                        {100, 1000, 0}, {120, 1000, 0}, {150, 1000, 0}, kPickTableEnd};
constexpr WeightedPickRow kValues2[] = {{20, 1000, 0},  {40, 1000, 0},  {50, 1000, 0},  {60, 1000, 0},
                                        {70, 1000, 0},  {80, 1000, 0},  {90, 1000, 0},  {100, 1000, 0},
                                        {120, 1000, 0}, {140, 1000, 0}, {160, 1000, 0}, {180, 1000, 0},
                                        {200, 1000, 0}, kPickTableEnd};
constexpr WeightedPickRow kValues3[] = {{50, 1000, 0},  {80, 1000, 0},  {100, 1000, 0}, {120, 1000, 0},
                                        {140, 1000, 0}, {160, 1000, 0}, {180, 1000, 0}, {200, 1000, 0},
                                        {220, 1000, 0}, {240, 1000, 0}, kPickTableEnd};
constexpr WeightedPickRow kValues4[] = {{100, 1000, 0}, {120, 1000, 0}, {140, 1000, 0}, {160, 1000, 0},
                                        {180, 1000, 0}, {200, 1000, 0}, {220, 1000, 0}, {240, 1000, 0},
                                        {260, 100, 0},  {280, 100, 0},  kPickTableEnd};
constexpr WeightedPickRow kValues5[] = {{100, 1000, 0}, {120, 1000, 0}, {140, 1000, 0}, {160, 1000, 0},
                                        {180, 1000, 0}, {200, 1000, 0}, {220, 1000, 0}, {240, 1000, 0},
                                        {260, 1000, 0}, {280, 1000, 0}, {300, 1000, 0}, {400, 100, 0},
                                        kPickTableEnd};
constexpr WeightedPickRow kValues6[] = {{200, 1000, 0}, {220, 1000, 0}, {240, 1000, 0},
                                        {260, 1000, 0}, {280, 1000, 0}, {300, 1000, 0},
                                        {400, 1000, 0}, {500, 1000, 0}, kPickTableEnd};
constexpr WeightedPickRow kValues7[] = {{400, 1000, 0},  {440, 1000, 0}, {480, 1000, 0}, {520, 1000, 0},
                                        {540, 1000, 0},  {560, 1000, 0}, {600, 1000, 0}, {800, 1000, 0},
                                        {1000, 1000, 0}, kPickTableEnd};
constexpr const WeightedPickRow* kValueBands[] = {kValues0, kValues1, kValues2, kValues3,
                                                  kValues4, kValues5, kValues6, kValues7};
constexpr int32_t kValueBandCount = static_cast<int32_t>(sizeof kValueBands / sizeof kValueBands[0]);

GlintrockBonusState bonus;

// The bonus's sounds.
struct GlintrockMedia {
  SoundHandle explosion = 0;
  SoundHandle alienWave = 0;
  SoundHandle music = 0;
  SoundHandle pots = 0;
  SoundHandle award = 0;
  SoundHandle countUp = 0;
};
GlintrockMedia media;

int32_t CellWidth() { return kAsteroidGridWidth / kAsteroidColumns; }
int32_t CellHeight() { return kAsteroidGridHeight / kAsteroidRows; }
int32_t GridLeft() { return (kWindowWidth - kAsteroidGridWidth) / 2; }

bool Covered(int32_t cell) { return bonus.cells[static_cast<size_t>(cell)].revealed == 0; }

// The game's currency prefix before pounds (or euros) and pence.
void FormatMoney(char* text, size_t size, int32_t pence) {
  FormatMoneyText(text, static_cast<int>(size), pence, GetCurrencySymbols().prefix);
}

// The sub-state's entry: true on the first step after a change. The pick
// prompt is disarmed by every change, so a click counts only once it waits.
bool Entered() {
  if (!bonus.state.Entered()) return false;
  bonus.pickArmed = false;
  return true;
}

void Go(uint16_t s) {
  bonus.pickArmed = false;
  bonus.state.Set(s);
}

// Leaves the pointer empty, so a second call does nothing and the next bonus opens the clip
// afresh.
void DestroyClip(std::unique_ptr<VideoPlayer>& clip) {
  if (!clip) return;
  clip->Pause();
  clip->Close();
  clip.reset();
}

// A player for the clip, or none when it cannot be opened (the alien then
// shows its picture, and the shock wave waits for nothing).
std::unique_ptr<VideoPlayer> OpenClip(const char* path, int width, int height) {
  auto clip = std::make_unique<FFMPegPlayer>();
  clip->SetSize(width, height);
  if (clip->Open(path) != 0) return nullptr;
  return clip;
}

// Opens a cell by a wave: with an explosion on screen, revealed only in the
// twin.
void OpenByWave(int32_t cell, bool presented) {
  if (presented) {
    ExplodeAsteroid(cell);
  } else {
    // The alien flag is left alone, so NextChainAlien still finds an alien opened this way.
    bonus.cells[static_cast<size_t>(cell)].revealed = 1;
  }
}

// Sets up a wave from pickedCell without opening anything yet. The step count is capped by the
// covered cells, so with two left the wave opens two, and with none the first WaveStep ends it at
// once.
void BeginWave() {
  const int32_t p = bonus.pickedCell;
  const int32_t row = p / kAsteroidColumns;
  const int32_t column = p % kAsteroidColumns;
  bonus.waveStepsLeft = std::min(CountCoveredAsteroids(), kWaveMaxCells);
  uint8_t d = 0;
  if (row > 0) d |= WAVE_UP;
  if (row < kAsteroidRows - 1) d |= WAVE_DOWN;
  // One sideways direction is chosen towards the far half of the grid: a cell in the right half
  // sends its wave left, the others right.
  d |= column >= kAsteroidColumns / 2 ? WAVE_LEFT : WAVE_RIGHT;
  // A cell in the top or bottom row lacks one vertical direction, so it gets both sideways ones
  // and still has three in all.
  if ((d & WAVE_UP) == 0 || (d & WAVE_DOWN) == 0) d |= WAVE_LEFT | WAVE_RIGHT;
  bonus.waveDirections = d;
  // Each direction keeps its own position, and all of them start from the alien's cell.
  for (int32_t& pos : bonus.wavePositions) pos = p;
  bonus.sequenceTimer.Start(kWaveStepTime);
}

// Moves one cell up (0), left (1), right (2) or down (default), wrapping round the grid. Up from
// the top row lands in the bottom row of the same column, and left from column 0 lands in the last
// column of the same row, so a direction always comes back to its start.
int32_t MoveWave(int32_t direction, int32_t pos) {
  switch (direction) {
    case 0:
      pos -= kAsteroidColumns;
      return pos < 0 ? pos + kAsteroidCells : pos;
    case 1:
      return pos % kAsteroidColumns == 0 ? pos - 1 + kAsteroidColumns : pos - 1;
    case 2:
      return pos % kAsteroidColumns == kAsteroidColumns - 1 ? pos + 1 - kAsteroidColumns : pos + 1;
    default:
      pos += kAsteroidColumns;
      return pos >= kAsteroidCells ? pos - kAsteroidCells : pos;
  }
}

// One wave step; true when the wave has ended (its origin's alien then
// cleared).
bool WaveStep(bool presented) {
  // The place in this list is the direction number MoveWave expects, so the two orders must be
  // changed together.
  static constexpr uint8_t kOrder[4] = {WAVE_UP, WAVE_LEFT, WAVE_RIGHT, WAVE_DOWN};
  const int32_t p = bonus.pickedCell;
  const uint8_t set = bonus.waveDirections;
  // Opens at most one cell a step. A direction that lands on an opened cell keeps its new position
  // for the next step, and the following direction is tried at once. From a middle row in the left
  // half with all neighbours covered, the three steps open the cell above, then the one to the
  // right, then the one below.
  for (int32_t d = 0; d < 4 && bonus.waveStepsLeft > 0; ++d) {
    if ((set & kOrder[d]) == 0) continue;
    const int32_t pos = MoveWave(d, bonus.wavePositions[d]);
    bonus.wavePositions[d] = pos;
    int32_t target = -1;
    // The direction has gone right round its row or column without finding a covered cell, so it
    // takes one from elsewhere in the grid.
    if (pos == p) {
      target = PickWaveTarget();
    } else if (Covered(pos)) {
      target = pos;
    }
    if (target < 0) continue;
    OpenByWave(target, presented);
    bonus.waveStepsLeft -= 1;
    // A direction that has opened its cell is finished, which leaves the remaining steps to the
    // others.
    bonus.waveDirections &= static_cast<uint8_t>(~kOrder[d]);
    break;
  }
  if (bonus.waveStepsLeft <= 0) bonus.waveDirections = 0;
  if (bonus.waveDirections != 0 && bonus.waveStepsLeft > 0) return false;
  // Clearing the flag keeps NextChainAlien from choosing this cell again, which is what lets a
  // chain end. It also makes the cell show its value instead of the alien.
  bonus.cells[static_cast<size_t>(p)].alien = 0;
  return true;
}

// The lowest-index opened alien whose wave is still to come, or -1.
int32_t NextChainAlien() {
  for (int32_t i = 0; i < kAsteroidCells; ++i) {
    const AsteroidCell& c = bonus.cells[static_cast<size_t>(i)];
    if (c.revealed != 0 && c.alien != 0) return i;
  }
  return -1;
}

bool AnyExploding() {
  for (const AsteroidCell& c : bonus.cells)
    if (c.exploding != 0) return true;
  return false;
}

// The pick is taken or the bonus ends: shared by the screen's and the twin's
// check step.
void RunCheck() {
  const AsteroidCell& picked = bonus.cells[static_cast<size_t>(bonus.pickedCell)];
  // The alien is tested before the picks, so one found with the last pick still sends its wave.
  // The bonus then ends when AST_PICK is entered with no picks left.
  if (picked.alien != 0) {
    Go(AST_SHOCKVIDEO);
  } else if (bonus.picksLeft > 0) {
    Go(AST_PICK);
  } else {
    bonus.totalWin = SumAsteroidWin();
    Go(AST_PAUSE);
  }
}

// The total has to be zeroed here because the pots hand-over reaches AST_DONE without summing any
// cells, and so adds 0 to the game's win.
void StartBonus() {
  SetupGlintrockBonus();
  bonus.picksLeft = kAsteroidPicks;
  bonus.totalWin = 0;
  bonus.shownWin = 0;
}

// Each asteroid waits out its launch delay, then moves from the window's centre to its cell while
// growing from scale 0 to 1. Halfway through the flight it has covered half of dx and dy at scale
// 0.5.
void RunFlyIn(float t) {
  bool allLanded = true;
  for (AsteroidFlyIn& f : bonus.flyIn) {
    if (f.landed != 0) continue;
    // Cleared even for an asteroid that lands during this call, so the move to AST_PICK comes one
    // call after the last landing.
    allLanded = false;
    if (f.launched == 0) {
      if (!f.delayTimer.Advance(t)) f.launched = 1;
      continue;
    }
    if (f.flightTimer.Advance(t)) {
      const float p = f.flightTimer.Progress();
      f.x = static_cast<int32_t>(static_cast<float>(bonus.originX) + static_cast<float>(f.dx) * p);
      f.y = static_cast<int32_t>(static_cast<float>(bonus.originY) + static_cast<float>(f.dy) * p);
      f.scale = p;
    } else {
      // The end position is set outright, so rounding in the flight steps leaves no offset.
      f.x = bonus.originX + f.dx;
      f.y = bonus.originY + f.dy;
      f.scale = 1.0f;
      f.landed = 1;
    }
  }
  if (allLanded) Go(AST_PICK);
}

void RunPick(float t) {
  if (Entered()) {
    bonus.pickTimeout.Start(kPickTimeout);
    bonus.pickedCell = -1;
    // Checked on every entry, since a wave may have opened the last covered cells or may have
    // followed the last pick.
    if (bonus.picksLeft == 0 || CountCoveredAsteroids() == 0) {
      bonus.totalWin = SumAsteroidWin();
      Go(AST_PAUSE);
      return;
    }
    // The music plays on through explosions and waves, so it is resumed only when it is not
    // already running.
    if (!IsSoundClipPlaying(media.music)) {
      ResumeSoundClip(media.music);
      SetSoundClipLooping(media.music, true);
    }
    // Armed after Entered has disarmed it, and only when there is something to pick.
    bonus.pickArmed = true;
  }
  // The time-out never overrides a pick the player made this frame.
  if (!bonus.pickTimeout.Advance(t)) {
    if (bonus.pickedCell < 0) bonus.pickedCell = PickCheapestAsteroid();
  } else if (!bonus.blinkTimer.Advance(t)) {
    // The prompt cycles through three phases of half a second: 0 is steady, 1 fades out and 2 is
    // hidden.
    bonus.blinkCount = (bonus.blinkCount + 1) % 3;
    bonus.promptAlpha = bonus.blinkCount == 2 ? 0.0f : 1.0f;
    bonus.blinkTimer.Start(kBlinkTime);
  } else if (bonus.blinkCount != 0) {
    bonus.promptAlpha = 1.0f - bonus.blinkTimer.Progress();
  }
  if (bonus.pickedCell < 0) return;
  // For the pots type a pick, even one made by the time-out, is only a trigger: no cell opens and
  // no pick is spent.
  if (GetFeatureType() == FEATURE_GLINTROCK_POTS) {
    Go(AST_POTSHANDOVER);
    return;
  }
  bonus.picksLeft -= 1;
  ExplodeAsteroid(bonus.pickedCell);
  Go(AST_EXPLODE);
}

void RunShockVideo(float t) {
  if (Entered()) {
    const AsteroidCell& c = bonus.cells[static_cast<size_t>(bonus.pickedCell)];
    // The clip is opened for the first alien and kept for later ones, hence the rewind below.
    if (!bonus.shockVideo) bonus.shockVideo = OpenClip(kShockClip, 0, 0);
    if (bonus.shockVideo) {
      VideoPlayer& v = *bonus.shockVideo;
      v.SetPosition(c.centreX - v.GetWidth() / 2, c.centreY - v.GetHeight() / 2);
      v.Rewind();
      v.Resume();
    }
    PlaySoundClip(media.alienWave);
  }
  if (!bonus.shockVideo) {
    Go(AST_SHOCKWAVE);
    return;
  }
  bonus.shockVideo->Update(t);
  // A clip that stops before the trigger frame also lets the wave start, so a short clip cannot
  // hold up the bonus.
  if (bonus.shockVideo->GetFrame() >= kShockTriggerFrame || !bonus.shockVideo->IsPlaying()) Go(AST_SHOCKWAVE);
}

void RunShockWave(float t) {
  if (bonus.shockVideo && bonus.shockVideo->IsPlaying()) bonus.shockVideo->Update(t);
  if (Entered()) {
    // The entry call only prepares the wave; its first cell opens a quarter of a second later.
    BeginWave();
    return;
  }
  if (bonus.sequenceTimer.Advance(t)) return;
  bonus.sequenceTimer.Start(kWaveStepTime);
  if (WaveStep(true)) Go(AST_WAVEEND);
}

void RunWaveEnd(float t) {
  if (bonus.sequenceTimer.Advance(t)) return;
  bonus.sequenceTimer.Start(kWaveStepTime);
  // A chained wave waits until the cells opened by the last one have finished exploding. The timer
  // was restarted above, so this is looked at again every quarter of a second.
  if (AnyExploding()) return;
  const int32_t next = NextChainAlien();
  if (next >= 0) {
    // The chained alien takes the place of the picked cell, as the origin of the next wave. No
    // pick is spent on it.
    bonus.pickedCell = next;
    Go(AST_SHOCKVIDEO);
  } else {
    Go(AST_PICK);
  }
}

// A timed step: the sequence timer started on entry; true once it expires.
bool TimedStep(bool entered, float t, float seconds) {
  if (entered) bonus.sequenceTimer.Start(seconds);
  return !bonus.sequenceTimer.Advance(t);
}

bool FinishBonus() {
  // Both clips are closed at the end of each bonus and opened again when the next one needs them.
  DestroyClip(bonus.alienVideo);
  DestroyClip(bonus.shockVideo);
  *GetGameWin() += bonus.totalWin;
  bonus.alienVisible = 0;
  Go(AST_SETUP);
  return true;
}

// A picture of the given size centred on its cell with the cell's drift.
void CellCorner(const AsteroidCell& c, int w, int h, int& x, int& y) {
  x = static_cast<int>(static_cast<float>(c.centreX) - static_cast<float>(w) / 2.0f + c.driftX);
  y = static_cast<int>(static_cast<float>(c.centreY) - static_cast<float>(h) / 2.0f + c.driftY);
}

void DrawRotatedAsteroid(int x, int y, float angle, float scale) {
  Sprite* s = GetSprite(kAsteroidSprite);
  if (!s) return;
  // Every asteroid is drawn with the same sprite object, so its rotation and scale are set for
  // this draw and put back afterwards; otherwise they would carry over to its next user.
  s->rotationZ = angle;
  s->scaleX = scale;
  s->scaleY = scale;
  DrawSprite(kAsteroidSprite, x, y);
  s->rotationZ = 0.0f;
  s->scaleX = 1.0f;
  s->scaleY = 1.0f;
}

}  // namespace

GlintrockBonusState& GetGlintrockBonus() { return bonus; }

// An unknown category is treated as C and the stake index is clamped, then lowered until a row
// exists. Category C with index 3 has no row and gets that of index 2. Index 0 is filled for each
// category, so the result is never null.
const WeightedPickRow* AsteroidBandTable(int32_t category, int32_t stakeIndex) {
  const int32_t cat = category >= 0 && category < kCategoryCount ? category : CATEGORY_C;
  int32_t index = std::clamp(stakeIndex, 0, kMaxStakeCount - 1);
  while (index > 0 && kBandRows[cat][index] == nullptr) --index;
  return kBandRows[cat][index];
}

void OpenGlintrockBonus() {
  Go(AST_SETUP);
  const int32_t w = CellWidth();
  const int32_t h = CellHeight();
  for (int32_t row = 0; row < kAsteroidRows; ++row) {
    for (int32_t column = 0; column < kAsteroidColumns; ++column) {
      AsteroidCell& c = bonus.cells[static_cast<size_t>(row * kAsteroidColumns + column)];
      c.left = GridLeft() + column * w;
      c.top = kAsteroidGridTop + row * h;
      // The right and bottom edges are inclusive, one pixel short of the next cell.
      c.right = c.left + w - 1;
      c.bottom = c.top + h - 1;
      c.centreX = c.left + w / 2;
      c.centreY = c.top + h / 2;
      c.driftStepX = 0.2f;
      c.driftStepY = 0.25f;
      c.angle = static_cast<float>(GameRandom.Random(360));
      c.spinStep = GameRandom.Random(1000) < 500 ? 1.0f : -1.0f;
      c.driftX = static_cast<float>(GameRandom.RandomReal(5.0));
      c.driftY = static_cast<float>(GameRandom.RandomReal(5.0));
      // One of the two drifts is negated, never both, so the cells start off centre to different
      // sides.
      if (GameRandom.Random(1000) < 500) {
        c.driftX = -c.driftX;
      } else {
        c.driftY = -c.driftY;
      }
    }
  }
  media.explosion = LoadSoundClip("Sounds\\Explosion.wav");
  media.alienWave = LoadSoundClip("Sounds\\AlienWave.wav");
  media.music = LoadSoundClip("Sounds\\BonusMusic.wav");
  media.pots = LoadSoundClip("Sounds\\PlanetPotsBonus.wav");
  media.award = LoadSoundClip("Sounds\\WinAward.wav");
  media.countUp = LoadSoundClip(kCountUpSoundName);
  bonus.panelX = (kWindowWidth - GetSpriteWidth(kBonusPanelSprite)) / 2;
  bonus.panelY = (kWindowHeight - GetSpriteHeight(kBonusPanelSprite)) / 2;
}

void CloseGlintrockBonus() {
  for (SoundHandle* s :
       {&media.explosion, &media.alienWave, &media.music, &media.pots, &media.award, &media.countUp}) {
    ReleaseSoundClip(*s);
    *s = 0;
  }
  DestroyClip(bonus.alienVideo);
  DestroyClip(bonus.shockVideo);
}

void SetupGlintrockBonus() {
  const int32_t band = WeightedPick(AsteroidBandTable(GetMachineCategory(), GetStakeIndex()));
  // One band serves the whole bonus: it is drawn once, and each cell then draws its own value from
  // it. The clamp keeps the index inside the table list.
  const WeightedPickRow* values = kValueBands[std::clamp(band, 0, kValueBandCount - 1)];
  for (int32_t i = 0; i < kAsteroidCells; ++i) {
    AsteroidCell& c = bonus.cells[static_cast<size_t>(i)];
    c.value = WeightedPick(values);
    c.revealed = 0;
    c.alien = 0;
    c.exploding = 0;
    TraceLog("%d) %d\n", i, c.value);
  }
  // Places 2 to 6 aliens in different cells. A draw that hits a cell already holding one is
  // repeated without counting, so the grid must have at least six cells for this to end.
  for (int32_t aliens = GameRandom.Random(5) + 2; aliens > 0;) {
    AsteroidCell& c = bonus.cells[static_cast<size_t>(GameRandom.Random(kAsteroidCells))];
    if (c.alien == 0) {
      c.alien = 1;
      --aliens;
    }
  }
  const int w = GetSpriteWidth(kAsteroidSprite);
  const int h = GetSpriteHeight(kAsteroidSprite);
  bonus.originX = (kWindowWidth - w) / 2;
  bonus.originY = (kWindowHeight - h) / 2;
  for (int32_t i = 0; i < kAsteroidCells; ++i) {
    const AsteroidCell& c = bonus.cells[static_cast<size_t>(i)];
    AsteroidFlyIn& f = bonus.flyIn[static_cast<size_t>(i)];
    int x = 0, y = 0;
    // The flight's target includes the cell's drift at this moment, and is stored as an offset
    // from the centred start position.
    CellCorner(c, w, h, x, y);
    f.dx = x - bonus.originX;
    f.dy = y - bonus.originY;
    f.x = x;
    f.y = y;
    // The last cell launches first, after 0.075 s, and each lower index 0.075 s later, with cell 0
    // last.
    f.delayTimer.Start(static_cast<float>(kAsteroidCells - i) * kLaunchStep);
    f.flightTimer.Start(kFlightTime);
    f.landed = 0;
    f.launched = 0;
    f.scale = 0.0f;
  }
}

int32_t CountCoveredAsteroids() {
  int32_t n = 0;
  for (const AsteroidCell& c : bonus.cells) n += c.revealed == 0 ? 1 : 0;
  return n;
}

// Keeps the cheapest covered cell without an alien and the cheapest with one apart, and prefers
// the first even when the alien's value is lower. Equal values go to the lower index; with nothing
// covered the result is -1.
int32_t PickCheapestAsteroid() {
  int32_t best = -1;
  int32_t bestAlien = -1;
  for (int32_t i = 0; i < kAsteroidCells; ++i) {
    const AsteroidCell& c = bonus.cells[static_cast<size_t>(i)];
    if (c.revealed != 0) continue;
    int32_t& slot = c.alien != 0 ? bestAlien : best;
    if (slot < 0 || c.value < bonus.cells[static_cast<size_t>(slot)].value) slot = i;
  }
  // Only aliens left: an absent player must not stall the bonus.
  return best >= 0 ? best : bestAlien;
}

void ExplodeAsteroid(int32_t cell) {
  AsteroidCell& c = bonus.cells[static_cast<size_t>(cell)];
  c.explosionFrame = 0;
  c.frameTimer.Start(kExplosionFrameTime);
  c.exploding = 1;
  // The cell counts as opened from the start of its explosion, not its end. This must come before
  // the sum below, or the kept win would lack this cell's value.
  c.revealed = 1;
  PlaySoundClip(media.explosion);
  // Its value shows as it opens: from here it is the player's.
  KeepShownWin(*GetGameWin() + SumAsteroidWin());
}

int32_t PickWaveTarget() {
  // With more than three cells covered, random draws are repeated until one hits. With fewer, the
  // covered cell of the highest index is taken without a draw.
  if (CountCoveredAsteroids() > kWaveMaxCells) {
    for (;;) {
      const int32_t cell = GameRandom.Random(kAsteroidCells);
      if (Covered(cell)) return cell;
    }
  }
  for (int32_t i = kAsteroidCells - 1; i >= 1; --i)
    if (Covered(i)) return i;
  // Cell 0 must be the covered one here: WaveStep asks only while steps are left, and those never
  // exceed the number of covered cells.
  return 0;
}

int32_t SumAsteroidWin() {
  // Adds up the opened cells, alien cells included, in 64 bits so that the cap is applied before
  // narrowing to 32.
  int64_t sum = 0;
  for (const AsteroidCell& c : bonus.cells)
    if (c.revealed != 0) sum += c.value;
  const int64_t cap = MaxPrize();
  return static_cast<int32_t>(sum < cap ? sum : cap);
}

// Tries random cells a limited number of times, then falls back to the lowest covered index. The
// result is -1 only when nothing is covered, which the caller rules out on entering its pick step.
int32_t SimulateAsteroidPick() {
  for (int n = 0; n < kSimulatedPickTries; ++n) {
    const int32_t cell = GameRandom.Random(kAsteroidCells);
    if (Covered(cell)) return cell;
  }
  for (int32_t i = 0; i < kAsteroidCells; ++i)
    if (Covered(i)) return i;
  return -1;
}

void UpdateAsteroidMotion(float t) {
  for (AsteroidCell& c : bonus.cells) {
    if (c.revealed == 0) {
      // Drift and spin advance by a fixed step per call; only the explosion frames go by the time
      // passed.
      c.driftX += c.driftStepX;
      c.driftY += c.driftStepY;
      // The sign of the step is part of the test so that a cell beyond the limit turns round once.
      // At 5.9 a step of 0.2 gives 6.1 and flips to -0.2; the next call is back at 5.9 with the
      // step left alone.
      if ((c.driftStepX > 0 && c.driftX >= kDriftLimit) || (c.driftStepX < 0 && c.driftX <= -kDriftLimit))
        c.driftStepX = -c.driftStepX;
      if ((c.driftStepY > 0 && c.driftY >= kDriftLimit) || (c.driftStepY < 0 && c.driftY <= -kDriftLimit))
        c.driftStepY = -c.driftStepY;
      c.angle += c.spinStep;
      if (c.spinStep > 0 && c.angle > 360.0f) c.angle -= 360.0f;
      if (c.spinStep < 0 && c.angle < 0.0f) c.angle += 360.0f;
    }
    // When the last frame has been shown the flag drops, which AST_EXPLODE and RunWaveEnd wait
    // for.
    if (c.exploding != 0 && !c.frameTimer.Advance(t)) {
      c.explosionFrame += 1;
      if (c.explosionFrame < kExplosionFrames) {
        c.frameTimer.Start(kExplosionFrameTime);
      } else {
        c.exploding = 0;
      }
    }
  }
}

bool RunGlintrockBonus(float t) {
  UpdateAsteroidMotion(t);
  // The flag is set by DrawAsteroidGrid, so the alien clip advances only when the last draw showed
  // it.
  if (bonus.alienVisible != 0 && bonus.alienVideo) bonus.alienVideo->Update(t);
  switch (bonus.state.Get()) {
    case AST_SETUP:
      Entered();
      StartBonus();
      bonus.pickTimeout.Start(kPickTimeout);
      bonus.blinkTimer.Start(kBlinkTime);
      bonus.blinkCount = 0;
      bonus.promptAlpha = 1.0f;
      bonus.alienVisible = 0;
      if (!bonus.alienVideo)
        bonus.alienVideo = OpenClip(kAlienClip, GetSpriteWidth(kAlienSprite), GetSpriteHeight(kAlienSprite));
      if (bonus.alienVideo) {
        bonus.alienVideo->Resume();
        bonus.alienVideo->SetLoop(1);
      }
      Go(AST_FLYIN);
      break;
    case AST_FLYIN:
      Entered();
      RunFlyIn(t);
      break;
    case AST_PICK:
      RunPick(t);
      break;
    case AST_EXPLODE:
      Entered();
      if (bonus.cells[static_cast<size_t>(bonus.pickedCell)].exploding == 0) {
        // The explosion's timer is reused to hold the opened cell for a second.
        // UpdateAsteroidMotion leaves it alone once exploding is 0, so AST_SHOW is the only one
        // advancing it.
        bonus.cells[static_cast<size_t>(bonus.pickedCell)].frameTimer.Start(kPickHold);
        Go(AST_SHOW);
      }
      break;
    case AST_SHOW:
      Entered();
      if (!bonus.cells[static_cast<size_t>(bonus.pickedCell)].frameTimer.Advance(t)) Go(AST_CHECK);
      break;
    case AST_CHECK:
      Entered();
      RunCheck();
      break;
    case AST_SHOCKVIDEO:
      RunShockVideo(t);
      break;
    case AST_SHOCKWAVE:
      RunShockWave(t);
      break;
    case AST_WAVEEND:
      Entered();
      RunWaveEnd(t);
      break;
    case AST_PAUSE: {
      const bool entered = Entered();
      if (entered) StopSoundClip(media.music);
      // The timer is started and advanced in the same call on entry, so the entry frame's time
      // counts towards the two seconds.
      if (TimedStep(entered, t, 2.0f)) Go(AST_COUNTUP);
      break;
    }
    case AST_COUNTUP: {
      const bool entered = Entered();
      if (entered) {
        PlaySoundClip(media.countUp);
        SetSoundClipLooping(media.countUp, true);
      }
      if (TimedStep(entered, t, 3.0f)) {
        // The exact total is set at the end, since the scaled value below is cut to whole pence.
        // Halfway through, a total of 1001 shows as 500.
        bonus.shownWin = bonus.totalWin;
        StopSoundClip(media.countUp);
        Go(AST_AWARD);
      } else {
        bonus.shownWin =
            static_cast<int32_t>(static_cast<float>(bonus.totalWin) * bonus.sequenceTimer.Progress());
      }
      break;
    }
    case AST_AWARD: {
      const bool entered = Entered();
      if (entered) PlaySoundClip(media.award);
      if (TimedStep(entered, t, 4.0f)) Go(AST_DONE);
      break;
    }
    case AST_POTSHANDOVER: {
      const bool entered = Entered();
      if (entered) {
        StopSoundClip(media.music);
        PlaySoundClip(media.explosion);
        PlaySoundClip(media.pots);
      }
      if (TimedStep(entered, t, 5.0f)) Go(AST_DONE);
      break;
    }
    case AST_DONE:
      // The win is added on this one step, which also returns to AST_SETUP, so a further call
      // would begin a new bonus.
      return FinishBonus();
    default:
      TraceLog("ERROR!!!!\n");
      Go(AST_SETUP);
      break;
  }
  return false;
}

// Needs repeated calls until it returns true. Steps that wait on screen pass straight on here,
// without explosions, clips or sounds.
bool SimulateGlintrockBonus() {
  switch (bonus.state.Get()) {
    case AST_SETUP:
      Entered();
      StartBonus();
      Go(AST_PICK);
      break;
    case AST_PICK:
      if (Entered()) {
        bonus.pickedCell = -1;
        if (bonus.picksLeft == 0 || CountCoveredAsteroids() == 0) {
          bonus.totalWin = SumAsteroidWin();
          Go(AST_PAUSE);
        }
        // The entry call only checks for the end; the pick itself is made on the next call, when
        // at least one cell is known to be covered.
        break;
      }
      bonus.pickedCell = SimulateAsteroidPick();
      bonus.picksLeft -= 1;
      // Opened directly, and the cell's alien flag stays set for RunCheck to see.
      bonus.cells[static_cast<size_t>(bonus.pickedCell)].revealed = 1;
      Go(AST_CHECK);
      break;
    case AST_CHECK:
      Entered();
      RunCheck();
      break;
    case AST_SHOCKVIDEO:
      Entered();
      Go(AST_SHOCKWAVE);
      break;
    case AST_SHOCKWAVE:
      if (Entered()) {
        BeginWave();
      } else if (WaveStep(false)) {
        Go(AST_WAVEEND);
      }
      break;
    case AST_WAVEEND: {
      Entered();
      const int32_t next = NextChainAlien();
      if (next >= 0) {
        bonus.pickedCell = next;
        Go(AST_SHOCKVIDEO);
      } else {
        Go(AST_PICK);
      }
      break;
    }
    case AST_PAUSE:
      Entered();
      Go(AST_COUNTUP);
      break;
    case AST_COUNTUP:
      Entered();
      Go(AST_AWARD);
      break;
    case AST_AWARD:
      Entered();
      bonus.shownWin = bonus.totalWin;
      Go(AST_DONE);
      break;
    case AST_DONE:
      *GetGameWin() += bonus.totalWin;
      Go(AST_SETUP);
      return true;
    default:
      TraceLog("ERROR!!!!\n");
      Go(AST_SETUP);
      break;
  }
  return false;
}

void OnGlintrockBonusClick(int x, int y) {
  // Clicks count only while RunPick is waiting, so one made during a wave or an explosion is
  // dropped rather than kept for later.
  if (bonus.state.current != AST_PICK || !bonus.pickArmed) return;
  const int32_t w = CellWidth();
  const int32_t h = CellHeight();
  const int32_t left = GridLeft();
  // The limits use whole cells, not the grid's full width and height, because the cell size is an
  // integer division. A click on the leftover pixels would otherwise give a column or row past the
  // last.
  if (x < left || x >= left + kAsteroidColumns * w || y < kAsteroidGridTop ||
      y >= kAsteroidGridTop + kAsteroidRows * h)
    return;
  // A click in the third row and second column gives 2 * kAsteroidColumns + 1.
  const int32_t cell = ((y - kAsteroidGridTop) / h) * kAsteroidColumns + (x - left) / w;
  // A click on an opened cell changes nothing, so a valid choice made earlier in the same frame
  // stands.
  if (Covered(cell)) bonus.pickedCell = cell;
}

void DrawAsteroidGrid() {
  const uint16_t s = bonus.state.current;
  // During the fly-in positions and scales come from flyIn, where an asteroid still waiting has
  // scale 0.
  if (s == AST_FLYIN) {
    for (size_t i = 0; i < bonus.flyIn.size(); ++i) {
      const AsteroidFlyIn& f = bonus.flyIn[i];
      DrawRotatedAsteroid(f.x, f.y, bonus.cells[i].angle, f.scale);
    }
  } else {
    bonus.alienVisible = 0;
    TextureFont* font = GetNumbersFont();
    for (const AsteroidCell& c : bonus.cells) {
      int x = 0, y = 0;
      // The order of these tests matters: an opened cell shows its explosion first, then its alien
      // until the wave has cleared it, and its value last.
      if (c.revealed == 0) {
        CellCorner(c, GetSpriteWidth(kAsteroidSprite), GetSpriteHeight(kAsteroidSprite), x, y);
        DrawRotatedAsteroid(x, y, c.angle, 1.0f);
      } else if (c.exploding != 0) {
        const int id = kExplosionSprite + std::clamp(c.explosionFrame, 0, kExplosionFrames - 1);
        CellCorner(c, GetSpriteWidth(id), GetSpriteHeight(id), x, y);
        DrawSprite(id, x, y);
      } else if (c.alien != 0) {
        // One player serves all the open aliens, so they show the same frame.
        if (bonus.alienVideo) {
          VideoPlayer& v = *bonus.alienVideo;
          CellCorner(c, GetSpriteWidth(kAlienSprite), GetSpriteHeight(kAlienSprite), x, y);
          v.DrawAt(x, y);
          bonus.alienVisible = 1;
        } else {
          CellCorner(c, GetSpriteWidth(kAlienSprite), GetSpriteHeight(kAlienSprite), x, y);
          DrawSprite(kAlienSprite, x, y);
        }
      } else if (font) {
        char text[32];
        FormatMoney(text, sizeof text, c.value);
        font->SetScale(0.75f);
        // Scaled text lands right of where it is asked for by the font's
        // scale offset; taking the offset off centres the value in its cell.
        const int tx = static_cast<int>(static_cast<float>(c.centreX) -
                                        static_cast<float>(font->TextWidth(text)) / 2.0f) -
                       static_cast<int>(font->ScaleOffset());
        font->Print(tx, c.centreY, "%s", text);
        // The panel's text below uses the same font at full size.
        font->SetScale(1.0f);
      }
    }
  }
  if (s == AST_COUNTUP || s == AST_AWARD) {
    DrawSprite(kBonusPanelSprite, bonus.panelX, bonus.panelY);
    if (TextureFont* font = GetNumbersFont()) {
      char text[32];
      FormatMoney(text, sizeof text, bonus.shownWin);
      // Centres the text in a field 227 pixels wide that begins 234 pixels into the panel: a text
      // 127 wide starts at 234 + 50 = 284.
      font->Print(bonus.panelX + 234 + (227 - font->TextWidth(text)) / 2, bonus.panelY + 362, "%s", text);
    }
  } else {
    // The first badge's width is used for them all, which keeps the left edge still as the count
    // falls.
    DrawSprite(kFirstPicksBadgeSprite + std::clamp(bonus.picksLeft, 0, kAsteroidPicks),
               (kWindowWidth - GetSpriteWidth(kFirstPicksBadgeSprite)) / 2, 64);
  }
}

void DrawGlintrockBonus() {
  const uint16_t s = bonus.state.current;
  // Nothing is drawn in AST_SETUP, where the cells may still hold the last bonus, nor in AST_DONE.
  if (s != AST_SETUP && s != AST_DONE) DrawAsteroidGrid();
  if (s == AST_PICK) {
    // The hidden phase has to be tested by its number, because RunPick goes on computing a falling
    // alpha from 1 during it.
    if (bonus.blinkCount != 2) DrawSpriteAlpha(kAsteroidPromptSprite, bonus.promptAlpha);
  } else if (s == AST_SHOCKVIDEO || s == AST_SHOCKWAVE) {
    // Drawn after the grid, so the shock lies over the cells, and only for as long as the clip
    // runs.
    if (bonus.shockVideo && bonus.shockVideo->IsPlaying()) bonus.shockVideo->Draw();
  } else if (s == AST_POTSHANDOVER) {
    DrawSprite(kHandOverSprite, (kWindowWidth - GetSpriteWidth(kHandOverSprite)) / 2,
               (kWindowHeight - GetSpriteHeight(kHandOverSprite)) / 2);
  }
}
