#include "game/simulation/simulation.h"

#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "engine/core/frame.h"
#include "engine/files/file_system.h"
#include "engine/files/log_file.h"
#include "engine/files/meter_store.h"
#include "engine/files/paths.h"
#include "engine/files/trace.h"
#include "engine/graphics/bitmap_font.h"
#include "engine/graphics/buttons.h"
#include "engine/render/render_target.h"
#include "engine/render/screen.h"
#include "engine/sys/system.h"
#include "game/common/button_ids.h"
#include "game/common/game_state.h"
#include "game/common/media_names.h"
#include "game/common/stake_index.h"
#include "game/features/glintrock_bonus.h"
#include "game/features/pick_a_reel.h"
#include "game/features/planet_pots_bonus.h"
#include "game/features/repeat_feature.h"
#include "game/reels/game_reels.h"
#include "game/screens/paytable_display.h"
#include "gamemath/category.h"
#include "gamemath/compensation.h"
#include "gamemath/feature_select.h"
#include "gamemath/game_config.h"
#include "gamemath/outcome.h"
#include "gamemath/planet_pots.h"
#include "gamemath/win_eval.h"
#include "hostlink/cabinet_interface.h"

const WinRangeBand WinRange[kWinRangeBands] = {
    {0, 1}, {1, 2}, {2, 3}, {3, 5}, {5, 10}, {10, 20}, {20, 30}, {30, 50}, {50, 99}, {100, 10000},
};

namespace {

constexpr const char* kSimulateEnv = "GAME_SIMULATE";
constexpr const char* kSimulateStakeEnv = "GAME_SIMULATE_STAKE";

// The run's sub-state: the step of the game in play, the games played and
// asked for, the stake, the finish request, the game's base win, the reel
// set in use, the base wins paid, the per-game output file, the stake and
// maximum prize read for the step machine, and how the frames ran before.
struct SimulationState {
  int32_t step = SIM_STAKE;
  int64_t gamesPlayed = 0;
  int64_t runGames = kSimDefaultRunGames;
  int32_t runStake = kSimDefaultStake;
  bool finishRequested = false;
  int32_t baseWin = 0;
  int32_t setInUse = 0;
  int64_t baseWinsPaid = 0;
  char simOutPath[kMaxPath] = {};
  FILE* simOut = nullptr;
  // The stake and the maximum prize, asked of the cabinet when a call of the
  // step machine's entry points begins (a frame's batches, a stretch of
  // games) instead of at every use within it.
  int32_t stakePence = 0;
  int32_t maxPrize = 0;
  // The frame-rate limit in force before the run, restored once it is over.
  float limitBeforeRun = 0.0f;
  // Set once the screens have been drawn in the run's first frame.
  bool firstFrameDrawn = false;
  // The clock at the run's start and at its last progress line.
  uint64_t startTicks = 0;
  uint64_t progressTicks = 0;
};
SimulationState sim;

// How long a frame plays batches before the statistics are drawn: the
// drawing (software GL here) costs ten times a batch, so drawing after each
// batch would hold the run to a fraction of its pace; five drawings a
// second (four on a machine whose drawing takes 50 ms) keep the figures
// live and a touch answered.
constexpr double kBatchSeconds = 0.2;

// How often a running run tells its games played on standard output, for
// an operator's script to show how far it is. It is looked at once a frame,
// after the batches, so the games themselves never wait on it.
constexpr double kProgressSeconds = 0.5;

// The statistics screen's font.
struct SimulationMedia {
  std::unique_ptr<BitmapFont> statsFont;
};
SimulationMedia media;

int32_t& GameWin() { return *GetGameWin(); }

int32_t CabinetStake() {
  CabinetInterface* cabinet = GetCabinetInterface();
  return cabinet ? cabinet->GetStake() : 0;
}

int32_t Stake() { return sim.stakePence; }

void ReadRunValues() {
  sim.stakePence = CabinetStake();
  sim.maxPrize = MaxPrize();
}

// The second screen shows nothing that changes during the run: once it has
// been drawn in the run's first frame it is neither cleared nor swapped
// again until the run is over.
void HoldSecondScreens(bool hold) {
  if (!RenderTargets || RenderTargetCount < 2 || RenderTargets[0].spanning) return;
  for (int i = 1; i < RenderTargetCount; ++i) RenderTargets[i].skipSwap = hold ? 1 : 0;
}

void Bookkeep() {
  const int32_t win = GameWin();
  TakeWinFromComp(win);
  if (SimulationLog.Active())
    SimulationLog.Printf("%d, %d, %d,\n", GameMeters.GetLow32(SIM_METER_GAMES), sim.baseWin, 0);
  GameMeters.Add(SIM_METER_CASH_OUT, win);
  GameMeters.StoreIfHigher(SIM_METER_HIGHEST_WIN, win);
  CountWinRange();
  if (sim.setInUse == 0) GameMeters.Add(SIM_METER_SET0_GAME_WINS, win);
  ++sim.gamesPlayed;
  const CompMeter* stakeMeter = GetCompMeter(GetStakeIndex());
  const int64_t v = stakeMeter ? stakeMeter->Value() : 0;
  GameMeters.StoreIfHigher(SIM_METER_INDEX_HIGH, GetGameIndexValue());
  GameMeters.StoreIfHigher(SIM_METER_COMP_HIGH, v);
  GameMeters.StoreIfLower(SIM_METER_COMP_LOW, v);
  GameMeters.Set(SIM_METER_COMP_DRIFT, v - (GameMeters.Get(SIM_METER_CASH_IN) * GetRtp() -
                                            GameMeters.Get(SIM_METER_CASH_OUT) * 100));
  if (GetMachineCategory() == CATEGORY_C && sim.gamesPlayed % kSimBatchGames == 0) FlushComp();
  if (sim.simOut) {
    std::fprintf(sim.simOut, "[%" PRId64 "] = %d\n", sim.gamesPlayed, win);
    if (sim.gamesPlayed >= kSimOutGames) {
      std::fclose(sim.simOut);
      sim.simOut = nullptr;
    }
  }
  GameWin() = 0;
}

}  // namespace

