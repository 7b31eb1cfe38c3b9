/*
 * Exercises the prize pots end to end against compensation meters that the tests write and read
 * directly. A fixture points the stake index at a variable, supplies stake and maximum prize
 * through a test cabinet, and clears the state the pots share across the process. Most tests then
 * pick a category and stake, clear the meters, build the pots, set chosen meter values, script the
 * random draws and compare pot, reserve and balance. That order matters: CreatePots fills the pots
 * and charges the balance, so values set earlier are input to the fill and values set later
 * replace its result. The last test plays long seeded runs and checks that no money appears or
 * vanishes.
 */
#include "gamemath/planet_pots.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>

#include "engine/files/meter_store.h"
#include "engine/files/test_support.h"
#include "gamemath/category.h"
#include "gamemath/compensation.h"
#include "gamemath/random.h"
#include "gamemath/scripted_draws_test_support.h"
#include "gamemath/test_cabinet.h"

namespace {

// Use writes this variable, and SetUp hands its address to SetStakeIndexSource. It lives outside
// the fixture, so the pointer stays valid between tests.
int32_t StakeIndexValue = 0;

// Script and OnlyScriptedDrawsTaken must be given the same marker, so both fixture wrappers pass
// this one constant.
constexpr int32_t kSentinel = 654321;

// Ties a machine category to its maximum prize, since the two are set in different places: the
// category globally, the prize on the cabinet. The category number is also the row index into
// PotConfigs.
struct Category {
  int32_t category;
  int32_t maxPrize;
  const char* name;
};
const Category kC = {CATEGORY_C, 10000, "C"};
const Category kB4 = {CATEGORY_B4, 40000, "B4"};
const Category kB3 = {CATEGORY_B3, 50000, "B3"};

// Returns the meter's own unit: hundredths of a penny for stake balances and JACKPOT, whole pence
// for pots and reserves.
int64_t Value(int32_t meter) { return GetCompValue(meter); }
// Writes a meter without any counter-entry on the stake's balance, unlike the pot operations, so
// money set this way appears from nowhere.
void SetMeter(int32_t meter, int64_t v) { GetCompMeters()[meter].Set(v); }

class PlanetPotsTest : public ::testing::Test {
 protected:
  // Pots, hooks, the simulation flag and the random sources are global and outlive a test.
  // Destroying the pots also drops their overrides and pending growths, which are kept in the
  // objects and not in the meters.
  void SetUp() override {
    SetStakeIndexSource(&StakeIndexValue);
    Use(kC, 0, 25);
    ClearMeters();
    GameRandom.ClearRecorded();
    SeedState(4242);
    SetCompSimulationFlag(false);
    DestroyPots();
    repeatOffers = 0;
    boostSounds = 0;
    SetRepeatOfferHook([] { ++repeatOffers; });
    SetPotBoostSoundHook([] { ++boostSounds; });
  }
  void TearDown() override {
    DestroyPots();
    SetRepeatOfferHook(nullptr);
    SetPotBoostSoundHook(nullptr);
    SetCompSimulationFlag(false);
    GameRandom.ClearRecorded();
  }

  // Switches category, prize, stake index and stake, but leaves existing pots alone. A new stake
  // index takes effect at once, because a pot adds it to its meter base on each access. A new
  // category needs CreatePots afterwards, because a pot keeps the configuration it was built with.
  void Use(const Category& c, int32_t stakeIndex, int32_t stake) {
    SetMachineCategory(c.category);
    cabinet_.maxPrize = c.maxPrize;
    StakeIndexValue = stakeIndex;
    cabinet_.stake = stake;
  }
  static void ClearMeters() { std::memset(GetCompRecords(), 0, sizeof(CompRecord) * COMP_METER_COUNT); }

  // Inside the class this name hides the global helper, so the leading :: is needed to reach the
  // version with two parameters.
  void Script(std::initializer_list<int32_t> values) { ::Script(values, kSentinel); }
  bool OnlyScriptedDrawsTaken() { return ::OnlyScriptedDrawsTaken(kSentinel); }

