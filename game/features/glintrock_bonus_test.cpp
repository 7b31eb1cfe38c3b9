// The asteroid pick bonus: its helpers and waves on small fixtures, its twin
// against the screen on a table of seeds, the time-out and the absent
// player, the hand-over to the pots, and a whole game that reaches it from
// three teasers and is paid by the host.
#include "game/features/glintrock_bonus.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "engine/files/meter_store.h"
#include "engine/graphics/sprites.h"
#include "engine/graphics/texture_font.h"
#include "engine/testing/test_engine.h"
#include "engine/video/video_player.h"
#include "game/common/game_fonts.h"
#include "game/common/stake_index.h"
#include "game/dashboard/dashboard.h"
#include "game/flow/game_open.h"
#include "game/reels/game_reels.h"
#include "game/testing/cabinet_inputs_test_support.h"
#include "game/testing/game_test_support.h"
#include "game/testing/screen_test_support.h"
#include "gamemath/category.h"
#include "gamemath/compensation.h"
#include "gamemath/feature_select.h"
#include "gamemath/outcome.h"
#include "gamemath/random.h"
#include "gamemath/test_cabinet.h"

namespace {

using gametest::GameTest;
using gametest::InState;
using gametest::PairValue;

// Returns a reference to the one shared bonus, so a write through it changes the state that the
// twin, the screen and the helpers run on next. Nothing puts it back between tests.
GlintrockBonusState& B() { return GetGlintrockBonus(); }

// The values each band gives, for telling which band a set-up drew from.
const std::vector<std::set<int32_t>> kBandValues = {
    {10, 15, 20, 25, 35, 40, 45, 50, 100},
    {20, 25, 35, 40, 45, 50, 60, 70, 100, 120, 150},
    {20, 40, 50, 60, 70, 80, 90, 100, 120, 140, 160, 180, 200},
    {50, 80, 100, 120, 140, 160, 180, 200, 220, 240},
    {100, 120, 140, 160, 180, 200, 220, 240, 260, 280},
    {100, 120, 140, 160, 180, 200, 220, 240, 260, 280, 300, 400},
    {200, 220, 240, 260, 280, 300, 400, 500},
    {400, 440, 480, 520, 540, 560, 600, 800, 1000},
};

// Collects the band numbers of a weight row up to the entry whose value is -1. That end mark is
// the only stop, so a table without it would be read past its end. The weights are not looked at.
std::set<int32_t> BandsOfRow(const WeightedPickRow* row) {
  std::set<int32_t> bands;
  for (; row->value != -1; ++row) bands.insert(row->value);
  return bands;
}

// A bonus laid out as at game open, every cell covered and worth 100 + its
// index unless given, the listed cells opened and the listed aliens placed.
void Fixture(std::initializer_list<int32_t> revealed, std::initializer_list<int32_t> aliens,
             std::vector<int32_t> values = {}) {
  // Only value, revealed, alien and exploding are rewritten. The state, the picks left, the picked
  // cell and the totals keep what the previous test left, so a test that runs the machine sets
  // those itself.
  for (int32_t i = 0; i < kAsteroidCells; ++i) {
    AsteroidCell& c = B().cells[static_cast<size_t>(i)];
    // A list of values must hold all 24 entries, since it is indexed by cell without a size check.
    // Without a list cell 5 is worth 105, so a sum tells which cells were counted.
    c.value = values.empty() ? 100 + i : values[static_cast<size_t>(i)];
    c.revealed = 0;
    c.alien = 0;
    c.exploding = 0;
  }
  for (int32_t i : revealed) B().cells[static_cast<size_t>(i)].revealed = 1;
  for (int32_t i : aliens) B().cells[static_cast<size_t>(i)].alien = 1;
}

// Packs the opened cells into one word, bit i for cell i: cells 0 and 7 opened give 0x81. The 24
// cells fit in 32 bits, and two masks taken around a step show what that step opened.
uint32_t RevealedMask() {
  uint32_t m = 0;
  for (int32_t i = 0; i < kAsteroidCells; ++i)
    if (B().cells[static_cast<size_t>(i)].revealed != 0) m |= 1u << i;
  return m;
}

// The cells opened since `before`, in index order (one per step in practice).
void AppendOpened(uint32_t before, std::vector<int32_t>& opened) {
  // Keeps the bits set now but not before: 0b0011 before and 0b0111 now append cell 2. A cell
  // covered again by a set-up appends nothing.
  const uint32_t now = RevealedMask();
  for (int32_t i = 0; i < kAsteroidCells; ++i)
    if ((now & ~before) & (1u << i)) opened.push_back(i);
}

std::string List(const std::vector<int32_t>& v) {
  std::string s;
  for (int32_t x : v) s += std::to_string(x) + " ";
  return s;
}

// The feature the next bonus plays, decided as the feature choice does.
void ChooseFeature(int32_t type) {
  // Both force flags are rewritten on each call, between the reset and the choice, so a feature
  // forced by an earlier test does not linger. A type that is neither of the two leaves both flags
  // false.
  ResetFeatureSelect();
  GetForceBonusFlag() = type == FEATURE_GLINTROCK;
  GetForceBonusPotsFlag() = type == FEATURE_GLINTROCK_POTS;
  ChooseFeatureType();
}

// The expected sets hold band numbers, which are also the indices into kBandValues. Weights are
// not compared, so a changed weight passes here while an added or dropped band fails.
TEST(GlintrockTables, EveryCategoryAndStakeHasABandRow) {
  struct Row {
    const char* what;
    int32_t category, stake;
    std::set<int32_t> bands;
  };
  const Row rows[] = {
      {"C at 25p", CATEGORY_C, 0, {0, 1, 2, 3, 4, 5}},
      {"B4 at 50p", CATEGORY_B4, 1, {2, 3, 4, 5, 6}},
      {"C at 100p", CATEGORY_C, 2, {4, 5, 6}},
      {"B3 at 100p", CATEGORY_B3, 2, {4, 5, 6, 7}},
      {"B4 at 200p", CATEGORY_B4, 3, {5, 6, 7}},
      {"C has no 200p row: the 100p one", CATEGORY_C, 3, {4, 5, 6}},
      {"a stake index past the table: the last row", CATEGORY_B4, 9, {5, 6, 7}},
      {"a stake index below the table: the first row", CATEGORY_B3, -1, {0, 1, 2, 3, 4, 5}},
      {"a category outside the table: C", 7, 2, {4, 5, 6}},
  };
  for (const Row& r : rows) {
    const WeightedPickRow* table = AsteroidBandTable(r.category, r.stake);
    // Stops before BandsOfRow would walk a null table.
    ASSERT_NE(table, nullptr) << r.what;
    EXPECT_EQ(BandsOfRow(table), r.bands) << r.what;
  }
}

// Runs 4 category and stake pairs with 60 seeds each, 240 set-ups in all. The seeds are fixed, so
// the alien counts met are the same on each run.
TEST(GlintrockTables, ASetUpDrawsOneBandAndTwoToSixAliens) {
  TestCabinet cabinet;
  cabinet.maxPrize = 40000;  // four stakes in B4
  struct Row {
    int32_t category, stake;
  };
  const Row rows[] = {{CATEGORY_C, 0}, {CATEGORY_C, 2}, {CATEGORY_B4, 1}, {CATEGORY_B4, 3}};
  std::set<int32_t> alienCounts;
  for (const Row& r : rows) {
    SetMachineCategory(r.category);
    cabinet.SetStake(GetStakeList()[r.stake]);
    SyncStakeOffset();
    // The set-up reads the current stake while the allowed bands are looked up with the row's
    // index. Unless the two agree, the values would be judged against the wrong row.
    ASSERT_EQ(GetStakeIndex(), r.stake);
    const std::set<int32_t> allowed = BandsOfRow(AsteroidBandTable(r.category, r.stake));
    for (uint32_t seed = 1; seed <= 60; ++seed) {
      SeedState(seed);
      SetupGlintrockBonus();
      // A set because std::includes needs both ranges sorted, and because repeats do not matter.
      // For example {20, 25, 150} fits band 1 only: band 0 has no 150 and band 2 no 25.
      std::set<int32_t> values;
      int32_t aliens = 0;
      for (const AsteroidCell& c : B().cells) {
        values.insert(c.value);
        aliens += c.alien;
        EXPECT_EQ(c.revealed, 0);
      }
      bool fits = false;
      for (int32_t band : allowed)
        fits =
            fits || std::includes(kBandValues[static_cast<size_t>(band)].begin(),
                                  kBandValues[static_cast<size_t>(band)].end(), values.begin(), values.end());
      EXPECT_TRUE(fits) << "category " << r.category << " stake " << r.stake << " seed " << seed
                        << ": all 24 values from one band of the row";
      EXPECT_GE(aliens, 2) << "seed " << seed;
      EXPECT_LE(aliens, 6) << "seed " << seed;
      alienCounts.insert(aliens);
    }
  }
  EXPECT_EQ(alienCounts, (std::set<int32_t>{2, 3, 4, 5, 6})) << "every alien count occurs";
  // The machine category outlives the test, so it is put back for those that follow.
  SetMachineCategory(CATEGORY_C);
}

// Cells 3 (40) and 20 (50) are cheaper but hold aliens, and 7 is opened. That leaves 10 and 15
// tied at 60, ahead of the rest at 500, so index 10 wins first and 15 follows once 10 is opened.
TEST(GlintrockHelpers, TheTimeOutPicksTheCheapestCoveredCell) {
  std::vector<int32_t> values(kAsteroidCells, 500);
  values[3] = 40;   // an alien, cheapest of all
  values[7] = 90;   // opened
  values[10] = 60;  // the cheapest covered non-alien...
  values[15] = 60;  // ...and a tie at a higher index
  values[20] = 50;  // an alien
  struct Row {
    const char* what;
    std::vector<int32_t> extraOpened;
    int32_t expected;
  };
  const Row rows[] = {
      {"the cheapest non-alien, lowest index on a tie", {}, 10},
      {"the next cheapest once it is opened", {10}, 15},
  };
  for (const Row& r : rows) {
    // Laid out again for each row, so the cells opened by one row do not carry over into the next.
    Fixture({7}, {3, 20}, values);
    for (int32_t i : r.extraOpened) B().cells[static_cast<size_t>(i)].revealed = 1;
    EXPECT_EQ(PickCheapestAsteroid(), r.expected) << r.what;
  }
  // Only aliens covered: the cheapest alien, so an absent player still ends
  // the bonus.
  Fixture({}, {3, 20}, values);
  // Opens all but the two aliens. The choice then falls back to them, and 40 in cell 3 beats 50 in
  // cell 20.
  for (int32_t i = 0; i < kAsteroidCells; ++i)
    if (i != 3 && i != 20) B().cells[static_cast<size_t>(i)].revealed = 1;
  EXPECT_EQ(PickCheapestAsteroid(), 3) << "only aliens covered";
  B().cells[3].revealed = 1;
  B().cells[20].revealed = 1;
  EXPECT_EQ(PickCheapestAsteroid(), -1) << "nothing covered";
}

TEST(GlintrockHelpers, TheWinIsCappedAtTheMaximumPrize) {
  TestCabinet cabinet;
  cabinet.maxPrize = 500;
  struct Row {
    const char* what;
    std::initializer_list<int32_t> opened;
    int32_t win;
  };
  const Row rows[] = {
      {"under the cap", {0, 1, 2}, 303},
      {"over the cap pays exactly the cap", {0, 1, 2, 3, 4, 5}, 500},
  };
  // The fixture's cells are worth 100 + index: three opened give 100 + 101 + 102 = 303, below the
  // cap of 500, and six give 615, which is cut to 500.
  for (const Row& r : rows) {
    Fixture(r.opened, {});
    EXPECT_EQ(SumAsteroidWin(), r.win) << r.what;
  }
}

// Waves through the twin on fixtures: the picked cell is an opened alien and
// no picks are left, so the twin runs the waves and ends.
TEST(GlintrockWaves, WavesSpreadWrapAndChain) {
  struct Row {
    const char* what;
    int32_t picked;
    std::vector<int32_t> opened;  // before the pick
    std::vector<int32_t> aliens;  // besides the picked one
    std::vector<int32_t> script;  // the generator's answers, when any
    std::vector<int32_t> expectOpened;
    std::vector<int32_t> expectOrigins;
  };
  // Leaves 9, 10 and 23 covered. Row 0 and column 2 (2, 8, 14, 20) are then fully opened, so a
  // wave from cell 2 finds nothing on its way round and comes back to its origin.
  std::vector<int32_t> allBut{};
  for (int32_t i = 0; i < kAsteroidCells; ++i)
    if (i != 9 && i != 10 && i != 23) allBut.push_back(i);
  // On the 6-wide grid a step up or down is 6 cells. From 0 the left neighbour wraps to 5. In the
  // scripted row 3 and 8 are already opened, so those draws are passed over and 17, 11 and 12 are
  // taken. In the last row 14 opens 8, 15 and 20, and alien 8 goes before alien 20 and opens 2 and
  // 9.
  const Row rows[] = {
      {"a corner's wave goes left (wrapping to its row's end), right and down",
       0,
       {},
       {},
       {},
       {5, 1, 6},
       {0}},
      {"a wave back at its origin with three covered opens the highest index",
       2,
       allBut,
       {},
       {},
       {23, 10, 9},
       {2}},
      {"a wave back at its origin with more covered draws until a covered cell",
       2,
       {0, 1, 2, 3, 4, 5, 8, 14, 20},
       {},
       {3, 8, 17, 11, 12},
       {17, 11, 12},
       {2}},
      {"aliens a wave opens send theirs after it, the lowest index first",
       14,
       {},
       {20, 8},
       {},
       {8, 15, 20, 2, 9},
       {14, 8, 20}},
  };
  for (const Row& r : rows) {
    // The fixture takes initializer lists while the rows hold vectors, so the row's cells are
    // applied by hand on top of an empty layout.
    Fixture({}, {});
    for (int32_t i : r.opened) B().cells[static_cast<size_t>(i)].revealed = 1;
    for (int32_t i : r.aliens) B().cells[static_cast<size_t>(i)].alien = 1;
    // The alien flag means a wave still to be sent, so the picked cell is set both opened and
    // alien, as a pick leaves it before its wave.
    B().cells[static_cast<size_t>(r.picked)].alien = 1;
    B().cells[static_cast<size_t>(r.picked)].revealed = 1;
    B().pickedCell = r.picked;
    B().picksLeft = 0;
    // Starting at the check step skips the set-up, which would draw new values and aliens over the
    // fixture.
    B().state.Set(AST_CHECK);
    SeedState(77);
    if (!r.script.empty()) {
      // Old recordings are dropped first, so playback begins with the row's first answer. Rows
      // without a script run on the seeded generator.
      GameRandom.ClearRecorded();
      for (int32_t v : r.script) GameRandom.Record(v);
      GameRandom.StartPlayback();
    }
    std::vector<int32_t> opened, origins;
    bool done = false;
    // The step limit turns a machine that never ends into a failed assertion instead of a hang.
    for (int step = 0; step < 1000 && !done; ++step) {
      const uint32_t before = RevealedMask();
      const uint16_t was = B().state.current;
      done = SimulateGlintrockBonus();
      AppendOpened(before, opened);
      // Counts a wave on the step that enters the shock video, not while it stays there. The
      // picked cell is then the alien whose wave is about to start.
      if (B().state.current == AST_SHOCKVIDEO && was != AST_SHOCKVIDEO) origins.push_back(B().pickedCell);
    }
    // Cleared before the first ASSERT, which returns from the test on failure and would otherwise
    // leave the recorded answers to later tests.
    GameRandom.ClearRecorded();
    ASSERT_TRUE(done) << r.what;
    // Guards the range built below, which would reach past the end if fewer cells had been opened
    // than expected.
    ASSERT_GE(opened.size(), r.expectOpened.size()) << r.what << ": opened " << List(opened);
    // Only the leading entries are compared, because later waves may open more cells than a row
    // lists. The origins below are compared in full.
    EXPECT_EQ(std::vector<int32_t>(opened.begin(), opened.begin() + static_cast<long>(r.expectOpened.size())),
              r.expectOpened)
        << r.what << ": opened " << List(opened);
    EXPECT_EQ(origins, r.expectOrigins) << r.what;
    for (const AsteroidCell& c : B().cells) {
      if (c.revealed) {
        EXPECT_EQ(c.alien, 0) << r.what << ": every opened alien sent its wave";
      }
    }
  }
}

TEST(GlintrockWaves, AWaveOpensAtMostThreeAndNoMoreThanAreCovered) {
  struct Row {
    const char* what;
    int32_t covered;  // besides the picked alien
    size_t opened;
  };
  const Row rows[] = {{"plenty covered", 20, 3}, {"two covered", 2, 2}, {"none covered", 0, 0}};
  for (const Row& r : rows) {
    Fixture({}, {});
    // Cell 0 is the picked alien, so cells 1 to r.covered stay covered and the rest are opened:
    // with 2, cells 1 and 2 are covered and 3 to 23 opened.
    for (int32_t i = r.covered + 1; i < kAsteroidCells; ++i) B().cells[static_cast<size_t>(i)].revealed = 1;
    B().cells[0].revealed = 1;
    B().cells[0].alien = 1;
    B().pickedCell = 0;
    B().picksLeft = 0;
    B().state.Set(AST_CHECK);
    SeedState(5);
    // One mask before and one after the whole run are enough here, since only the number of opened
    // cells counts and not their order.
    const uint32_t before = RevealedMask();
    std::vector<int32_t> opened;
    bool done = false;
    for (int step = 0; step < 1000 && !done; ++step) done = SimulateGlintrockBonus();
    AppendOpened(before, opened);
    ASSERT_TRUE(done) << r.what;
    EXPECT_EQ(opened.size(), r.opened) << r.what << ": " << List(opened);
  }
}

TEST(GlintrockTwin, EndsWithItsTotalAddedAndAnUnknownStepIsReset) {
  TestCabinet cabinet;
  cabinet.maxPrize = 10000;
  SetMachineCategory(CATEGORY_C);
  cabinet.SetStake(25);
  SyncStakeOffset();
  ChooseFeature(FEATURE_GLINTROCK);
  // The win starts at 7 rather than 0 in each round, so a twin that overwrote the game's win
  // instead of adding to it would be caught.
  for (uint32_t seed = 1; seed <= 20; ++seed) {
    SeedState(seed);
    *GetGameWin() = 7;
    B().state.Set(AST_SETUP);
    bool done = false;
    int steps = 0;
    for (; steps < 1000 && !done; ++steps) done = SimulateGlintrockBonus();
    ASSERT_TRUE(done) << "seed " << seed;
    EXPECT_EQ(*GetGameWin(), 7 + B().totalWin) << "seed " << seed;
    EXPECT_EQ(B().totalWin, SumAsteroidWin()) << "seed " << seed;
    EXPECT_GE(CountCoveredAsteroids(), 0);
    // Each of the three picks opens at least its own cell and waves can only open more, so at most
    // 24 - 3 = 21 stay covered.
    EXPECT_LE(CountCoveredAsteroids(), kAsteroidCells - 3) << "seed " << seed << ": three picks at least";
    EXPECT_EQ(B().state.current, AST_SETUP) << "ready for the next bonus";
  }
  // 12 lies in the gap of AsteroidState between AST_AWARD (11) and AST_POTSHANDOVER (13). One step
  // must put such a value back to the set-up and report the bonus as not done.
  B().state.Set(12);
  EXPECT_FALSE(SimulateGlintrockBonus());
  EXPECT_EQ(B().state.current, AST_SETUP);
  *GetGameWin() = 0;
}

TEST(GlintrockTwin, WithNothingLeftCoveredTheBonusEndsWithPicksLeft) {
  TestCabinet cabinet;
  cabinet.maxPrize = 100000;
  ChooseFeature(FEATURE_GLINTROCK);
  std::vector<int32_t> opened;
  for (int32_t i = 0; i < kAsteroidCells; ++i)
    if (i != 4) opened.push_back(i);
  Fixture({}, {});
  for (int32_t i : opened) B().cells[static_cast<size_t>(i)].revealed = 1;
  B().picksLeft = kAsteroidPicks;
  // Enters at the pick step with three picks but one covered cell, number 4. After it is opened
  // the remaining two picks have no target, and the bonus must still end.
  B().state.Set(AST_PICK);
  *GetGameWin() = 0;
  SeedState(3);
  bool done = false;
  for (int step = 0; step < 100 && !done; ++step) done = SimulateGlintrockBonus();
  ASSERT_TRUE(done);
  EXPECT_EQ(B().picksLeft, kAsteroidPicks - 1) << "the one covered asteroid took one pick";
  // The 24 values 100 to 123 add up to 2400 + 276 = 2676, well under the maximum prize of 100000,
  // so the cap does not hide a missing value.
  EXPECT_EQ(*GetGameWin(), 24 * 100 + 23 * 24 / 2) << "every value";
  *GetGameWin() = 0;
}

// ---- The screen in the opened game ----

constexpr float kStep = 0.1f;

class GlintrockScreen : public GameTest {
 protected:
  // What a twin run and a screen run are compared on. The meters are kept as differences over the
  // run, since their absolute readings carry on from one run to the next.
  struct Run {
    std::vector<RandomDraw> draws;
    std::vector<int32_t> opened;
    int32_t win = 0;
    int64_t meter3 = 0, meter8 = 0;
    // Four generator words taken after the run. Equal words show that both sides left the
    // generator at the same position, even where the traced draws already agree.
    uint32_t next[4] = {};
    bool done = false;
  };