namespace {

bool Step() {
  int32_t* grid = GetResultGrid();
  switch (sim.step) {
    case SIM_REPEATCHECK:
      sim.step = GetOfferRepeat() ? SIM_REPEAT : SIM_STAKE;
      break;
    case SIM_REPEAT:
      SimulateRepeat();
      sim.step = SIM_STAKE;
      break;
    case SIM_STAKE:
      sim.baseWin = 0;
      GameMeters.Add(SIM_METER_CASH_IN, Stake());
      FeedStakeComp();
      if (GetOfferRepeat()) {
        // The repeat's win is this game's: it is settled without an outcome.
        ClearOfferRepeat();
        sim.step = SIM_BOOKKEEP;
      } else {
        GameWin() = 0;
        ContributeToPots();
        sim.step = SIM_OUTCOME;
      }
      break;
    case SIM_OUTCOME:
      PredetermineOutcome(grid);
      DecideWildTeaser(grid);
      sim.setInUse = GetBandSetInUse();
      GameMeters.Increment(SIM_METER_GAMES);
      sim.step = SIM_GRID;
      break;
    case SIM_GRID:
      ShowGrid(grid, GetReelSetIndex());
      sim.step = SIM_WINS;
      break;
    case SIM_WINS: {
      const int32_t win = CurrentWin();
      if (win != 0) {
        CountSymbolWins(grid);
        GameMeters.Add(SIM_METER_BASE_WINS, win);
        GameMeters.Add(static_cast<uint16_t>(SIM_METER_SET_WINS + sim.setInUse), win);
        sim.baseWin = win;
      }
      if (sim.baseWin != 0) {
        GameWin() = sim.baseWin < sim.maxPrize ? sim.baseWin : sim.maxPrize;
        // What a played game would pay the cabinet stays in our own account:
        // simulated money must never reach the host or the wallet.
        sim.baseWinsPaid += GameWin();
        GameMeters.Increment(SIM_METER_WINNING_GAMES);
        sim.step = SIM_BOOKKEEP;
      } else {
        sim.step = IsFeatureTriggered() ? SIM_FEATURE : SIM_BOOKKEEP;
      }
      break;
    }
    case SIM_FEATURE:
      SelectFeature();
      switch (GetFeatureType()) {
        case FEATURE_PICKAREEL:
          sim.step = SIM_PICKAREEL;
          break;
        case FEATURE_GLINTROCK:
          sim.step = SIM_GLINTROCK;
          break;
        case FEATURE_GLINTROCK_POTS:
          sim.step = SIM_POTS;
          break;
        default:
          sim.step = SIM_BOOKKEEP;
          break;
      }
      break;
    case SIM_GLINTROCK:
      if (SimulateGlintrockBonus()) sim.step = SIM_BOOKKEEP;
      break;
    case SIM_PICKAREEL:
      if (SimulatePickAReel()) sim.step = SIM_BOOKKEEP;
      break;
    case SIM_POTS:
      if (SimulatePlanetPotsBonus()) sim.step = SIM_BOOKKEEP;
      break;
    case SIM_BOOKKEEP:
      Bookkeep();
      sim.step = SIM_REPEATCHECK;
      return true;
    default:
      TraceLog("SIMULATION STEP UNKNOWN - %d\n", sim.step);
      sim.step = SIM_STAKE;
      break;
  }
  return false;
}

}  // namespace

