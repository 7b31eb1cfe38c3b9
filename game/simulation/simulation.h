// The return-to-player simulation: a bulk mode of the main state
// MG_SIMULATION that plays games with the real game's mathematics (outcome,
// teaser, features, pots, jackpot, repeat, compensation) and none of its
// presentation, in batches of 1000 games, and keeps their statistics in the game
// meters: a live statistics screen, "System\SimOut<stake>.txt" with the
// first 40,000 game wins, and a report written once the run is over and its
// finish was asked for by a touch. Simulated money never reaches the cabinet:
// no stake is taken from it and no win is paid to it. Main thread only.
#pragma once

#include <cstdint>

// The steps of one simulated game, kept between frames; a game starts at
// SIM_STAKE and ends with SIM_BOOKKEEP.
enum SimStep : int32_t {
  SIM_REPEATCHECK = 1,
  SIM_REPEAT = 2,
  SIM_STAKE = 3,
  SIM_OUTCOME = 4,
  SIM_GRID = 5,
  SIM_WINS = 7,
  SIM_FEATURE = 9,
  SIM_GLINTROCK = 10,
  SIM_PICKAREEL = 11,
  SIM_POTS = 12,
  SIM_BOOKKEEP = 13,
};

inline constexpr int32_t kSimBatchGames = 1000;
inline constexpr int64_t kSimDefaultRunGames = 100'000'000;
inline constexpr int64_t kSimOutGames = 40'000;
// The stake a run asks the cabinet for unless told otherwise; a category
// whose stake list ends below it runs at the list's first stake.
inline constexpr int32_t kSimDefaultStake = 200;
inline constexpr const char* kSimStatsReportPath = "C:\\OrchardglowStats\\Pairpeel Stats.txt";
// Written to standard output, with the games played, once the run's games
// are all played and the screen shows their final figures.
inline constexpr const char* kSimRunCompleteLine = "SIMULATION RUN COMPLETE - GAMES";
// Written to standard output every half a second of the clock while the
// run plays, as "<line> <played> OF <asked for> - SECONDS <since its start>".
inline constexpr const char* kSimProgressLine = "SIMULATION PROGRESS - GAMES";

// Win multiples (game win / stake, whole) by band, both bounds included; the
// first band that holds a multiple takes it.
struct WinRangeBand {
  int32_t lower;
  int32_t upper;
};
inline constexpr int32_t kWinRangeBands = 10;
extern const WinRangeBand WinRange[kWinRangeBands];

// The operator's entry, read at the game's open: GAME_SIMULATE=<games> runs
// that many games in MG_SIMULATION instead of the normal flow, at the stake
// GAME_SIMULATE_STAKE=<pence> when given. True (and the run set) when
// GAME_SIMULATE holds a whole number above 0.
bool ReadSimulationRequest();
// The run's length and stake for the next StartSimulation (tests, the
// entry); a length of 0 or less restores 100,000,000 games.
void SetSimulationRun(int64_t games, int32_t stake = kSimDefaultStake);
int64_t GetSimulationRunGames();

// On entering MG_SIMULATION: the stake (it and the maximum prize are read
// from the cabinet here, once for the run), fresh meters, the statistics font,
// the finish area, the simulation flag, a deleted SimOut file, and frames
// that no longer wait for the display or the frame-rate limit.
void StartSimulation();
// Once a frame: batches of 1000 games back to back for a fifth of a second
// (or to the run's end), so that the statistics are drawn some five times a
// second. The second screen is drawn in the run's first frame only, and
// again once the run is over, when the frames go back to their pace. While
// the run plays, a frame that ends half a second or more after the last
// progress line writes the next one. True
// once the run has ended, the finish was asked for and the report is
// written; the state machine then quits.
bool RunSimulationBatch();
// MG_SIMULATION's drawing on the main screen.
void DrawSimulationStats();
// MG_SIMULATION's touch handler: a touch anywhere on the main screen (row
// BTN_SCREEN) asks for the finish. True when the touch hit.
bool OnSimulationFinishClick(int x, int y);

// Plays whole games through the step machine until `games` more are
// complete, without the batch limit or the SimOut file (the per-frame batch
// uses it; so do the tests and the benchmark). Returns the games played.
int64_t PlaySimulatedGames(int64_t games);
// One step of the machine; true when it completed a game.
bool RunSimulationStep();

// The line-win meters of the grid's winning lines.
void CountSymbolWins(const int32_t* grid);
// The game win's band meters.
void CountWinRange();
void WriteStatsLog();

int32_t GetSimStep();
int64_t GetSimulatedGamesPlayed();
bool IsSimulationFinishRequested();
// What the run's base-game wins came to: the simulation's own account of
// the money a played game would have paid, kept instead of paying it.
int64_t GetSimulatedBaseWinsPaid();
// The SimOut file's game path for the stake in force.
const char* GetSimOutPath();

// Meter numbers the simulation fills.
enum SimMeter : uint16_t {
  SIM_METER_GAMES = 0,
  SIM_METER_CASH_IN = 1,
  SIM_METER_CASH_OUT = 2,
  SIM_METER_WINNING_GAMES = 3,
  SIM_METER_BASE_WINS = 4,
  SIM_METER_SET_WINS = 5,  // + band set 0..2
  SIM_METER_SEARCHES = 8,
  SIM_METER_SET0_GAME_WINS = 9,
  SIM_METER_LINE_COUNTS = 14,  // + 3 x symbol + (count - 3), symbols 0..5
  SIM_METER_TOP_COUNTS = 32,   // + (count - 2), symbol 6
  SIM_METER_LINE_SUMS = 39,
  SIM_METER_TOP_SUMS = 57,
  SIM_METER_HIGHEST_WIN = 86,
  SIM_METER_RANGE_WINS = 89,  // + band
  SIM_METER_ABOVE_RANGE = 99,
  SIM_METER_RANGE_GAMES = 100,  // + band
  SIM_METER_COMP_HIGH = 181,
  SIM_METER_COMP_LOW = 182,
  SIM_METER_COMP_DRIFT = 183,
  SIM_METER_INDEX_HIGH = 184,
};
