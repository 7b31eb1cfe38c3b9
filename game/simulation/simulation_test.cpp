// The return-to-player simulation in the opened game: its return against the
// compensation's target at every stake, the bookkeeping identities, the
// files it writes, the operator's run from the game's open to the report,
// and game-by-game agreement with the game as it is played.
#include "game/simulation/simulation.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/files/file_system.h"
#include "engine/files/meter_store.h"
#include "engine/graphics/screen_element.h"
#include "engine/testing/test_engine.h"
#include "game/common/stake_index.h"
#include "game/features/glintrock_bonus.h"
#include "game/features/pick_a_reel.h"
#include "game/features/repeat_feature.h"
#include "game/flow/credit.h"
#include "game/flow/game_input.h"
#include "game/reels/game_reels.h"
#include "game/testing/forwarding_cabinet_test_support.h"
#include "game/testing/game_test_support.h"
#include "game/testing/screenshot_test_support.h"
#include "gamemath/category.h"
#include "gamemath/compensation.h"
#include "gamemath/feature_select.h"
#include "gamemath/game_config.h"
#include "gamemath/outcome.h"
#include "gamemath/planet_pots.h"
#include "gamemath/random.h"
#include "gamemath/win_eval.h"
#include "hostlink/hw_interface.h"

namespace {

namespace fs = std::filesystem;
using gametest::GameTest;
using gametest::InState;

// Everything the balances hold, in hundredths of a penny: the stake
// balances and JACKPOT as they are, the pots and reserves (pence) x 100.
int64_t MoneyInMeters() {
  int64_t sum = 0;
  for (int32_t m = 0; m <= COMP_JACKPOT; ++m) sum += GetCompValue(m);
  for (int32_t m = COMP_BRONZE_POT; m < COMP_METER_COUNT; ++m) sum += GetCompValue(m) * 100;
  return sum;
}

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

fs::path ScreenshotFolder() {
  const char* data = std::getenv("GAME_DATA_DIR");
  const fs::path base = data ? fs::absolute(data).parent_path() : fs::temp_directory_path();
  fs::path dir = base / "screenshots" / "simulation";
  fs::create_directories(dir);
  return dir;
}

void SaveScreenshotTo(const std::string& name) {
  int w = 0, h = 0;
  const std::vector<std::uint8_t> rgba = ReadScreen(0, w, h);
  EXPECT_TRUE(gametest::WritePng(ScreenshotFolder() / (name + ".png"), rgba, w, h)) << name;
}

// What one simulated run gave, game by game where it matters.
struct RunRecord {
  int64_t games = 0;
  int64_t wonRepeats = 0;
  double sumMultiple = 0, sumSquares = 0;  // game win / stake
};

// Plays `games` games step by step, noting each game's win before it is
// booked and each repeat settled as a game of its own.
RunRecord PlayStepwise(int64_t games) {
  RunRecord r;
  const double stake = GlobalHWInterface->GetStake();
  while (r.games < games) {
    const int32_t step = GetSimStep();
    if (step == SIM_STAKE && GetOfferRepeat()) ++r.wonRepeats;
    if (step == SIM_BOOKKEEP) {
      const double m = *GetGameWin() / stake;
      r.sumMultiple += m;
      r.sumSquares += m * m;
    }
    if (RunSimulationStep()) ++r.games;
  }
  return r;
}

class Simulation : public GameTest {
 protected:
  void TearDown() override {
    SetCompSimulationFlag(false);
    SetSimulationRun(0);
    unsetenv("GAME_SIMULATE");
    unsetenv("GAME_SIMULATE_STAKE");
    SetDriveRoot(nullptr);
    GameTest::TearDown();
  }