bool RunSimulationStep() {
  ReadRunValues();
  return Step();
}

int64_t PlaySimulatedGames(int64_t games) {
  ReadRunValues();
  int64_t done = 0;
  while (done < games)
    if (Step()) ++done;
  return done;
}

void CountSymbolWins(const int32_t* grid) {
  const int32_t lines = LineCount();
  for (int32_t line = 0; line < lines; ++line) {
    const int32_t prize = GetLineWin(line, grid);
    if (prize == 0) continue;
    const int32_t symbol = GetFruitLineWin(line, grid);
    const int32_t count = NumFruitsInLineWin(line, grid);
    if (symbol >= 0 && symbol <= 5 && count >= 3 && count <= 5) {
      const int32_t k = 3 * symbol + (count - 3);
      GameMeters.Increment(static_cast<uint16_t>(SIM_METER_LINE_COUNTS + k));
      GameMeters.Add(static_cast<uint16_t>(SIM_METER_LINE_SUMS + k), prize);
    } else if (symbol == 6 && count >= 2 && count <= 5) {
      GameMeters.Increment(static_cast<uint16_t>(SIM_METER_TOP_COUNTS + count - 2));
      GameMeters.Add(static_cast<uint16_t>(SIM_METER_TOP_SUMS + count - 2), prize);
    }
  }
}

void CountWinRange() {
  const int32_t stake = Stake();
  const int32_t win = GameWin();
  // Most games win nothing: they are done with before the division.
  if (stake <= 0 || win == 0) return;
  const int32_t m = win / stake;
  if (m == 0) return;
  for (int32_t i = 0; i < kWinRangeBands; ++i) {
    if (WinRange[i].lower <= m && m <= WinRange[i].upper) {
      GameMeters.Add(static_cast<uint16_t>(SIM_METER_RANGE_WINS + i), win);
      GameMeters.Increment(static_cast<uint16_t>(SIM_METER_RANGE_GAMES + i));
      return;
    }
  }
  GameMeters.Add(SIM_METER_ABOVE_RANGE, win);
}

bool ReadSimulationRequest() {
  const char* games = std::getenv(kSimulateEnv);
  if (!games || !*games) return false;
  char* end = nullptr;
  const long long n = std::strtoll(games, &end, 10);
  if (*end != '\0' || n <= 0) {
    TraceLog("%s=%s is not a number of games - no simulation\n", kSimulateEnv, games);
    return false;
  }
  int32_t stake = kSimDefaultStake;
  if (const char* s = std::getenv(kSimulateStakeEnv); s && *s) {
    const long v = std::strtol(s, &end, 10);
    if (*end == '\0' && v > 0 && v <= 100000) stake = static_cast<int32_t>(v);
  }
  SetSimulationRun(n, stake);
  return true;
}