  // Gives both sides of a comparison the same start. The category is set before the stake is read
  // from the list, and the generator is seeded last, so nothing done here can shift the bonus's
  // first draw.
  void Preconditions(uint32_t seed, int32_t category, int32_t stake, int64_t comp) {
    SetMachineCategory(category);
    GetCabinetInterface()->SetStake(GetStakeList()[stake]);
    SyncStakeOffset();
    ASSERT_EQ(GetStakeIndex(), stake);
    GetCompMeter(COMP_STAKE_IDX_0 + stake)->Set(comp);
    *GetGameWin() = 0;
    B().state.Set(AST_SETUP);
    SeedState(seed);
  }

  void Finish(Run& run, int64_t m3, int64_t m8) {
    // The trace points at the vector inside the caller's Run, so it is detached before that Run is
    // returned and before the extra words are taken.
    GameRandom.SetDrawTrace(nullptr);
    run.win = *GetGameWin();
    run.meter3 = static_cast<int64_t>(GameMeters.Get(3)) - m3;
    run.meter8 = static_cast<int64_t>(GameMeters.Get(8)) - m8;
    for (uint32_t& w : run.next) w = NextStateWord();
  }

  // Plays the twin from the state Preconditions left. The masks are taken around each step, so the
  // cells are listed in the order they were opened.
  Run RunTwin() {
    Run run;
    const int64_t m3 = static_cast<int64_t>(GameMeters.Get(3)), m8 = static_cast<int64_t>(GameMeters.Get(8));
    GameRandom.SetDrawTrace(&run.draws);
    for (int step = 0; step < 5000 && !run.done; ++step) {
      const uint32_t before = RevealedMask();
      run.done = SimulateGlintrockBonus();
      AppendOpened(before, run.opened);
    }
    Finish(run, m3, m8);
    return run;
  }