  // Opens the game in the category, its host giving that category's
  // maximum prize.
  bool OpenIn(const char* category) {
    Close();
    NewHost();
    host().SetCategory(category);
    host().SetStartWallet(100000, 0);
    return Open();
  }
};

TEST(SimulationEntry, OnlyAWholeNumberOfGamesEntersTheSimulation) {
  struct Row {
    const char* games;  // null: not set
    const char* stake;
    bool enters;
    int64_t runGames;
  };
  const Row rows[] = {
      {nullptr, nullptr, false, kSimDefaultRunGames}, {"", nullptr, false, kSimDefaultRunGames},
      {"0", nullptr, false, kSimDefaultRunGames},     {"-5", nullptr, false, kSimDefaultRunGames},
      {"12x", nullptr, false, kSimDefaultRunGames},   {"5000", nullptr, true, 5000},
      {"1000000000", "100", true, 1000000000},        {"7", "lots", true, 7},
  };
  for (const Row& row : rows) {
    SetSimulationRun(0);
    if (row.games)
      setenv("GAME_SIMULATE", row.games, 1);
    else
      unsetenv("GAME_SIMULATE");
    if (row.stake)
      setenv("GAME_SIMULATE_STAKE", row.stake, 1);
    else
      unsetenv("GAME_SIMULATE_STAKE");
    const std::string what = row.games ? row.games : "(unset)";
    EXPECT_EQ(ReadSimulationRequest(), row.enters) << what;
    EXPECT_EQ(GetSimulationRunGames(), row.runGames) << what;
  }
  unsetenv("GAME_SIMULATE");
  unsetenv("GAME_SIMULATE_STAKE");
  SetSimulationRun(0);
}

TEST_F(Simulation, ReturnAtEveryStakeMeetsTheCompensationTargetAndTheBooksBalance) {
  // The balances feed every stake with stake x return-to-player setting and
  // pay every win, and the outcome blocks what a balance cannot cover, so
  // the return is pinned to the setting; the money the balances still hold
  // at the end is the only difference. Each stake gets a run of its own, as
  // an operator runs one simulation per stake.
  constexpr int64_t kGames = 200000;
  constexpr int64_t kSeedGames = 10000;
  struct Row {
    const char* category;
    int32_t categoryId;
  };
  const Row rows[] = {{"C", CATEGORY_C}, {"B4", CATEGORY_B4}};
  for (const Row& row : rows) {
    ASSERT_TRUE(OpenIn(row.category)) << row.category;
    ASSERT_EQ(GetMachineCategory(), row.categoryId);
    const int32_t stakes = StakeCount();
    for (int32_t s = 0; s < stakes; ++s) {
      const int32_t stake = GetStakeList()[s];
      for (const uint32_t seed : {5489u, 1u, 20261216u, 77u}) {
        const bool longRun = seed == 5489u;
        const int64_t games = longRun ? kGames : kSeedGames;
        const std::string what =
            std::string(row.category) + " stake " + std::to_string(stake) + " seed " + std::to_string(seed);
        SetSimulationRun(games, stake);
        StartSimulation();
        ASSERT_EQ(GlobalHWInterface->GetStake(), stake) << what;
        ASSERT_EQ(GetStakeIndex(), s) << what;
        SeedState(seed);
        const int64_t moneyBefore = MoneyInMeters();
        const RunRecord r = PlayStepwise(games);
        const int64_t cashIn = GameMeters.Get(SIM_METER_CASH_IN);
        const int64_t cashOut = GameMeters.Get(SIM_METER_CASH_OUT);
        EXPECT_EQ(cashIn, static_cast<int64_t>(stake) * r.games) << what << ": every game takes its stake";
        EXPECT_EQ(GameMeters.Get(SIM_METER_GAMES), r.games - r.wonRepeats)
            << what << ": a won repeat is a game without an outcome";
        const int64_t v = GetCompValue(s);
        EXPECT_EQ(GameMeters.Get(SIM_METER_COMP_DRIFT), v - (cashIn * GetRtp() - cashOut * 100)) << what;
        EXPECT_EQ(MoneyInMeters() - moneyBefore, cashIn * GetRtp() - cashOut * 100)
            << what << ": the balances gain the stakes' share and lose the wins, nothing else";
        EXPECT_LE(GameMeters.Get(SIM_METER_COMP_LOW), v) << what;
        EXPECT_GE(GameMeters.Get(SIM_METER_COMP_HIGH), v) << what;
        int64_t rangeWins = GameMeters.Get(SIM_METER_ABOVE_RANGE);
        for (int i = 0; i < kWinRangeBands; ++i) rangeWins += GameMeters.Get(SIM_METER_RANGE_WINS + i);
        EXPECT_LE(rangeWins, cashOut) << what;
        EXPECT_LE(GetSimulatedBaseWinsPaid(), cashOut) << what;
        if (!longRun) continue;
        const double n = static_cast<double>(r.games);
        const double mean = r.sumMultiple / n;
        const double sd = std::sqrt(std::max(0.0, r.sumSquares / n - mean * mean));
        const double bound = 2.576 * sd / std::sqrt(n);
        const double rtp = static_cast<double>(cashOut) / static_cast<double>(cashIn);
        const double target = GetRtp() / 100.0;
        std::printf("[ figures  ] category %-2s stake %3d: %" PRId64
                    " games, return %.4f%%, target %.2f%%, "
                    "99%% bound +-%.4f%%\n",
                    row.category, stake, r.games, 100 * rtp, 100 * target, 100 * bound);
        EXPECT_NEAR(rtp, target, bound) << what;
      }
    }
  }
}

TEST_F(Simulation, WinRangeBandsTakeTheirEdgesAndNothingBelowTheStake) {
  ASSERT_TRUE(OpenIn("C"));
  SetSimulationRun(1, 100);
  StartSimulation();
  const int32_t stake = GlobalHWInterface->GetStake();
  ASSERT_EQ(stake, 100);
  struct Row {
    const char* what;
    int32_t win;
    int band;  // -1: no band, 10: above every band
  };
  const Row rows[] = {
      {"nothing won", 0, -1},
      {"below the stake", 99, -1},
      {"exactly the stake: the first band that holds 1", 100, 0},
      {"just below twice the stake", 199, 0},
      {"twice the stake", 200, 1},
      {"five times: the band 3..5 before 5..10", 500, 3},
      {"99 times", 99 * 100, 8},
      {"exactly 100 times", 100 * 100, 9},
      {"101 times", 101 * 100, 9},
      {"exactly 10000 times", 10000 * 100, 9},
      {"10001 times: above every band", 10001 * 100, 10},
  };
  for (const Row& row : rows) {
    GameMeters.Reset();
    *GetGameWin() = row.win;
    CountWinRange();
    for (int i = 0; i < kWinRangeBands; ++i) {
      EXPECT_EQ(GameMeters.Get(SIM_METER_RANGE_WINS + i), i == row.band ? row.win : 0)
          << row.what << " band " << i;
      EXPECT_EQ(GameMeters.Get(SIM_METER_RANGE_GAMES + i), i == row.band ? 1 : 0)
          << row.what << " band " << i;
    }
    EXPECT_EQ(GameMeters.Get(SIM_METER_ABOVE_RANGE), row.band == 10 ? row.win : 0) << row.what;
  }
  *GetGameWin() = 0;
}

TEST_F(Simulation, AWonRepeatIsSettledAsAGameOfItsOwnBeforeTheNextOutcome) {
  ASSERT_TRUE(OpenIn("C"));
  SetSimulationRun(10, 50);
  StartSimulation();
  PlaySimulatedGames(3);
  ASSERT_EQ(GetSimStep(), SIM_REPEATCHECK);
  // A GOLD award left the repeat offered, and the jackpot can pay it.
  GetCompMeter(COMP_JACKPOT)->Set(int64_t{200} * MaxPrize() * 100);
  OfferRepeatAfterGold();
  *GetGameWin() = MaxPrize();
  const int64_t games = GameMeters.Get(SIM_METER_GAMES);
  const int64_t cashIn = GameMeters.Get(SIM_METER_CASH_IN);
  const int64_t cashOut = GameMeters.Get(SIM_METER_CASH_OUT);
  ASSERT_EQ(PlaySimulatedGames(1), 1);
  EXPECT_FALSE(GetOfferRepeat());
  EXPECT_EQ(GetSimulatedGamesPlayed(), 4);
  EXPECT_EQ(GameMeters.Get(SIM_METER_GAMES), games) << "no outcome for the repeat";
  EXPECT_EQ(GameMeters.Get(SIM_METER_CASH_IN), cashIn + 50) << "its stake counts";
  EXPECT_EQ(GameMeters.Get(SIM_METER_CASH_OUT), cashOut + MaxPrize()) << "its win counts";
  EXPECT_EQ(GameMeters.Get(SIM_METER_HIGHEST_WIN), MaxPrize());
  ASSERT_EQ(PlaySimulatedGames(1), 1);
  EXPECT_EQ(GameMeters.Get(SIM_METER_GAMES), games + 1) << "the next game has its outcome";
}

TEST_F(Simulation, CategoryCWritesTheBalancesEveryThousandGamesAndNotBetween) {
  ASSERT_TRUE(OpenIn("C"));
  CompMode = true;
  OpenCompFile();
  SetSimulationRun(5000, 25);
  StartSimulation();
  const fs::path file = "variable/Comp.dat";
  for (int thousand = 1; thousand <= 2; ++thousand) {
    fs::remove(file);
    PlaySimulatedGames(999);
    EXPECT_FALSE(fs::exists(file)) << "no write within the thousand, at game " << GetSimulatedGamesPlayed();
    PlaySimulatedGames(1);
    EXPECT_TRUE(fs::exists(file)) << "written at game " << GetSimulatedGamesPlayed();
  }
  CloseCompFile();
  CompMode = false;
}

// The operator's run: GAME_SIMULATE at the game's open, the run in frames,
// the statistics screen, the touch that finishes it, the report and the
// SimOut file. A touch during the run is kept until the run has ended.
TEST_F(Simulation, OperatorRunFromTheOpenToTheReport) {
  struct Row {
    const char* what;
    int64_t games;
    bool touchEarly;
  };
  const Row rows[] = {
      {"past the SimOut limit, touched at the end", kSimOutGames + 1500, false},
      {"touched during the run", 2500, true},
  };
  for (const Row& row : rows) {
    Close();
    NewHost();
    host().SetStartWallet(5000, 700);
    const fs::path drives = fs::current_path() / "drives";
    fs::remove_all(drives);
    SetDriveRoot(drives.c_str());
    // A SimOut file of an earlier run is gone when the run starts.
    {
      std::ofstream old("System/SimOut25.txt");
      old << "[1] = 12345\nleft over\n";
    }
    setenv("GAME_SIMULATE", std::to_string(row.games).c_str(), 1);
    ASSERT_TRUE(Open()) << row.what;
    ASSERT_TRUE(InState(MG_SIMULATION)) << row.what;
    Frames(1);
    EXPECT_EQ(GlobalHWInterface->GetStake(), 25) << "category C runs at its first stake";
    EXPECT_GE(GetSimulatedGamesPlayed(), 1000) << row.what << ": a frame plays whole batches";
    EXPECT_TRUE(GetSimulatedGamesPlayed() % 1000 == 0 || GetSimulatedGamesPlayed() == row.games)
        << row.what << ": " << GetSimulatedGamesPlayed() << " games, not whole batches of 1000";
    const fs::path report = drives / "c" / "OrchardglowStats" / "Pairpeel Stats.txt";
    if (row.touchEarly) {
      SendTestClick(0, 700, 500);
      ASSERT_TRUE(FramesUntil([] { return IsSimulationFinishRequested(); }, 20000)) << row.what;
    }
    const int framesNeeded = static_cast<int>((row.games + kSimBatchGames - 1) / kSimBatchGames);
    if (!row.touchEarly) {
      Frames(framesNeeded + 3);
      EXPECT_EQ(GetSimulatedGamesPlayed(), row.games) << row.what << ": the run stops at its length";
      EXPECT_TRUE(InState(MG_SIMULATION)) << row.what << ": the finished run waits for the touch";
      EXPECT_FALSE(fs::exists(report)) << row.what;
      SaveScreenshotTo("statistics_run_complete");
      SendTestClick(0, 1010, 750);  // the corner, beyond the design layout's area
    }
    ASSERT_TRUE(FramesUntil([] { return TestQuitSeen(); }, 60000)) << row.what << ": the finish quits";
    EXPECT_EQ(GetSimulatedGamesPlayed(), row.games) << row.what;

    // Nothing of the simulated money went to the host.
    EXPECT_TRUE(Sent("newp").empty()) << row.what;
    EXPECT_TRUE(Sent("endp").empty()) << row.what;
    EXPECT_EQ(host().Credit(), 5000) << row.what;
    EXPECT_EQ(host().Bank(), 700) << row.what;

    const std::string text = ReadFile(report);
    const int64_t games = GameMeters.Get(SIM_METER_GAMES);
    EXPECT_EQ(
        text.rfind("Stats Data Log\n==============\nNumber of games played:\t" + std::to_string(games) + "\n",
                   0),
        0u)
        << row.what << ":\n"
        << text;
    char coins[96];
    std::snprintf(coins, sizeof coins, "Total coins in:\t\t\xA3%.02f\n",
                  static_cast<double>(GameMeters.Get(SIM_METER_CASH_IN)) / 100.0);
    EXPECT_NE(text.find(coins), std::string::npos) << row.what << ": the pound byte and the pounds";
    EXPECT_EQ(text.find("inf"), std::string::npos) << row.what << ": no division by a meter nothing counts";
    EXPECT_EQ(text.find("nan"), std::string::npos) << row.what;
    EXPECT_NE(text.find("Highest win (as multiplier of stake = "), std::string::npos) << row.what;
    EXPECT_EQ(text.back(), '\n') << row.what;

    std::ifstream simOut("System/SimOut25.txt");
    std::string line;
    int64_t n = 0;
    bool inOrder = true;
    while (std::getline(simOut, line)) {
      ++n;
      if (line.rfind("[" + std::to_string(n) + "] = ", 0) != 0) inOrder = false;
    }
    EXPECT_TRUE(inOrder) << row.what << ": one line per game, in order, from game 1";
    EXPECT_EQ(n, std::min<int64_t>(row.games, kSimOutGames)) << row.what;
  }
}

// A clock that moves on 20 ms at every look, so that a frame's batches
// fill its fifth of a second without waiting for one.
uint64_t SteppingClock() { return gametest::virtualTicks += 20'000'000; }

// While the run plays it writes its games played on standard output every
// half second of the clock, not every frame, and nothing once it is over.
TEST_F(Simulation, ARunTellsItsGamesPlayedEveryHalfSecondAndNotEveryFrame) {
  Close();
  NewHost();
  host().SetStartWallet(5000, 700);
  constexpr int64_t kGames = 100'000;
  setenv("GAME_SIMULATE", std::to_string(kGames).c_str(), 1);
  ASSERT_TRUE(Open());
  ASSERT_TRUE(InState(MG_SIMULATION));
  SetClockSource(SteppingClock);
  testing::internal::CaptureStdout();
  int frames = 0;
  while (GetSimulatedGamesPlayed() < kGames && frames < 10000) frames += Frames(1);
  Frames(5);
  const std::string out = testing::internal::GetCapturedStdout();
  SetClockSource(gametest::VirtualClock);

  std::istringstream lines(out);
  std::string line;
  int64_t lastGames = 0;
  double lastSeconds = 0.0;
  int count = 0;
  while (std::getline(lines, line)) {
    if (line.rfind(kSimProgressLine, 0) != 0) continue;
    long long games = 0, asked = 0;
    double seconds = 0.0;
    const char* figures = line.c_str() + std::strlen(kSimProgressLine);
    ASSERT_EQ(std::sscanf(figures, " %lld OF %lld - SECONDS %lf", &games, &asked, &seconds), 3) << line;
    EXPECT_EQ(asked, kGames) << line;
    EXPECT_GT(games, lastGames) << line << ": the games played rise";
    EXPECT_LT(games, kGames) << line << ": only while the run plays";
    EXPECT_GE(seconds - lastSeconds, 0.5) << line << ": half a second after the last";
    lastGames = games;
    lastSeconds = seconds;
    ++count;
  }
  EXPECT_GE(count, 2) << out;
  EXPECT_LT(count, frames) << "a line every frame: " << out;
  EXPECT_NE(out.find(kSimRunCompleteLine), std::string::npos) << out;
}

// One game as both ways of playing it end it: its win, the band set of its
// search, its line win, and the stake's balance once it is booked.
struct GameRecord {
  int32_t win = 0;
  int32_t set = 0;
  int32_t baseWin = 0;
  int64_t fed = 0;  // the balance once the stake fed it
  int64_t balance = 0;
  bool operator==(const GameRecord&) const = default;
};

std::string Describe(const GameRecord& g) {
  return "win " + std::to_string(g.win) + ", set " + std::to_string(g.set) + ", line win " +
         std::to_string(g.baseWin) + ", fed " + std::to_string(g.fed) + ", balance " +
         std::to_string(g.balance);
}

// The meters the simulation keeps beyond the game's own, made from the
// played games' records the way the simulation books them.
void BookLikeTheSimulation(const std::vector<GameRecord>& games, int64_t* m) {
  for (const GameRecord& g : games) {
    if (g.baseWin != 0) {
      m[4] += g.baseWin;
      m[5 + g.set] += g.baseWin;
    }
    if (g.set == 0) m[9] += g.win;
    m[86] = std::max<int64_t>(m[86], g.win);
    m[181] = std::max({m[181], g.fed, g.balance});
    m[182] = std::min(m[182], g.balance);
    m[184] = std::max<int64_t>(m[184], GetGameIndexValue());
  }
  if (!games.empty()) m[183] = games.back().balance - (m[1] * GetRtp() - m[2] * 100);
}

constexpr uint16_t kComparedMeters[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 86, 181, 182, 183, 184};

TEST_F(Simulation, SimulatedAndPlayedGamesAgreeGameByGame) {
  // The same seed and the same balances give the same games through the
  // step machine and through the main state machine played by autoplay.
  struct Row {
    const char* category;
    uint32_t seed;    // 0: the first seed whose games hold a won repeat
    int64_t balance;  // the stake's balance at the start, hundredths
    int64_t jackpot;  // JACKPOT at the start in maximum prizes, 0 to leave it
    int games;
  };
  const Row rows[] = {
      {"C", 31, 49000000, 0, 12},
      {"B4", 977, 20000000, 0, 12},
      // A pots bonus that pays GOLD, and the repeat it offers, won.
      {"C", 0, 49000000, 150, 8},
  };
  // Every feature is played somewhere in the table.
  std::pair<uint16_t, int> featuresSeen[] = {
      {MG_PICKAREEL, 0}, {MG_GLINTROCKBONUS, 0}, {MG_POTSBONUS, 0}, {MG_REPEAT, 0}};
  for (const Row& row : rows) {
    ASSERT_TRUE(OpenIn(row.category)) << row.category;
    host().SetStartWallet(1000000, 0);
    host().AddCredit(500000);
    ASSERT_TRUE(FramesUntil([] { return InState(MG_WAITSTART); })) << row.category;
    const int kGames = row.games;
    const int32_t index = GetStakeIndex();
    GetCompMeter(index)->Set(row.balance);
    if (row.jackpot > 0) GetCompMeter(COMP_JACKPOT)->Set(row.jackpot * MaxPrize() * 100);
    CompRecord saved[COMP_METER_COUNT];
    std::memcpy(saved, GetCompRecords(), sizeof saved);
    uint32_t seed = row.seed;
    const auto prepare = [&] {
      // The pots as built at the open (which of them grows next included),
      // then the balances as they were.
      CreatePots();
      std::memcpy(GetCompRecords(), saved, sizeof saved);
      ClearOfferRepeat();
      ResetFeatureSelect();
      ResetOutcome();
      GetForceBonusFlag() = false;
      GetForceBonusPotsFlag() = false;
      GameMeters.Reset();
      SeedState(seed);
    };
    if (seed == 0) {
      SetCompSimulationFlag(true);
      bool repeat = false;
      while (!repeat && seed < 5000) {
        ++seed;
        prepare();
        for (int n = 0; n < kGames;) {
          repeat = repeat || GetSimStep() == SIM_REPEAT;
          if (RunSimulationStep()) ++n;
        }
      }
      SetCompSimulationFlag(false);
      ASSERT_TRUE(repeat) << "no seed below 5000 gives a won repeat";
    }
    const std::string what = std::string(row.category) + " seed " + std::to_string(seed);

    const int64_t feed = static_cast<int64_t>(GlobalHWInterface->GetStake()) * GetRtp();
    // The step machine.
    prepare();
    std::vector<RandomDraw> simDraws, playDraws;
    std::vector<size_t> simEnds, playEnds;
    GameRandom.SetDrawTrace(&simDraws);
    SetCompSimulationFlag(true);
    std::vector<GameRecord> simulated;
    GameRecord g;
    while (static_cast<int>(simulated.size()) < kGames) {
      const int32_t step = GetSimStep();
      if (step == SIM_BOOKKEEP) g.win = *GetGameWin();
      if (step == SIM_STAKE) g.fed = GetCompValue(index) + feed;
      const bool ended = RunSimulationStep();
      if (step == SIM_OUTCOME) {
        g.set = GetBandSetInUse();
        g.baseWin = CurrentWin();
      }
      if (ended) {
        g.balance = GetCompValue(index);
        simulated.push_back(g);
        simEnds.push_back(simDraws.size());
        g = GameRecord{.set = g.set};
      }
    }
    SetCompSimulationFlag(false);
    GameRandom.SetDrawTrace(nullptr);
    int64_t simMeters[kGameMeterCount] = {};
    for (uint16_t m : kComparedMeters) simMeters[m] = GameMeters.Get(m);

    // The played game.
    prepare();
    GameRandom.SetDrawTrace(&playDraws);
    OnMainGameKey(KEY_A);
    ASSERT_TRUE(IsAutoplayOn()) << what;
    std::vector<GameRecord> played;
    GameRecord current;
    uint16_t last = GameState.current;
    bool pendingBalance = false;
    int started = 0;
    // The player takes each pick from the twin's own picker at the moment
    // the screen first waits for it, and touches it at once.
    bool astAsked = false, parAsked = false;
    const auto ScriptedPlayer = [&] {
      if (InState(MG_GLINTROCKBONUS)) {
        GlintrockBonusState& b = GetGlintrockBonus();
        if (b.state.current != AST_PICK) {
          astAsked = false;
        } else if (b.pickArmed && b.pickedCell < 0 && !astAsked) {
          astAsked = true;
          // The pots' lead-in hands over at the first touch, which draws
          // nothing in either way of playing.
          int32_t cell = 0;
          if (GetFeatureType() != FEATURE_GLINTROCK_POTS) cell = SimulateAsteroidPick();
          const AsteroidCell& c = b.cells[static_cast<size_t>(cell)];
          SendTestClick(0, c.centreX, c.centreY);
          PumpTestMessages(2000, WM_LBUTTONDOWN);
        }
      }
      if (InState(MG_PICKAREEL)) {
        const PickAReelFeature& f = GetPickAReelFeature();
        const bool waiting = GetPickAReelState().current == PAR_SELECT && f.pickedReel < 0;
        if (!waiting) {
          parAsked = GetPickAReelState().current == PAR_SELECT;
        } else if (!parAsked) {
          parAsked = true;
          int32_t reel = GameRandom.Random(3);
          while ((f.heldMask & (1u << reel)) != 0) reel = (reel + 1) % 3;
          constexpr int32_t kReelX[3] = {120, 385, 650};
          SendTestClick(0, kReelX[reel] + 10, 300);
          PumpTestMessages(2000, WM_LBUTTONDOWN);
        }
      }
    };
    const bool done = FramesUntil(
        [&] {
          const uint16_t now = GameState.current;
          ScriptedPlayer();
          if (now != last) {
            for (auto& [state, seen] : featuresSeen)
              if (now == state) ++seen;
            if ((now == MG_TAKECREDIT || now == MG_REPEAT) && pendingBalance) {
              // The pots' boost of the last stake has ended by now, and a
              // repeat is funded only from here on.
              played.back().balance = GetCompValue(index);
              pendingBalance = false;
            }
            if (now == MG_TAKECREDIT) {
              ++started;
              if (started == kGames && IsAutoplayOn()) OnMainGameKey(KEY_A);
              // A won repeat has no search: it keeps the set of the last one.
              current = GameRecord{.set = current.set};
              current.fed = GetCompValue(index) + feed;
            }
            if (now == MG_SPIN) {
              current.set = GetBandSetInUse();
              current.baseWin = CurrentWin();
            }
            if (now == MG_SETTLE) {
              current.win = *GetGameWin();
              played.push_back(current);
              playEnds.push_back(playDraws.size());
              pendingBalance = true;
            }
          }
          last = now;
          return static_cast<int>(played.size()) == kGames && (now == MG_WAITSTART || now == MG_WAITCREDIT);
        },
        240000, 0.5f);
    GameRandom.SetDrawTrace(nullptr);
    for (size_t i = 0; i < simDraws.size() && i < playDraws.size(); ++i) {
      if (simDraws[i] == playDraws[i]) continue;
      std::string ends;
      for (size_t k = 0; k < simEnds.size(); ++k)
        ends += std::to_string(simEnds[k]) + "/" +
                (k < playEnds.size() ? std::to_string(playEnds[k]) : std::string("-")) + " ";
      ADD_FAILURE() << what << ": draw " << i << " differs: simulated [" << simDraws[i].lo << ", +"
                    << simDraws[i].width << ") -> " << simDraws[i].value << ", played [" << playDraws[i].lo
                    << ", +" << playDraws[i].width << ") -> " << playDraws[i].value << "; draws by game end "
                    << ends;
      break;
    }
    ASSERT_TRUE(done) << what << ": " << played.size() << " games played";
    Frames(6, 0.5f);
    if (pendingBalance) played.back().balance = GetCompValue(index);
    int64_t playedMeters[kGameMeterCount] = {};
    for (uint16_t m : {0, 1, 2, 3, 8}) playedMeters[m] = GameMeters.Get(m);
    playedMeters[182] = 0;
    BookLikeTheSimulation(played, playedMeters);
    for (size_t i = 0; i < simulated.size() && i < played.size(); ++i) {
      if (simulated[i] == played[i]) continue;
      ADD_FAILURE() << what << ": game " << i + 1 << " simulated " << Describe(simulated[i]) << ", played "
                    << Describe(played[i]);
      break;
    }
    for (uint16_t m : kComparedMeters) EXPECT_EQ(playedMeters[m], simMeters[m]) << what << ": meter " << m;
  }
  for (const auto& [state, seen] : featuresSeen) EXPECT_GT(seen, 0) << "no game reached state " << state;
}

// Every meter of a fixed seeded run, folded into one number. The figures
// were taken from the step machine as first written: a change that makes it
// faster must leave every draw and every result as it was. A change of the
// game's mathematics or features changes them on purpose.
uint64_t MeterPrint() {
  uint64_t h = 1469598103934665603ull;
  for (uint16_t m = 0; m < kGameMeterCount; ++m) {
    h ^= static_cast<uint64_t>(GameMeters.Get(m));
    h *= 1099511628211ull;
  }
  return h;
}

TEST_F(Simulation, SeededRunsGiveTheirRecordedMeters) {
  struct Row {
    const char* category;
    int32_t stake;
    uint64_t print;
  };
  const Row rows[] = {
      {"C", 25, 0xb5a457937d8ff70full},
      {"B4", 200, 0xfb82a2f0c92c93b8ull},
  };
  for (const Row& row : rows) {
    ASSERT_TRUE(OpenIn(row.category)) << row.category;
    SetSimulationRun(0, row.stake);
    StartSimulation();
    // The balances, the pots and the feature choice as a fresh cabinet has
    // them, whatever the tests before left.
    DefaultCompData(GetCompRecords(), sizeof(CompRecord) * COMP_METER_COUNT);
    CreatePots();
    ResetFeatureSelect();
    ResetOutcome();
    GetForceBonusFlag() = false;
    GetForceBonusPotsFlag() = false;
    ClearOfferRepeat();
    SeedState(5489);
    PlaySimulatedGames(30000);
    std::printf("[ meters   ] %s %d: 0x%016" PRIx64 " (games %" PRId64 ", cash out %" PRId64
                ", searches %" PRId64 ")\n",
                row.category, row.stake, MeterPrint(), GameMeters.Get(0), GameMeters.Get(2),
                GameMeters.Get(8));
    EXPECT_EQ(MeterPrint(), row.print) << row.category << " " << row.stake;
  }
}

TEST_F(Simulation, TheGridOnShowFollowsEveryGameWhileTheCellsStayAsTheyWere) {
  ASSERT_TRUE(OpenIn("B4"));
  SetSimulationRun(0, 100);
  StartSimulation();
  int32_t cells[kReelGridCells];
  for (int32_t c = 0; c < kReelGridCells; ++c) cells[c] = GetReelCells()[c].GetSymbol();
  SeedState(7);
  for (int game = 0; game < 200; ++game) {
    while (GetSimStep() != SIM_WINS) RunSimulationStep();
    for (int32_t c = 0; c < kReelGridCells; ++c)
      ASSERT_EQ(GetShownGrid()[c], GetResultGrid()[c]) << "game " << game << " cell " << c;
    PlaySimulatedGames(1);
  }
  for (int32_t c = 0; c < kReelGridCells; ++c)
    EXPECT_EQ(GetReelCells()[c].GetSymbol(), cells[c]) << "cell " << c << ": nobody sees the reels";
}

// A cabinet that counts every money operation asked of it and answers the
// rest as the cabinet it stands in front of.
class MoneyWatch : public gametest::ForwardingCabinet {
 public:
  explicit MoneyWatch(CabinetInterface& real) : ForwardingCabinet(&real) { stake = real.GetStake(); }
  std::vector<std::string> calls;