void SetSimulationRun(int64_t games, int32_t stake) {
  sim.runGames = games > 0 ? games : kSimDefaultRunGames;
  sim.runStake = stake;
}

int64_t GetSimulationRunGames() { return sim.runGames; }

void StartSimulation() {
  if (CabinetInterface* cabinet = GetCabinetInterface()) cabinet->SetStake(sim.runStake);
  SyncStakeOffset();
  ReadRunValues();
  sim.firstFrameDrawn = false;
  sim.gamesPlayed = 0;
  sim.baseWinsPaid = 0;
  sim.finishRequested = false;
  sim.step = SIM_STAKE;
  sim.startTicks = QueryClockTicks();
  sim.progressTicks = sim.startTicks;
  ResetPaytableDisplay();
  media.statsFont = std::make_unique<BitmapFont>(kSystemFontName);
  EnableButton(BTN_SCREEN);
  GameMeters.Reset();
  // The run stays at the normal priority: the host link's thread must keep
  // its share of a small machine. What keeps the run fast is that its frames
  // wait neither for the display nor for the frame-rate limit.
  TraceLog("Current thread priority is 0x%x\n", 0);
  sim.limitBeforeRun = GetFrameRateLimit();
  SetFrameRateLimit(0.0f);
  SetSwapInterval(false);
  SetReelsVisible(false);
  SetCompSimulationFlag(true);
  std::snprintf(sim.simOutPath, sizeof sim.simOutPath, "System\\SimOut%d.txt", Stake());
  RemoveFile(sim.simOutPath);
}

namespace {

void WriteProgress(uint64_t now) {
  const double ticks = static_cast<double>(QueryClockFrequency());
  if (static_cast<double>(now - sim.progressTicks) < kProgressSeconds * ticks) return;
  sim.progressTicks = now;
  std::printf("%s %" PRId64 " OF %" PRId64 " - SECONDS %.2f\n", kSimProgressLine, sim.gamesPlayed,
              sim.runGames, static_cast<double>(now - sim.startTicks) / ticks);
  std::fflush(stdout);
}

}  // namespace

bool RunSimulationBatch() {
  const bool running = sim.gamesPlayed < sim.runGames;
  if (running && sim.firstFrameDrawn) HoldSecondScreens(true);
  sim.firstFrameDrawn = true;
  if (sim.gamesPlayed < kSimOutGames) sim.simOut = OpenFile(sim.simOutPath, "a");
  ReadRunValues();
  const uint64_t start = QueryClockTicks();
  const auto budget = static_cast<uint64_t>(kBatchSeconds * static_cast<double>(QueryClockFrequency()));
  while (sim.gamesPlayed < sim.runGames) {
    int32_t done = 0;
    while (done < kSimBatchGames && sim.gamesPlayed < sim.runGames)
      if (Step()) ++done;
    if (QueryClockTicks() - start >= budget) break;
  }
  if (sim.simOut) {
    std::fclose(sim.simOut);
    sim.simOut = nullptr;
  }
  if (sim.gamesPlayed < sim.runGames) WriteProgress(QueryClockTicks());
  if (running && sim.gamesPlayed >= sim.runGames) {
    // The run is over: the screens are drawn as before, at the pace the
    // frames kept before it, while the program waits for the touch. The line
    // tells an operator's script that the screen now shows the final
    // figures, which the report leaves out (the hit frequency, the ranges).
    HoldSecondScreens(false);
    SetFrameRateLimit(sim.limitBeforeRun);
    std::printf("%s %" PRId64 "\n", kSimRunCompleteLine, sim.gamesPlayed);
    std::fflush(stdout);
  }
  if (sim.gamesPlayed >= sim.runGames && sim.finishRequested) {
    WriteStatsLog();
    return true;
  }
  return false;
}