  // Calls the click handler directly at the cell's centre, without going through window messages.
  // The pick is acted on by the next frame.
  static void ClickCell(int32_t cell) {
    const AsteroidCell& c = B().cells[static_cast<size_t>(cell)];
    OnGlintrockBonusClick(c.centreX, c.centreY);
  }

  // The screen frame by frame; `player` is asked for a pick whenever the
  // prompt first waits (-1: no click).
  template <typename Player>
  Run RunScreen(Player player, float dt = kStep, int frames = 20000) {
    Run run;
    const int64_t m3 = static_cast<int64_t>(GameMeters.Get(3)), m8 = static_cast<int64_t>(GameMeters.Get(8));
    GameRandom.SetDrawTrace(&run.draws);
    // Keeps the player to one question per prompt. Some players draw from the generator, so asking
    // again on the next waiting frame would add draws the twin does not make.
    bool asked = false;
    for (int f = 0; f < frames && !run.done; ++f) {
      const uint32_t before = RevealedMask();
      run.done = RunGlintrockBonus(dt);
      AppendOpened(before, run.opened);
      // Leaving the pick step ends the prompt, so the next one asks again. The armed test matters
      // because a click made earlier would be wiped by the prompt's entry step.
      if (B().state.current != AST_PICK) {
        asked = false;
      } else if (B().pickArmed && B().pickedCell < 0 && !asked) {
        asked = true;
        const int32_t cell = player();
        if (cell >= 0) ClickCell(cell);
      }
    }
    Finish(run, m3, m8);
    return run;
  }

