// The asteroid pick bonus: 24 asteroids in a 6 x 4 grid, each hiding a cash
// value, two to six of them an alien. Three picks; a picked alien's shock
// wave opens up to three more asteroids, and aliens it opens send waves of
// their own. The opened values, capped at the maximum prize, are counted up
// and added to the game's win. With the asteroids-and-pots feature the screen
// is only a lead-in: the first pick hands over to the pots bonus.
//
// The screen (RunGlintrockBonus, DrawGlintrockBonus, OnGlintrockBonusClick)
// and its simulation twin (SimulateGlintrockBonus) share one bonus state and
// make the same draws on GameRandom in the same order, except the twin's own
// pick draws, which stand in for the player. Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "engine/audio/sound.h"
#include "engine/base/timers.h"
#include "engine/render/screen.h"
#include "gamemath/weighted.h"

class VideoPlayer;

enum AsteroidState : uint16_t {
  AST_SETUP = 0,
  AST_FLYIN = 1,
  AST_PICK = 2,
  AST_EXPLODE = 3,
  AST_SHOW = 4,
  AST_CHECK = 5,
  AST_SHOCKVIDEO = 6,
  AST_SHOCKWAVE = 7,
  AST_WAVEEND = 8,
  AST_PAUSE = 9,
  AST_COUNTUP = 10,
  AST_AWARD = 11,
  AST_POTSHANDOVER = 13,
  AST_DONE = 14,
};

inline constexpr int32_t kAsteroidColumns = 6;
inline constexpr int32_t kAsteroidRows = 4;
inline constexpr int32_t kAsteroidCells = kAsteroidColumns * kAsteroidRows;
inline constexpr int32_t kAsteroidGridWidth = kWindowWidth;
inline constexpr int32_t kAsteroidGridHeight = 497;
inline constexpr int32_t kAsteroidGridTop = 177;
inline constexpr int32_t kAsteroidPicks = 3;

// Wave directions, as bits of the direction set.
enum WaveDirection : uint8_t { WAVE_UP = 1, WAVE_LEFT = 2, WAVE_RIGHT = 4, WAVE_DOWN = 8 };

struct AsteroidCell {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  int32_t centreX = 0, centreY = 0;
  int32_t value = 0;  // pence
  uint8_t revealed = 0;
  uint8_t alien = 0;  // holds an alien that has not sent its wave yet
  uint8_t exploding = 0;
  GameTimer frameTimer;  // explosion frames, then the hold after a pick
  int32_t explosionFrame = 0;
  float driftX = 0, driftY = 0;
  float angle = 0;
  float spinStep = 1;
  float driftStepX = 0.2f, driftStepY = 0.25f;
};

struct AsteroidFlyIn {
  int32_t x = 0, y = 0;
  int32_t dx = 0, dy = 0;
  GameTimer delayTimer;
  GameTimer flightTimer;
  uint8_t landed = 0;
  uint8_t launched = 0;
  float scale = 0;
};

struct GlintrockBonusState {
  StateVar state;
  int32_t picksLeft = 0;
  int32_t pickedCell = -1;
  int32_t totalWin = 0;
  int32_t shownWin = 0;
  float promptAlpha = 1;
  int32_t blinkCount = 0;
  uint8_t waveDirections = 0;
  int32_t waveStepsLeft = 0;
  int32_t wavePositions[4] = {};  // up, left, right, down
  int32_t originX = 0, originY = 0;
  int32_t panelX = 0, panelY = 0;
  std::unique_ptr<VideoPlayer> alienVideo;
  std::unique_ptr<VideoPlayer> shockVideo;
  uint8_t alienVisible = 0;
  GameTimer sequenceTimer;
  GameTimer blinkTimer;
  GameTimer pickTimeout;
  // The pick prompt has made its entry step and waits for a pick; a click
  // before it would be wiped by that step.
  bool pickArmed = false;
  std::array<AsteroidCell, kAsteroidCells> cells;
  std::array<AsteroidFlyIn, kAsteroidCells> flyIn;
};

// The one bonus, for the screen, the twin and the tests.
GlintrockBonusState& GetGlintrockBonus();

// Game open: the grid, each asteroid's drift and spin (drawn once for every
// later bonus), the sounds, the panel; the bonus at its set-up.
void OpenGlintrockBonus();
void CloseGlintrockBonus();
// One frame of the bonus; true once, on the frame it ends, with the total
// added to the game's win.
bool RunGlintrockBonus(float t);
void DrawGlintrockBonus();
// A touch of the main window: a covered asteroid becomes the pick while the
// prompt waits.
void OnGlintrockBonusClick(int x, int y);
// One step of the bonus without pictures, sound, time or input; true when
// done, with the total added to the game's win.
bool SimulateGlintrockBonus();

// The bonus's draws: the value band, the 24 values and the aliens; and the
// fly-in's start. The pots twin calls it too, so that it decides its pot on
// the generator position the presented asteroid lead-in leaves.
void SetupGlintrockBonus();
// The band table of a category and stake index. A pair without a row of its
// own (category C at the fourth stake, or a stake index past the table)
// takes the nearest row below it; a category outside the table is taken as C.
const WeightedPickRow* AsteroidBandTable(int32_t category, int32_t stakeIndex);
// Cells not opened, aliens included.
int32_t CountCoveredAsteroids();
// The time-out's pick: the cheapest covered non-alien, the lowest index on
// equal values; when only aliens are covered, the cheapest of them; -1 when
// nothing is covered.
int32_t PickCheapestAsteroid();
void ExplodeAsteroid(int32_t cell);
// Where a wave that came back to its origin opens an asteroid.
int32_t PickWaveTarget();
// The opened values, capped at the maximum prize.
int32_t SumAsteroidWin();
// The twin's pick: up to 99 draws for a covered cell, else the lowest-index
// covered one.
int32_t SimulateAsteroidPick();
void UpdateAsteroidMotion(float t);
void DrawAsteroidGrid();