  bool EndPlay(int32_t) override { return Note("EndPlay"), true; }
  int32_t TakeStake(int32_t) override { return Note("TakeStake"), 0; }
  int32_t AddCredit(int32_t) override { return Note("AddCredit"), 0; }
  int32_t AddWin(int32_t) override { return Note("AddWin"), 0; }
  int32_t TransferBankToCredit() override { return Note("TransferBankToCredit"), 0; }
  void ResetGameWin() override { Note("ResetGameWin"); }
  int32_t Collect(int32_t) override { return Note("Collect"), 0; }
  int32_t GetStake() override { return stake; }
  void SetStake(int32_t amount) override { stake = amount; }
  void LampOn(int32_t) override {}
  void LampOff(int32_t) override {}
  void LampFlash(int32_t, int32_t) override {}
  void InitLamps() override {}
  void SetReservedValue(int32_t) override {}
  void ReservedD() override {}
  void NoteDecidedWin(int32_t) override { Note("NoteDecidedWin"); }

 private:
  void Note(const char* what) {
    if (calls.size() < 8) calls.emplace_back(what);
  }
};

TEST_F(Simulation, NoSimulatedGameAsksTheCabinetForMoney) {
  // A balance that has seen long play, so the features come often.
  ASSERT_TRUE(OpenIn("C"));
  MoneyWatch watch(*GlobalHWInterface);
  SetCabinetInterface(&watch);
  SetSimulationRun(0, 100);
  StartSimulation();
  GetCompMeter(GetStakeIndex())->Set(49000000);
  SeedState(99);
  PlaySimulatedGames(20000);
  SetCabinetInterface(GlobalHWInterface);
  std::string asked;
  for (const std::string& c : watch.calls) asked += c + " ";
  EXPECT_TRUE(watch.calls.empty()) << "money operations asked for: " << asked;
  EXPECT_GT(GetSimulatedBaseWinsPaid(), 0) << "the base game's wins are kept in the simulation's own account";
}

}  // namespace