bool OnSimulationFinishClick(int x, int y) {
  // The screen area is neither lit nor active in this mode, so the row's own
  // hit test would refuse every touch; and its rectangle, laid out for the
  // design screen, covers only part of a scaled window. The touch counts
  // anywhere on the main screen while the area is enabled.
  if (!IsButtonEnabled(BTN_SCREEN)) return false;
  ButtonRect r;
  if (const Button* area = GetButton(BTN_SCREEN)) area->GetRect(r);
  const bool inArea = x >= r.x0 && x <= r.x1 && y >= r.y0 && y <= r.y1;
  const bool inWindow = x >= 0 && y >= 0 && x < ScreenMetrics.windowWidth && y < ScreenMetrics.windowHeight;
  const bool hit = inArea || inWindow;
  if (hit) sim.finishRequested = true;
  return hit;
}

int32_t GetSimStep() { return sim.step; }
int64_t GetSimulatedGamesPlayed() { return sim.gamesPlayed; }
bool IsSimulationFinishRequested() { return sim.finishRequested; }
int64_t GetSimulatedBaseWinsPaid() { return sim.baseWinsPaid; }
const char* GetSimOutPath() { return sim.simOutPath; }

namespace {

double M(uint16_t meter) { return static_cast<double>(GameMeters.Get(meter)); }

// A quotient of meters that have not counted anything yet shows 0.
double Ratio(double a, double b) { return b == 0.0 ? 0.0 : a / b; }

// The meter as a percentage of the cash in, in single precision.
double Percent(uint16_t meter) {
  const float cashIn = static_cast<float>(GameMeters.Get(SIM_METER_CASH_IN));
  return cashIn == 0.0f ? 0.0
                        : static_cast<double>(static_cast<float>(GameMeters.Get(meter)) / cashIn * 100.0f);
}

// Lines of the statistics screen in window pixels: a left column of figures,
// a second and third column beside some of them, and the compensation meters
// in three columns at the foot, all inside the 1024 x 768 window.
constexpr float kStatsScale = 0.62f;
constexpr int kPitch = 20;
constexpr int kCol2 = 260;
constexpr int kCol3 = 520;
constexpr int kCol4 = 770;
constexpr int kHalf = 500;
constexpr int kRangeCol2 = 380;

void Line(int x, int y, const char* format, ...) __attribute__((format(printf, 3, 4)));
void Line(int x, int y, const char* format, ...) {
  char text[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  media.statsFont->Print(text, x, y);
}

// The three (or four) line-win percentages of a LOW or HIGH line.
void OakLine(int x, int y, const char* name, uint16_t first) {
  Line(x, y, "%s = 3OAK  %.03f     4OAK  %.03f     5OAK  %.03f", name, Percent(first), Percent(first + 1),
       Percent(first + 2));
}

}  // namespace

void DrawSimulationStats() {
  if (!media.statsFont) return;
  media.statsFont->SetScale(kStatsScale, kStatsScale);
  media.statsFont->SetColour(1.0f, 1.0f, 1.0f, 1.0f);
  const int32_t stake = Stake();
  const int32_t stakeIndex = GetStakeIndex();
  int y = 22;
  Line(10, y, "OVERALL RTP = %.02f", Percent(SIM_METER_CASH_OUT));
  Line(kCol2, y, "NUMBER OF GAMES = %" PRId64, sim.gamesPlayed);
  Line(kCol3, y, "CASH IN - %" PRId64, GameMeters.Get(SIM_METER_CASH_IN));
  Line(kCol4, y, "CASH OUT - %" PRId64, GameMeters.Get(SIM_METER_CASH_OUT));
  y += kPitch;
  Line(10, y, "HIT FREQUENCY = 1 IN %.02f", Ratio(M(SIM_METER_GAMES), M(SIM_METER_WINNING_GAMES)));
  Line(kCol2, y, "MAIN = %" PRId64 " - L%d", GetCompValue(stakeIndex), GetCompLevel(stakeIndex));
  Line(kCol3, y, "STAKE = %d", stake);
  // The scatter meters count nothing in this game: their wins read 0 and
  // their frequencies, which would divide by them, are not shown.
  y += kPitch + 6;
  Line(10, y, "3 SCA_1 WINS = %d.%02d", static_cast<int>(GameMeters.Get(61) / 100),
       static_cast<int>(GameMeters.Get(61) % 100));
  y += kPitch;
  Line(10, y, "3 SCA_2 WINS = %" PRId64, GameMeters.Get(63));
  Line(kCol2, y, "4 SCA_2 WINS = %" PRId64, GameMeters.Get(64));
  Line(kCol3, y, "5 SCA_2 WINS = %" PRId64, GameMeters.Get(65));
  y += kPitch + 6;
  for (int32_t i = 0; i < kWinRangeBands; ++i, y += kPitch) {
    Line(10, y, "WIN RANGE %d   (%dX TO %dX)   =   %.02f%%", i + 1, WinRange[i].lower, WinRange[i].upper,
         Percent(static_cast<uint16_t>(SIM_METER_RANGE_WINS + i)));
    Line(kRangeCol2, y, "WIN RANGE %d   (%dX TO %dX)   =  1 IN %.02f", i + 1, WinRange[i].lower,
         WinRange[i].upper,
         Ratio(static_cast<double>(sim.gamesPlayed), M(static_cast<uint16_t>(SIM_METER_RANGE_GAMES + i))));
  }
  y += 6;
  for (int s = 0; s < 3; ++s, y += kPitch) {
    const uint16_t m = static_cast<uint16_t>(SIM_METER_SET_WINS + s);
    Line(10, y, "REEL SET %d WIN VALUE = %" PRId64 ", WHICH IS %.02f%%", s, GameMeters.Get(m), Percent(m));
  }
  Line(10, y, "BASE GAME WIN VALUE = %" PRId64 ", WHICH IS %.02f%%", GameMeters.Get(SIM_METER_BASE_WINS),
       Percent(SIM_METER_BASE_WINS));
  if (GameMeters.Get(SIM_METER_HIGHEST_WIN) != 0 && stake > 0)
    Line(kHalf, y, "MAX WIN = %.02f X STAKE", M(SIM_METER_HIGHEST_WIN) / stake);
  y += kPitch + 6;
  Line(10, y, "TOTAL WINS METER = %" PRId64, GameMeters.Get(SIM_METER_CASH_OUT));
  Line(kHalf, y, "FEATURE WINS METER = %" PRId64, GameMeters.Get(134));
  y += kPitch + 6;
  // Each line takes the meters of its 3OAK, 4OAK and 5OAK fields in order.
  OakLine(10, y, "LOW4", 36);
  OakLine(kHalf, y, "LOW3", 39);
  y += kPitch;
  OakLine(10, y, "LOW2", 42);
  OakLine(kHalf, y, "LOW1", 45);
  y += kPitch;
  OakLine(10, y, "HIGH4", 48);
  OakLine(kHalf, y, "HIGH3", 51);
  y += kPitch;
  OakLine(10, y, "HIGH2", 54);
  Line(kHalf, y, "HIGH1 = 2OAK  %.03f     3OAK  %.03f     4OAK  %.03f     5OAK  %.03f", Percent(57),
       Percent(58), Percent(59), Percent(60));
  y += kPitch;
  Line(10, y, "SCA1 = 3OAK  %.03f", Percent(61));
  Line(kHalf, y, "SCA2 = 3OAK  %.03f     4OAK  %.03f     5OAK  %.03f", Percent(63), Percent(64), Percent(65));
  y += kPitch + 6;
  Line(10, y, "STACK MAX - %" PRId64 "    CUR - %d", GameMeters.Get(SIM_METER_INDEX_HIGH),
       GetGameIndexValue());
  y += kPitch;
  Line(10, y, "COMP - MAX - %" PRId64 "    MIN - %" PRId64 "    CUR - %" PRId64 "    VAR - %" PRId64,
       GameMeters.Get(SIM_METER_COMP_HIGH) / 100, GameMeters.Get(SIM_METER_COMP_LOW) / 100,
       GetCompValue(stakeIndex) / 100, GameMeters.Get(SIM_METER_COMP_DRIFT));
  y += kPitch + 8;
  constexpr int kCompRows = 7;
  for (int32_t i = 0; i < COMP_METER_COUNT; ++i) {
    char line[128];
    if (FormatCompMeterLine(i, line, static_cast<int>(sizeof line)) > 0)
      media.statsFont->Print(line, 10 + (i / kCompRows) * 340, y + (i % kCompRows) * kPitch);
  }
  if (sim.finishRequested) {
    Line(10, 760, "%s",
         sim.gamesPlayed >= sim.runGames ? "WRITING THE REPORT"
                                         : "FINISH REQUESTED - THE REPORT FOLLOWS THE RUN");
  } else if (sim.gamesPlayed >= sim.runGames) {
    Line(10, 760, "RUN COMPLETE - TOUCH THE SCREEN TO WRITE THE REPORT AND FINISH");
  }
}

void WriteStatsLog() {
  LogFile log(kSimStatsReportPath, false);
  const int64_t cashIn = GameMeters.Get(SIM_METER_CASH_IN);
  const int64_t cashOut = GameMeters.Get(SIM_METER_CASH_OUT);
  const double payout = static_cast<double>(cashOut) / static_cast<double>(cashIn > 0 ? cashIn : 1) * 100.0;
  log.Printf("Stats Data Log\n==============\n");
  log.Printf("Number of games played:\t%" PRId64 "\n", GameMeters.Get(SIM_METER_GAMES));
  log.Printf("Total coins in:\t\t\xA3%.02f\n", static_cast<double>(cashIn) / 100.0);
  log.Printf("Total coins out:\t\xA3%.02f\n", static_cast<double>(cashOut) / 100.0);
  log.Printf("Payout percentage:\t%3.2f%%\n", payout);
  // Rows by name, each with the meters of its 5, 4 and 3 of a kind.
  static constexpr struct {
    const char* name;
    uint16_t first;  // the 3-of-a-kind count meter
  } kRows[] = {{"HEART", 29},  {"SEVEN", 26}, {"MELON", 23}, {"PLUM", 20},
               {"ORANGE", 17}, {"LEMON", 14}, {"CHERRY", 11}};
  log.Printf("\nHits per win\n===================\n");
  log.Printf("Symbol\t\t5 of\t\t4 of\t\t3 of\t\t2 of\t\t1 of\n");
  for (const auto& row : kRows)
    log.Printf("%s\t\t%" PRId64 "\t\t%" PRId64 "\t\t%" PRId64 "\n", row.name, GameMeters.Get(row.first + 2),
               GameMeters.Get(row.first + 1), GameMeters.Get(row.first));
  log.Printf("\nCoins won from Wins\n===================\n");
  log.Printf("Symbol\t\t5 of\t\t4 of\t\t3 of\t\t2 of\t\t1 of\n");
  for (const auto& row : kRows)
    log.Printf("%s\t\t%" PRId64 "\t\t%" PRId64 "\t\t%" PRId64 "\n", row.name, GameMeters.Get(row.first + 27),
               GameMeters.Get(row.first + 26), GameMeters.Get(row.first + 25));
  log.Printf("\nTotal combinations = %" PRId64 "\n", GameMeters.Get(85));
  log.Printf("\nOverall Hits\n================\n");
  log.Printf("REMINDER - Payout percentage:\t%3.2f%%\n", payout);
  const int32_t stake = Stake();
  log.Printf("Highest win (as multiplier of stake = %.02f",
             stake > 0 ? M(SIM_METER_HIGHEST_WIN) / stake : 0.0);
  // The mean would divide by the combinations meter, which nothing counts;
  // the line end it began with still ends the line above.
  log.Printf("\n");
}