  // Opens the game and waits for it to settle.
  void OpenGame() {
    host().SetStartWallet(100000, 0);
    ASSERT_TRUE(Open());
    ASSERT_TRUE(FramesUntil([] { return InState(MG_WAITSTART); }));
  }

  // The screen started and waiting for its first pick.
  void ReachFirstPick() {
    // Up to 1000 frames of 0.1 s, 100 s of bonus time, cover the set-up and the fly-in. It stops
    // with the prompt armed and no pick made.
    for (int f = 0; f < 1000 && !(B().state.current == AST_PICK && B().pickArmed); ++f)
      RunGlintrockBonus(kStep);
    ASSERT_EQ(B().state.current, AST_PICK);
    ASSERT_TRUE(B().pickArmed);
  }
};

// The index of the first unequal draw, or the shorter length when one list begins with the other.
// A result equal to a's size therefore says only that b starts with a, and callers compare the
// sizes as well.
size_t FirstDifference(const std::vector<RandomDraw>& a, const std::vector<RandomDraw>& b) {
  size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  return i;
}

TEST_F(GlintrockScreen, TheTwinAndTheScreenMakeTheSameDrawsAndWins) {
  OpenGame();
  ChooseFeature(FEATURE_GLINTROCK);
  struct Category {
    int32_t category, stakes;
  };
  // The 3 stakes of C and the 4 of B4 make 7 pairs. With 3 compensation levels and 6 seeds that is
  // 7 x 3 x 6 = 126 cases, the count checked at the end.
  const Category categories[] = {{CATEGORY_C, 3}, {CATEGORY_B4, 4}};
  const int64_t comps[] = {-100000000, 0, 100000000};
  int cases = 0, waves = 0;
  for (const Category& cat : categories) {
    for (int32_t stake = 0; stake < cat.stakes; ++stake) {
      for (int64_t comp : comps) {
        for (uint32_t seed = 1; seed <= 6; ++seed) {
          const std::string what = "category " + std::to_string(cat.category) + " stake " +
                                   std::to_string(stake) + " comp " + std::to_string(comp) + " seed " +
                                   std::to_string(seed);
          Preconditions(seed * 7919u, cat.category, stake, comp);
          const int32_t level = GetStakeCompLevel();
          const Run twin = RunTwin();
          // The twin's run has changed the win, the generator and the bonus state, so everything
          // is set again before the screen plays. The level check below confirms that both start
          // from the same compensation.
          Preconditions(seed * 7919u, cat.category, stake, comp);
          ASSERT_EQ(GetStakeCompLevel(), level);
          // The screen's player picks with the twin's own function, so the pick draws also fall at
          // the same places in both traces.
          const Run screen = RunScreen([] { return SimulateAsteroidPick(); });
          ASSERT_TRUE(twin.done) << what;
          ASSERT_TRUE(screen.done) << what;
          // A floor on the trace length, so that two empty or cut-short traces cannot pass as
          // equal.
          ASSERT_GE(twin.draws.size(), 28u) << what;
          EXPECT_EQ(FirstDifference(twin.draws, screen.draws), twin.draws.size())
              << what << ": the draws part at this entry (twin " << twin.draws.size() << ", screen "
              << screen.draws.size() << ")";
          EXPECT_EQ(twin.draws.size(), screen.draws.size()) << what;
          EXPECT_EQ(twin.opened, screen.opened)
              << what << ": twin " << List(twin.opened) << "/ screen " << List(screen.opened);
          EXPECT_EQ(twin.win, screen.win) << what;
          EXPECT_EQ(twin.meter3, screen.meter3) << what;
          EXPECT_EQ(twin.meter8, screen.meter8) << what;
          for (int w = 0; w < 4; ++w)
            EXPECT_EQ(twin.next[w], screen.next[w]) << what << ": generator word " << w;
          // Three picks alone open three cells, so a fourth must come from a shock wave. The total
          // checked below keeps the table from passing without having tested waves.
          waves += twin.opened.size() > 3 ? 1 : 0;
          ++cases;
        }
      }
    }
  }
  EXPECT_EQ(cases, 126);
  EXPECT_GT(waves, 10) << "the table reaches shock waves";
  SetMachineCategory(CATEGORY_C);
}

TEST_F(GlintrockScreen, AnAbsentPlayerEndsTheBonusThroughTheTimeOut) {
  OpenGame();
  ChooseFeature(FEATURE_GLINTROCK);
  struct Row {
    const char* what;
    uint32_t seed;
    bool onlyAliens;  // every non-alien opened before the first pick
  };
  const Row rows[] = {
      {"plenty covered: the three cheapest non-aliens", 11, false},
      {"another seed", 12, false},
      {"only aliens covered: the cheapest alien, then its wave", 13, true},
  };
  for (const Row& r : rows) {
    Preconditions(r.seed, CATEGORY_C, 1, 0);
    // Runs the set-up once by itself to learn the values and the draws it makes. The same
    // preconditions are then repeated, so the screen's own set-up lays out the same grid.
    std::vector<RandomDraw> setUp;
    GameRandom.SetDrawTrace(&setUp);
    SetupGlintrockBonus();
    GameRandom.SetDrawTrace(nullptr);
    // The picks an absent player gets, from the set-up's values.
    std::vector<int32_t> expected;
    for (int32_t i = 0; i < kAsteroidCells; ++i)
      if (!B().cells[static_cast<size_t>(i)].alien) expected.push_back(i);
    // The indices go in ascending and the sort is stable, so equal values stay in index order,
    // matching the lowest-index rule of the time-out's pick.
    std::stable_sort(expected.begin(), expected.end(), [](int32_t a, int32_t b) {
      return B().cells[static_cast<size_t>(a)].value < B().cells[static_cast<size_t>(b)].value;
    });
    // A set-up places at most six aliens, so at least 18 candidates exist and the resize only
    // cuts.
    expected.resize(3);

    Preconditions(r.seed, CATEGORY_C, 1, 0);
    std::vector<RandomDraw> draws;
    GameRandom.SetDrawTrace(&draws);
    ReachFirstPick();
    int32_t cheapestAlien = -1;
    // Opened by hand before the loop takes its first mask, so these cells do not appear among
    // those the bonus opened.
    if (r.onlyAliens) {
      for (AsteroidCell& c : B().cells)
        if (!c.alien) c.revealed = 1;
      cheapestAlien = PickCheapestAsteroid();
      ASSERT_TRUE(B().cells[static_cast<size_t>(cheapestAlien)].alien) << r.what;
    }
    std::vector<int32_t> opened;
    bool done = false;
    float gameTime = 0;
    for (int f = 0; f < 20000 && !done; ++f) {
      const uint32_t before = RevealedMask();
      done = RunGlintrockBonus(kStep);
      gameTime += kStep;
      AppendOpened(before, opened);
    }
    GameRandom.SetDrawTrace(nullptr);
    ASSERT_TRUE(done) << r.what << ": the bonus ended by itself";
    EXPECT_LT(gameTime, 200.0f) << r.what << ": three time-outs and the end";
    EXPECT_EQ(*GetGameWin(), B().totalWin) << r.what;
    EXPECT_EQ(B().totalWin, SumAsteroidWin()) << r.what;
    if (!r.onlyAliens) {
      EXPECT_EQ(opened, expected) << r.what << ": " << List(opened);
      // No draw beyond the set-up's is allowed: the time-out picks only non-aliens here, so no
      // wave starts either.
      EXPECT_EQ(FirstDifference(draws, setUp), setUp.size()) << r.what;
      EXPECT_EQ(draws.size(), setUp.size()) << r.what << ": the time-out picks made no draw";
    } else {
      ASSERT_FALSE(opened.empty()) << r.what;
      EXPECT_EQ(opened.front(), cheapestAlien) << r.what;
      EXPECT_EQ(CountCoveredAsteroids(), 0) << r.what << ": its waves and the later picks opened the rest";
    }
  }
}

TEST_F(GlintrockScreen, APickMadeAsTheTimeOutExpiresIsKept) {
  OpenGame();
  ChooseFeature(FEATURE_GLINTROCK);
  Preconditions(21, CATEGORY_C, 0, 0);
  ReachFirstPick();
  // Finds the dearest non-alien, the cell furthest from what the time-out would choose. An alien
  // is left out because its wave would open further cells.
  int32_t dearest = -1;
  for (int32_t i = 0; i < kAsteroidCells; ++i) {
    const AsteroidCell& c = B().cells[static_cast<size_t>(i)];
    if (!c.alien && (dearest < 0 || c.value > B().cells[static_cast<size_t>(dearest)].value)) dearest = i;
  }
  const int32_t cheapest = PickCheapestAsteroid();
  ASSERT_NE(dearest, cheapest);
  // Puts the time-out 0.01 s from its end. The next 0.1 s frame then meets both the click and the
  // expired timer, and the click must win.
  B().pickTimeout.elapsed = B().pickTimeout.duration - 0.01f;
  ClickCell(dearest);
  RunGlintrockBonus(kStep);
  EXPECT_EQ(B().state.current, AST_EXPLODE);
  EXPECT_EQ(B().pickedCell, dearest) << "the click, not the time-out's pick";
  EXPECT_TRUE(B().cells[static_cast<size_t>(dearest)].revealed);
  EXPECT_FALSE(B().cells[static_cast<size_t>(cheapest)].revealed);
  EXPECT_EQ(B().picksLeft, 2);
  // The next prompt gets a fresh 30 s.
  for (int f = 0; f < 1000 && !(B().state.current == AST_PICK && B().pickArmed); ++f)
    RunGlintrockBonus(kStep);
  EXPECT_LT(B().pickTimeout.elapsed, 1.0f);
}

TEST_F(GlintrockScreen, OnlyAClickOnACoveredAsteroidInTheGridPicks) {
  OpenGame();
  ChooseFeature(FEATURE_GLINTROCK);
  Preconditions(31, CATEGORY_C, 0, 0);
  // Before the prompt waits, a click does nothing.
  RunGlintrockBonus(kStep);
  ASSERT_EQ(B().state.current, AST_FLYIN);
  // The centre of cell 0: a column is 1020 / 6 = 170 wide, which gives x 85, and y 239 lies 62
  // below the grid's top at 177. The same cell can be picked once the prompt waits.
  OnGlintrockBonusClick(85, 239);
  EXPECT_EQ(B().pickedCell, -1) << "during the fly-in";
  ReachFirstPick();
  B().cells[7].revealed = 1;
  struct Row {
    const char* what;
    int x, y;
    int32_t cell;
  };
  // The edges in numbers: four rows of 124 lines from 177 end at 673, so 672 is the last line that
  // picks. There x 500 falls in column 500 / 170 = 2, which gives cell 3 x 6 + 2 = 20.
  const Row rows[] = {
      {"the top-left corner", 0, 177, 0},
      {"the last column's last pixel", 1019, 300, 5},
      {"the grid's right edge", 1020, 300, -1},
      {"above the grid", 500, 176, -1},
      {"the bottom row's last pixel line", 500, 672, 20},
      {"below the grid", 500, 673, -1},
      {"an opened asteroid", B().cells[7].centreX, B().cells[7].centreY, -1},
      {"a negative point", -5, 300, -1},
  };
  for (const Row& r : rows) {
    // Cleared before each click, so that a refused click shows -1 and not the previous row's pick.
    // No frame runs in between, so none of these picks is acted on.
    B().pickedCell = -1;
    OnGlintrockBonusClick(r.x, r.y);
    EXPECT_EQ(B().pickedCell, r.cell) << r.what;
  }
  B().pickedCell = -1;
}

TEST_F(GlintrockScreen, ThePotsLeadInHandsOverOnTheFirstPick) {
  OpenGame();
  ChooseFeature(FEATURE_GLINTROCK_POTS);
  ASSERT_EQ(GetFeatureType(), FEATURE_GLINTROCK_POTS);
  Preconditions(41, CATEGORY_C, 2, 0);
  *GetGameWin() = 250;
  ReachFirstPick();
  ClickCell(PickCheapestAsteroid());
  RunGlintrockBonus(kStep);
  EXPECT_EQ(B().state.current, AST_POTSHANDOVER);
  EXPECT_EQ(CountCoveredAsteroids(), kAsteroidCells) << "the pick opens nothing";
  // Timed from after the frame that entered the hand-over. The 5 s are checked to within three
  // frames, 0.3 s.
  float handOver = 0;
  bool done = false;
  for (int f = 0; f < 1000 && !done; ++f) {
    done = RunGlintrockBonus(kStep);
    handOver += kStep;
  }
  ASSERT_TRUE(done);
  EXPECT_NEAR(handOver, 5.0f, 3 * kStep) << "the hand-over picture stays 5 s";
  EXPECT_EQ(*GetGameWin(), 250) << "the lead-in adds nothing";
  EXPECT_EQ(B().totalWin, 0);
  // The feature choice is global, so the pots variant is replaced before other tests run.
  ChooseFeature(FEATURE_GLINTROCK);
}

TEST_F(GlintrockScreen, OpenedValuesShowTheGamesCurrency) {
  OpenGame();
  ChooseFeature(FEATURE_GLINTROCK);
  Preconditions(51, CATEGORY_C, 0, 0);
  ReachFirstPick();
  AsteroidCell& cell = B().cells[8];
  // The cell is turned into a plain opened value whatever the set-up drew for it, so that an
  // amount is drawn there and not an alien.
  cell.alien = 0;
  cell.revealed = 1;
  // The screen as the state machine shows it.
  EnableSprites(0, false);
  EnableSprites(181, true);
  SetReelsVisible(false);
  GameState.Set(MG_GLINTROCKBONUS);
  // Draws one frame under the given currency and returns the pixels of the strip where cell 8
  // shows its value: 40 lines down from the centre, across the whole cell, with the fourth byte of
  // each pixel left out.
  auto crop = [&](const char* code) {
    gametest::CabinetView cabinet(GetCabinetInterface());
    cabinet.currency = code;
    SetCabinetInterface(&cabinet);
    SelectCurrency();
    Frames(1);
    int w = 0, h = 0;
    const std::vector<std::uint8_t> rgba = ReadScreen(0, w, h);
    std::vector<std::uint8_t> out;
    for (int y = cell.centreY; y < cell.centreY + 40; ++y)
      for (int x = cell.left; x <= cell.right; ++x)
        for (int k = 0; k < 3; ++k) out.push_back(rgba[(static_cast<size_t>(y) * w + x) * 4 + k]);
    // The wrapper lives on this lambda's stack, so the cabinet it wraps must be back in place
    // before the lambda returns.
    SetCabinetInterface(cabinet.inner);
    return out;
  };
  const auto pounds = crop("GBP");
  gametest::SaveScreenshot(0, gametest::ScreenshotDir("glintrock_bonus") / "value_in_pounds.png");
  const auto euros = crop("EUR");
  gametest::SaveScreenshot(0, gametest::ScreenshotDir("glintrock_bonus") / "value_in_euros.png");
  // Pounds a second time, as a control. If this matches the first picture, the difference to euros
  // comes from the currency and not from movement between frames.
  const auto again = crop("GBP");
  // The crops left the currency chosen from their wrapper, so it is chosen again from the restored
  // cabinet. The state and the sprites are also put back before the checks.
  SelectCurrency();
  GameState.Set(MG_WAITSTART);
  EnableSprites(0, true);
  EnableSprites(181, false);
  SetReelsVisible(true);
  EXPECT_EQ(pounds, again) << "the same value draws alike";
  EXPECT_NE(pounds, euros) << "the prefix follows the currency";
}

// A seed that makes the next game, from this state, three teasers without a
// line win and the asteroid bonus; found by making the game's own decisions
// on a scratch grid, which the game then makes again from the same seed.
// How far the ink of the opened values lies from their cells' centres at
// most, and how many were measured.
std::pair<int, int> ValueInkMiss() {
  // Returns the largest distance and the number of values measured. A distance of -1 means there
  // is no font, or an opened value without ink, which the caller tells apart from a real miss.
  TextureFont* font = GetNumbersFont();
  int worst = 0, measured = 0;
  if (!font) return {-1, 0};
  for (const AsteroidCell& c : B().cells) {
    // Covered cells, aliens that have not sent their wave and running explosions are passed over,
    // leaving the cells that should show an amount.
    if (!c.revealed || c.alien || c.exploding) continue;
    const auto [x0, x1] = gametest::InkColumns(0, c.left, c.centreY, c.right + 1,
                                               c.centreY + font->GetHeight(), 255, 220, 90, 60);
    if (x1 == 0) return {-1, measured};
    // Compares the middle of the ink with the cell's centre: ink from column 60 to 112 has its
    // middle at 86, which is 1 off a centre of 85.
    worst = std::max(worst, std::abs((x0 + x1) / 2 - c.centreX));
    ++measured;
  }
  return {worst, measured};
}

TEST_F(GlintrockScreen, AGameLeadsThroughItsTeasersIntoTheBonusAndTheHostPaysIt) {
  OpenGame();
  const auto shots = gametest::ScreenshotDir("glintrock_bonus");
  auto shot = [&](const char* name) {
    EXPECT_TRUE(gametest::SaveScreenshot(0, shots / (std::string(name) + ".png"))) << name;
  };
  // A stake balance that covers every outcome.
  GetCompMeter(COMP_STAKE_IDX_0 + GetStakeIndex())->Set(100000000);
  // Counted before the game starts, so the wait at the end looks for a new message and not one
  // already sent.
  const size_t ends = Sent("endp").size();
  host().SetInputs(kStartInput);
  // The stake is taken and the game about to decide its outcome.
  ASSERT_TRUE(FramesUntil([] { return InState(MG_PREDET); }, 60000, 0.05f));
  // Searched for only now, because the seed is valid for the state just before the outcome is
  // decided. Zero means that none was found.
  const uint32_t seed = gametest::FindAsteroidSeed();
  ASSERT_NE(seed, 0u);
  SeedState(seed);
  // Also stops when the game tidies up without a bonus, so a seed that missed fails at the state
  // check below instead of running into the frame limit.
  ASSERT_TRUE(FramesUntil([] { return InState(MG_GLINTROCKBONUS) || InState(MG_TIDYUP); }, 120000, 0.05f))
      << "seed " << seed;
  host().SetInputs(0);
  ASSERT_TRUE(InState(MG_GLINTROCKBONUS)) << "seed " << seed;
  EXPECT_EQ(GetFeatureType(), FEATURE_GLINTROCK);
  EXPECT_EQ(GetWildTeaserCount(), 3);

  bool flyShot = false, promptShot = false, valueShot = false, alienShot = false, waveShot = false,
       countShot = false;
  int picks = 0;
  bool asked = false;
  ASSERT_TRUE(FramesUntil(
      [&] {
        // The condition is evaluated as the frames run and does the work of the player and the
        // camera on the way. It returns true once the game has left the bonus.
        const uint16_t s = B().state.current;
        if (s == AST_FLYIN && !flyShot) {
          int landed = 0;
          for (const AsteroidFlyIn& f : B().flyIn) landed += f.landed;
          if (landed >= 8) {
            flyShot = true;
            shot("fly_in");
          }
        }
        if (s == AST_SHOW && !alienShot && B().cells[static_cast<size_t>(B().pickedCell)].alien) {
          alienShot = true;
          shot("alien");
        }
        // The video pointer is tested before its frame is read. Waiting until after frame 27 puts
        // the picture well into the wave.
        if (s == AST_SHOCKWAVE && !waveShot && B().shockVideo && B().shockVideo->GetFrame() > 27) {
          waveShot = true;
          shot("shock_wave");
        }
        if (s == AST_COUNTUP && !countShot && B().shownWin > B().totalWin / 2) {
          countShot = true;
          shot("count_up");
        }
        if (s != AST_PICK) {
          // One click per prompt, as in RunScreen. Waiting for a blink count of zero as well lets
          // the screenshots be taken at the same point of the prompt each time.
          asked = false;
        } else if (B().pickArmed && B().pickedCell < 0 && !asked && B().blinkCount == 0) {
          asked = true;
          if (!promptShot) {
            promptShot = true;
            shot("pick_prompt");
          } else if (!valueShot) {
            valueShot = true;
            shot("revealed_values");
            // Measured at the second prompt, when the first pick and its wave have opened values.
            // The count must be above zero, or a grid without amounts would pass.
            const auto [miss, measured] = ValueInkMiss();
            EXPECT_GT(measured, 0);
            EXPECT_GE(miss, 0) << "every opened value is drawn";
            EXPECT_LE(miss, 4) << "the scaled values are centred in their cells";
          }
          // An alien first, so a shock wave is seen; then the dearest.
          int32_t cell = -1;
          // Takes the lowest-index covered alien for the first pick. The later picks use
          // PickCheapestAsteroid, which prefers non-aliens and so normally starts no further wave.
          for (int32_t i = 0; i < kAsteroidCells && cell < 0; ++i)
            if (!B().cells[static_cast<size_t>(i)].revealed && B().cells[static_cast<size_t>(i)].alien)
              cell = i;
          if (picks > 0 || cell < 0) cell = PickCheapestAsteroid();
          const AsteroidCell& c = B().cells[static_cast<size_t>(cell)];
          // Goes through the window's messages, unlike ClickCell, so the route from a touch to the
          // bonus is tested too. The messages are pumped at once, so the pick is in place before
          // the next frame.
          SendTestClick(0, c.centreX, c.centreY);
          PumpTestMessages(100);
          ++picks;
        }
        return !InState(MG_GLINTROCKBONUS);
      },
      180000, 0.05f));
  const int32_t bonusWin = B().totalWin;
  EXPECT_GT(bonusWin, 0);
  EXPECT_EQ(bonusWin, SumAsteroidWin());
  EXPECT_EQ(picks, 3);
  // Waits for a message beyond those counted at the start and for the game to be idle again, so
  // the win read below belongs to this game.
  ASSERT_TRUE(
      FramesUntil([&] { return Sent("endp").size() > ends && InState(MG_WAITSTART); }, 120000, 0.05f));
  EXPECT_EQ(PairValue(Sent("endp").back().text, "win"), bonusWin)
      << "the host books the bonus and nothing else";
  EXPECT_EQ(GameMeters.Get(0), 1) << "the first game";
  // Each flag is set in its own branch of the condition above, so this fails if the bonus skipped
  // one of the six moments to be pictured.
  EXPECT_TRUE(flyShot && promptShot && valueShot && alienShot && waveShot && countShot);
  Frames(2);
  shot("main_screen_after");
}

}  // namespace