  // Everything the compensation meters hold, in hundredths of a penny.
  static int64_t MoneyInMeters() {
    int64_t sum = 0;
    // Stake balances and JACKPOT already hold hundredths, while pots and reserves hold pence and
    // are scaled: a pot of 500 counts as 50000. Without the scaling, moving a penny from a balance
    // into a pot would look like a loss of 99 hundredths.
    for (int32_t m = 0; m <= COMP_JACKPOT; ++m) sum += Value(m);
    for (int32_t m = COMP_BRONZE_POT; m < COMP_METER_COUNT; ++m) sum += Value(m) * 100;
    return sum;
  }

  // Static because the hooks are plain function pointers: the lambdas in SetUp may not capture the
  // fixture, and so can only reach static counters.
  static inline int repeatOffers = 0;
  static inline int boostSounds = 0;
  // The fixture works in a scratch folder of its own, left and removed with it.
  ScratchDir scratch_;
  TestCabinet cabinet_;
};

TEST_F(PlanetPotsTest, TablesAsDefined) {
  // Columns follow PotConfig: growth value, maximum, reset value, then the pot, reserve and
  // receiving meter bases. The bases are plain numbers, so renumbering the meters fails here too.
  // They lie four apart, one slot per stake index: SILVER at index 2 is meter 9 + 2 = 11.
  const int32_t table[3][2][6] = {
      {{250, 2500, 500, 5, 13, 5}, {250, 6000, 1000, 9, 17, 9}},
      {{100, 5000, 1000, 5, 13, 5}, {100, 15000, 2000, 9, 17, 9}},
      // Each pot keeps its own reserve in B3 as everywhere.
      {{100, 6000, 1000, 5, 13, 5}, {100, 6000, 1000, 9, 17, 9}},
  };
  for (int c = 0; c < 3; ++c) {
    for (int p = 0; p < 2; ++p) {
      const PotConfig& row = PotConfigs[c][p];
      const int32_t got[6] = {row.growthValue, row.maximum,      row.resetValue,
                              row.potMeter,    row.reserveMeter, row.receivingMeter};
      for (int f = 0; f < 6; ++f)
        EXPECT_EQ(got[f], table[c][p][f]) << "category " << c << " pot " << p << " field " << f;
    }
  }
  const int32_t minimums[4][2] = {{500, 1000}, {1000, 2000}, {2000, 4000}, {4000, 8000}};
  for (int s = 0; s < 4; ++s) {
    for (int p = 0; p < 2; ++p) EXPECT_EQ(PotMinimums[s][p], minimums[s][p]) << "stake " << s << " pot " << p;
  }
}

// The compensation file's bounds on the pots' meters are what the pots can
// reach in any category: the largest maximum of each pot, which no stake's
// minimum passes, for the pot and for its reserve.
TEST_F(PlanetPotsTest, TheCompensationFileBoundsThePotsAsTheyGrow) {
  for (int32_t stake = 0; stake < 4; ++stake) {
    for (int32_t p = 0; p < kGrowingPotCount; ++p) {
      int64_t largest = 0;
      // The categories share the same meters, so a bound has to admit the largest maximum among
      // them: 6000 for BRONZE (from B3) and 15000 for SILVER (from B4).
      for (const auto& category : PotConfigs) largest = std::max<int64_t>(largest, category[p].maximum);
      EXPECT_LE(PotMinimums[stake][p], largest) << "stake " << stake << " pot " << p;
      for (const auto& category : PotConfigs) {
        for (int32_t meter : {category[p].potMeter + stake, category[p].reserveMeter + stake}) {
          EXPECT_EQ(CompMeterHighest(meter), largest) << "meter " << meter;
          EXPECT_EQ(CompMeterLowest(meter), 0) << "meter " << meter;
        }
      }
    }
  }
}

TEST_F(PlanetPotsTest, GrowthChanceRoomAndReserve) {
  struct Row {
    const char* what;
    Category category;
    int32_t stakeIndex, stake, pot;
    int64_t potValue, reserveValue;
    std::initializer_list<int32_t> draws;
    // What TryGrow returns: true only when the pot itself will grow. Growth that goes to the
    // reserve is booked at once and returns false.
    bool boosts;
    int64_t potAfter, reserveAfter;  // once the pending growth is applied
  };
  // The chance in 1000 is 2000 divided by the amount, and a draw must lie below it: 25p gives 80,
  // 50p gives 40, 100p gives 20. A 200p stake is capped to an amount of 100 first, so it also gets
  // 20. The chance follows the stake even when little room is left, so the row with 30 of room
  // still uses 20.
  const Row rows[] = {
      {"25p hits below 80", kC, 0, 25, POT_BRONZE, 500, 0, {79}, true, 525, 0},
      {"25p misses at 80", kC, 0, 25, POT_BRONZE, 500, 0, {80}, false, 500, 0},
      {"50p hits below 40", kC, 1, 50, POT_SILVER, 2000, 0, {39}, true, 2050, 0},
      {"50p misses at 40", kC, 1, 50, POT_SILVER, 2000, 0, {40}, false, 2000, 0},
      {"100p hits below 20", kC, 2, 100, POT_BRONZE, 2000, 0, {19}, true, 2100, 0},
      {"100p misses at 20", kC, 2, 100, POT_BRONZE, 2000, 0, {20}, false, 2000, 0},
      {"200p grows by 100 at the 100p chance", kB4, 3, 200, POT_SILVER, 8000, 0, {19}, true, 8100, 0},
      {"200p misses at 20", kB4, 3, 200, POT_SILVER, 8000, 0, {20}, false, 8000, 0},
      {"100p 30 below the maximum grows by 30", kC, 2, 100, POT_BRONZE, 2470, 0, {0}, true, 2500, 0},
      {"a full pot grows its reserve at once", kC, 2, 100, POT_BRONZE, 2500, 10, {0}, false, 2500, 110},
      {"a reserve 40 below the maximum takes 40", kC, 2, 100, POT_BRONZE, 2500, 2460, {0}, false, 2500, 2500},
      {"pot and reserve full: nothing grows", kC, 2, 100, POT_BRONZE, 2500, 2500, {0}, false, 2500, 2500},
      {"B3 BRONZE overflows into its own reserve", kB3, 0, 25, POT_BRONZE, 6000, 0, {0}, false, 6000, 25},
      {"B3 SILVER overflows into its own reserve", kB3, 0, 25, POT_SILVER, 6000, 0, {0}, false, 6000, 25},
      {"no stake: no draw and no growth", kC, 0, 0, POT_BRONZE, 500, 0, {}, false, 500, 0},
  };
  for (const Row& row : rows) {
    Use(row.category, row.stakeIndex, row.stake);
    ClearMeters();
    CreatePots();
    PlanetPot& pot = *GetPlanetPot(row.pot);
    const int32_t potMeter = PotConfigs[row.category.category][row.pot].potMeter + row.stakeIndex;
    const int32_t reserveMeter = PotConfigs[row.category.category][row.pot].reserveMeter + row.stakeIndex;
    SetMeter(potMeter, row.potValue);
    SetMeter(reserveMeter, row.reserveValue);
    // The opening fill has just charged this balance, so it is zeroed to leave only the cost of
    // the growth for the check below.
    SetMeter(row.stakeIndex, 0);
    Script(row.draws);
    EXPECT_EQ(pot.TryGrow(), row.boosts) << row.what;
    EXPECT_TRUE(OnlyScriptedDrawsTaken()) << row.what;
    EXPECT_EQ(Value(potMeter), row.potValue) << row.what << ": a pot's growth waits for its boost";
    // Books a pot's growth as the end of a boost would. In the reserve rows TryGrow has already
    // done so, and this call changes nothing.
    pot.ApplyPending();
    EXPECT_EQ(Value(potMeter), row.potAfter) << row.what;
    EXPECT_EQ(Value(reserveMeter), row.reserveAfter) << row.what;
    const int64_t grown = (row.potAfter - row.potValue) + (row.reserveAfter - row.reserveValue);
    EXPECT_EQ(Value(row.stakeIndex), -grown * 100) << row.what << ": the stake's balance pays for the growth";
    EXPECT_EQ(pot.PendingGrowth(), 0) << row.what;
  }
}

TEST_F(PlanetPotsTest, ContributionsAlternateFeedTheJackpotAndTopUp) {
  Use(kC, 2, 100);
  CreatePots();
  // The opening fill took both pots to their reset values from the balance.
  EXPECT_EQ(Value(COMP_BRONZE_POT + 2), 500);
  EXPECT_EQ(Value(COMP_SILVER_POT + 2), 1000);
  // The fill added 500 + 1000 pence, charged as 150000 hundredths.
  EXPECT_EQ(Value(2), -150000);
  SetMeter(2, 0);

  // First contribution: BRONZE tries (hit), then the top-ups to 2000/4000.
  Script({0});
  ContributeToPots();
  EXPECT_TRUE(OnlyScriptedDrawsTaken());
  EXPECT_EQ(GetBoostPot(), POT_BRONZE);
  EXPECT_EQ(boostSounds, 1);
  EXPECT_EQ(Value(COMP_JACKPOT), 1400) << "14 hundredths per penny of a 100p stake";
  EXPECT_EQ(Value(COMP_BRONZE_POT + 2), 2000);
  EXPECT_EQ(Value(COMP_SILVER_POT + 2), 4000);
  // JACKPOT's share, then 1500 pence to lift BRONZE from 500 to 2000 and 3000 to lift SILVER from
  // 1000 to 4000. The pending 100 is not charged yet, as a growth is paid for only when it is
  // booked.
  EXPECT_EQ(Value(2), -1400 - 1500 * 100 - 3000 * 100);
  EXPECT_EQ(GetPlanetPot(POT_BRONZE)->PendingGrowth(), 100);

  // Second: SILVER tries (miss); BRONZE's growth still waits for its boost.
  Script({20});
  ContributeToPots();
  EXPECT_TRUE(OnlyScriptedDrawsTaken());
  EXPECT_EQ(GetBoostPot(), POT_BRONZE);
  EXPECT_EQ(Value(COMP_JACKPOT), 2800);

  // Third: BRONZE again, a hit while its own boost runs: the earlier growth
  // is booked first, and the new boost books the new one at once.
  Script({5});
  ContributeToPots();
  // 2000 plus two growths of 100: TryGrow booked the first, and StartPotBoost booked the second
  // when it closed the boost already running on the same pot.
  EXPECT_EQ(Value(COMP_BRONZE_POT + 2), 2200);
  EXPECT_EQ(GetPlanetPot(POT_BRONZE)->PendingGrowth(), 0);
  EXPECT_EQ(GetBoostPot(), POT_BRONZE);
  UpdatePotBoost(2.5f);
  EXPECT_EQ(GetBoostPot(), -1);
  EXPECT_EQ(Value(COMP_BRONZE_POT + 2), 2200);
  EXPECT_EQ(GetPotGrowthCounter(), 1) << "SILVER is next";

  // In the simulation the growth is booked in the same contribution and no
  // sound plays.
  SetCompSimulationFlag(true);
  Script({0});
  ContributeToPots();
  EXPECT_EQ(GetBoostPot(), -1);
  EXPECT_EQ(Value(COMP_SILVER_POT + 2), 4100);
  EXPECT_EQ(boostSounds, 2);
}

TEST_F(PlanetPotsTest, CollectMovesTheReserveInAndTopsUp) {
  struct Row {
    const char* what;
    Category category;
    int32_t stakeIndex, pot;
    int64_t potValue, ownReserve, otherReserve;
    int32_t won;
    int64_t potAfter, ownReserveAfter, otherReserveAfter, balanceAfter;
  };
  // The order is pay, move the reserve in, top up. In the first row 2300 is paid (+230000), the
  // reserve brings the pot to 500, and 1500 more reaches the minimum of 2000 (-150000), leaving
  // 80000. Moving the reserve costs the balance nothing, since it was charged when the reserve
  // grew.
  const Row rows[] = {
      {"C BRONZE 2300 at 100p, reserve 500", kC, 2, POT_BRONZE, 2300, 500, 0, 2300, 2000, 0, 0,
       230000 - 1500 * 100},
      {"C BRONZE with a reserve above the minimum", kC, 2, POT_BRONZE, 2500, 2400, 0, 2500, 2400, 0, 0,
       250000},
      {"C SILVER empty pot, no reserve", kC, 0, POT_SILVER, 0, 0, 0, 0, 1000, 0, 0, -100000},
      {"B3 BRONZE leaves SILVER's reserve alone", kB3, 1, POT_BRONZE, 6000, 300, 700, 6000, 1000, 0, 700,
       600000 - 700 * 100},
      {"B3 SILVER leaves BRONZE's reserve alone", kB3, 1, POT_SILVER, 6000, 700, 300, 6000, 2000, 0, 300,
       600000 - 1300 * 100},
      // A pot pays what it holds up to the maximum prize, and exactly that
      // moves into the balance, in 64 bits; the rest stays in the pot.
      {"C BRONZE of INT64_MAX in memory", kC, 2, POT_BRONZE, INT64_MAX, 0, 0, 10000, INT64_MAX - 10000, 0, 0,
       1000000},
      {"C SILVER full in B4 (15000), paid in C", kC, 1, POT_SILVER, 15000, 0, 0, 10000, 5000, 0, 0, 1000000},
  };
  for (const Row& row : rows) {
    // Awarding a pot depends on the stake index but not on the stake itself, so 25 serves for all
    // rows.
    Use(row.category, row.stakeIndex, 25);
    ClearMeters();
    CreatePots();
    const PotConfig& own = PotConfigs[row.category.category][row.pot];
    const PotConfig& other = PotConfigs[row.category.category][1 - row.pot];
    SetMeter(own.potMeter + row.stakeIndex, row.potValue);
    SetMeter(own.reserveMeter + row.stakeIndex, row.ownReserve);
    SetMeter(other.reserveMeter + row.stakeIndex, row.otherReserve);
    SetMeter(row.stakeIndex, 0);
    EXPECT_EQ(AwardPot(row.pot), row.won) << row.what;
    EXPECT_EQ(Value(own.potMeter + row.stakeIndex), row.potAfter) << row.what;
    EXPECT_EQ(Value(own.reserveMeter + row.stakeIndex), row.ownReserveAfter) << row.what;
    EXPECT_EQ(Value(other.reserveMeter + row.stakeIndex), row.otherReserveAfter) << row.what;
    EXPECT_EQ(Value(row.stakeIndex), row.balanceAfter) << row.what;
  }
}

TEST_F(PlanetPotsTest, NoPotPassesItsMaximum) {
  // The opening fill of a pot below its reset value with a large reserve:
  // only what fits moves in, the rest waits in the reserve.
  Use(kC, 0, 25);
  ClearMeters();
  // Set before CreatePots on purpose, because the opening fill works on the meters as it finds
  // them.
  SetMeter(COMP_BRONZE_POT, 400);
  SetMeter(COMP_BRONZE_RESERVE, 2500);
  CreatePots();
  // The pot had room for 2500 - 400 = 2100, so that much left the reserve and 400 stayed behind.
  // The balance paid nothing, as the pot was then above its reset value of 500.
  EXPECT_EQ(Value(COMP_BRONZE_POT), 2500);
  EXPECT_EQ(Value(COMP_BRONZE_RESERVE), 400);
  // Collecting it moves the rest in.
  EXPECT_EQ(AwardPot(POT_BRONZE), 2500);
  EXPECT_EQ(Value(COMP_BRONZE_POT), 500) << "the reserve, then topped up to 500";
  EXPECT_EQ(Value(COMP_BRONZE_RESERVE), 0);
}

TEST_F(PlanetPotsTest, GoldPaysTheMaximumPrizeOutOfTheJackpot) {
  for (const Category& c : {kC, kB4, kB3}) {
    Use(c, 1, 50);
    ClearMeters();
    CreatePots();
    // Enough for the largest prize, 50000 pence or 5000000 hundredths. AwardPot does not ask
    // whether the jackpot is ready; choosing GOLD only when it is falls to ChoosePotOutcome.
    SetMeter(COMP_JACKPOT, 7000000);
    SetMeter(1, 0);
    EXPECT_EQ(AwardPot(POT_GOLD), c.maxPrize) << c.name;
    EXPECT_EQ(Value(COMP_JACKPOT), 7000000 - int64_t{c.maxPrize} * 100) << c.name;
    EXPECT_EQ(Value(1), int64_t{c.maxPrize} * 100) << c.name;
  }
}

TEST_F(PlanetPotsTest, PotOutcomeByStakeAndJackpot) {
  struct Row {
    const char* what;
    Category category;
    int32_t stakeIndex;
    int64_t jackpot;  // hundredths of a penny
    std::initializer_list<int32_t> draws;
    int32_t outcome;
  };
  // Readiness compares whole pence with the prize, and the prize must be exceeded: 1000099 / 100
  // is still 10000, while 1000100 gives 10001.
  const int64_t readyC = 1000100;    // 10001 pence
  const int64_t exactlyC = 1000000;  // 100 x the maximum prize: not ready
  const int64_t readyB4 = 4000100;
  // The number of draws is part of the check. GOLD is drawn for only when the jackpot is ready,
  // and SILVER only when GOLD was not chosen, so a ready jackpot that misses GOLD takes two draws
  // and the other rows take one.
  const Row rows[] = {
      {"not ready: SILVER at 399", kC, 0, 0, {399}, POT_SILVER},
      {"not ready: BRONZE at 400", kC, 0, 0, {400}, POT_BRONZE},
      {"exactly 100 x the prize is not ready", kC, 0, exactlyC, {399}, POT_SILVER},
      {"99 hundredths more is still not ready", kC, 0, exactlyC + 99, {400}, POT_BRONZE},
      {"ready at index 0: GOLD at 749", kC, 0, readyC, {749}, POT_GOLD},
      {"ready at index 0: no GOLD at 750, SILVER at 0", kC, 0, readyC, {750, 0}, POT_SILVER},
      {"ready at index 1: GOLD at 799", kC, 1, readyC, {799}, POT_GOLD},
      {"ready at index 1: no GOLD at 800", kC, 1, readyC, {800, 999}, POT_BRONZE},
      {"ready at index 2: GOLD at 999", kC, 2, readyC, {999}, POT_GOLD},
      {"ready at index 3: GOLD at 999", kB4, 3, readyB4, {999}, POT_GOLD},
      {"C's ready jackpot is not B4's", kB4, 3, readyC, {0}, POT_SILVER},
  };
  // The offers come from the cosmetic source on the C generator, as in the
  // game.
  CosmeticRandom.SetCRandMode(true);
  for (const Row& row : rows) {
    Use(row.category, row.stakeIndex, 25);
    ClearMeters();
    CreatePots();
    SetMeter(COMP_JACKPOT, row.jackpot);
    repeatOffers = 0;
    // Any value other than 0 would do; it makes the reset by ChoosePotOutcome visible.
    PotOffersShown() = 3;
    Script(row.draws);
    EXPECT_EQ(ChoosePotOutcome(), row.outcome) << row.what;
    EXPECT_TRUE(OnlyScriptedDrawsTaken()) << row.what;
    EXPECT_EQ(repeatOffers, row.outcome == POT_GOLD ? 1 : 0) << row.what;
    EXPECT_GE(GetPotOfferCount(), 4) << row.what;
    EXPECT_LE(GetPotOfferCount(), 7) << row.what;
    EXPECT_EQ(PotOffersShown(), 0) << row.what;
  }
  // TearDown does not restore this mode. The checks in the loop are EXPECTs, which carry on after
  // a failure, so this line is still reached; an ASSERT there could skip it.
  CosmeticRandom.SetCRandMode(false);
}

TEST_F(PlanetPotsTest, GamesFromAnEmptyJackpotToReady) {
  // Ready once JACKPOT / 100 exceeds the maximum prize, i.e. at
  // 100 x (prize + 1) hundredths: ceil(100 x (prize + 1) / (14 x stake)).
  struct Row {
    Category category;
    int32_t stakeIndex, stake;
    int32_t games;
  };
  // For C at 25p a game adds 14 x 25 = 350 hundredths, and 1000100 / 350 = 2857.4, so the 2858th
  // game makes the jackpot ready.
  const Row rows[] = {
      {kC, 0, 25, 2858},   {kC, 1, 50, 1429},   {kC, 2, 100, 715},   {kB4, 0, 25, 11429}, {kB4, 1, 50, 5715},
      {kB4, 2, 100, 2858}, {kB4, 3, 200, 1429}, {kB3, 0, 25, 14286}, {kB3, 1, 50, 7143},  {kB3, 2, 100, 3572},
  };
  SetCompSimulationFlag(true);  // no boosts waiting between the games
  for (const Row& row : rows) {
    Use(row.category, row.stakeIndex, row.stake);
    ClearMeters();
    CreatePots();
    int32_t games = 0;
    // The limit ends the loop if JACKPOT stops growing; the longest row needs 14286 games.
    while (!IsJackpotReady() && games < 100000) {
      ContributeToPots();
      ++games;
    }
    EXPECT_EQ(games, row.games) << row.category.name << " at " << row.stake << "p";
    EXPECT_EQ(Value(COMP_JACKPOT), int64_t{games} * 14 * row.stake)
        << row.category.name << " at " << row.stake;
  }
}

TEST_F(PlanetPotsTest, DisplayValues) {
  Use(kC, 0, 25);
  CreatePots();
  SetMeter(COMP_BRONZE_POT, 1234);
  EXPECT_EQ(PotDisplayValue(POT_GOLD), 10000) << "GOLD shows the maximum prize";
  EXPECT_EQ(PotDisplayValue(POT_BRONZE), 1234);
  // Only a negative override means unset, so 0 has to be shown as a value of its own.
  SetPotOverride(POT_BRONZE, 0);
  EXPECT_EQ(PotDisplayValue(POT_BRONZE), 0) << "an override of 0 shows 0";
  SetPotOverride(POT_GOLD, 300);
  EXPECT_EQ(PotDisplayValue(POT_GOLD), 300);
  SetPotOverride(POT_GOLD, 20000);
  EXPECT_EQ(PotDisplayValue(POT_GOLD), 10000) << "capped at the maximum prize";
  SetPotOverride(POT_BRONZE, -1);
  SetMeter(COMP_BRONZE_POT, -50);
  EXPECT_EQ(PotDisplayValue(POT_BRONZE), 0) << "below 0 shows 0";
  // A contribution clears the growing pots' overrides.
  SetPotOverride(POT_SILVER, 5);
  // The draw makes BRONZE miss, so no growth or boost interferes. SILVER then shows its meter
  // again, 1000 from the opening fill. GOLD's override would survive, since TopUpPots visits the
  // growing pots only.
  Script({999});
  ContributeToPots();
  EXPECT_EQ(PotDisplayValue(POT_SILVER), 1000);
}

TEST_F(PlanetPotsTest, BoostBlinksTheDisplayAndBooksTheGrowthAtItsEnd) {
  Use(kC, 0, 25);
  CreatePots();
  Script({0});
  ASSERT_TRUE(GetPlanetPot(POT_BRONZE)->TryGrow());
  // TryGrow only records the growth; in play ContributeToPots starts the boost, so the test has to
  // do it here.
  StartPotBoost(POT_BRONZE);
  EXPECT_EQ(boostSounds, 1);
  const bool first = IsPotDisplayVisible(POT_BRONZE);
  // Each 0.075 s the display flips; 0.08 s frames expire the flash timer on
  // every frame.
  bool previous = first;
  int flips = 0;
  for (int frame = 0; frame < 24; ++frame) {
    UpdatePotBoost(0.08f);
    if (IsPotDisplayVisible(POT_BRONZE) != previous) ++flips;
    previous = IsPotDisplayVisible(POT_BRONZE);
    EXPECT_TRUE(IsPotDisplayVisible(POT_SILVER)) << "frame " << frame;
  }
  // A new boost does not reset the flash phase, so the first toggle may leave the display as it
  // was. A lower bound allows for that, where an exact 24 would not.
  EXPECT_GE(flips, 20) << "the value blinks during the boost";
  EXPECT_EQ(GetBoostPot(), POT_BRONZE) << "1.92 s: still boosting";
  EXPECT_EQ(Value(COMP_BRONZE_POT), 500);
  // 1.92 s + 0.1 s passes the 2 s of the boost. Ending it takes precedence over the flash, so the
  // display is left visible.
  UpdatePotBoost(0.1f);
  EXPECT_EQ(GetBoostPot(), -1);
  EXPECT_TRUE(IsPotDisplayVisible(POT_BRONZE)) << "visible when the boost ends";
  EXPECT_EQ(Value(COMP_BRONZE_POT), 525);

  // A boost that starts while another runs books the other's growth at once.
  Script({0});
  ASSERT_TRUE(GetPlanetPot(POT_SILVER)->TryGrow());
  StartPotBoost(POT_SILVER);
  Script({0});
  ASSERT_TRUE(GetPlanetPot(POT_BRONZE)->TryGrow());
  StartPotBoost(POT_BRONZE);
  // BRONZE's TryGrow books only BRONZE's own pending growth; SILVER's 25 is booked by
  // StartPotBoost as it replaces the running boost.
  EXPECT_EQ(Value(COMP_SILVER_POT), 1025);
  EXPECT_TRUE(IsPotDisplayVisible(POT_SILVER));
  EXPECT_EQ(GetBoostPot(), POT_BRONZE);
}

TEST_F(PlanetPotsTest, MoneyIsConservedOverManySeededGames) {
  // A long run in each category: stakes fed, contributions, boosts ending,
  // pots awarded and their wins taken. The meters' sum moves only by what
  // was fed and taken, and no pot or reserve passes its maximum.
  SeedState(20261216);
  for (const Category& c : {kC, kB4, kB3}) {
    Use(c, 0, 25);
    ClearMeters();
    SetMeter(COMP_JACKPOT, 0);
    CreatePots();
    // The opening fill only moves money between meters, so the sum is unchanged by it.
    int64_t expected = MoneyInMeters();
    const int32_t stakes = StakeCount();
    for (int game = 0; game < 20000; ++game) {
      // Changes the stake without rebuilding the pots, so one run covers the meters of several
      // stake indices. Game 0 is included, so the first stake is random too.
      if (game % 97 == 0) {
        const int32_t index = GameRandom.Random(stakes);
        Use(c, index, GetStakeList()[index]);
      }
      const int32_t stake = cabinet_.stake;
      // ContributeToPots only moves money that is already in the meters, so the test has to feed
      // the balance itself and add the same amount to the expected sum.
      GetCompMeters()[StakeIndexValue].Add(stake * GetRtp());
      expected += int64_t{stake} * GetRtp();
      ContributeToPots();
      // Ends a boost in about one game in five. In the others a growth may stay pending over
      // several games, which must not disturb the sum: it is neither in the pot nor charged to the
      // balance until it is booked.
      if (GameRandom.Random(5) == 0) UpdatePotBoost(2.5f);
      if (GameRandom.Random(40) == 0) {
        // GOLD, index 2, can be picked only when JACKPOT can cover the prize.
        const int32_t pot = IsJackpotReady() ? GameRandom.Random(3) : GameRandom.Random(2);
        const int32_t won = AwardPot(pot);
        // AwardPot moves the win into the stake's balance, so the total falls only when the win is
        // taken out here.
        TakeWinFromComp(won);
        expected -= int64_t{won} * 100;
      }
      ASSERT_EQ(MoneyInMeters(), expected) << c.name << " game " << game;
      for (int32_t p = 0; p < kGrowingPotCount; ++p) {
        const PotConfig& row = PotConfigs[c.category][p];
        // Checks all four slots, not just the current one, as earlier stakes in the run have left
        // money in the others. Top-ups do not test the maximum themselves, so this also shows that
        // the minimums of the stakes played stay within it.
        for (int32_t s = 0; s < 4; ++s) {
          ASSERT_LE(Value(row.potMeter + s), row.maximum) << c.name << " game " << game << " pot " << p;
          ASSERT_LE(Value(row.reserveMeter + s), row.maximum)
              << c.name << " game " << game << " reserve " << p;
        }
      }
    }
    EXPECT_GT(Value(COMP_JACKPOT), 0) << c.name;
  }
}

}  // namespace
