// The planet pots bonus: its offers, its award of each pot, its simulation
// form agreeing with the screen draw for draw, and a real game whose teasers
// lead through the asteroid lead-in into the bonus, booked by the host.
#include "game/features/planet_pots_bonus.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "engine/graphics/sprites.h"
#include "game/common/stake_index.h"
#include "game/dashboard/dashboard.h"
#include "game/features/glintrock_bonus.h"
#include "game/features/repeat_feature.h"
#include "game/testing/cabinet_inputs_test_support.h"
#include "game/testing/game_test_support.h"
#include "game/testing/kept_play_test_support.h"
#include "game/testing/screenshot_test_support.h"
#include "gamemath/category.h"
#include "gamemath/compensation.h"
#include "gamemath/crt_rand.h"
#include "gamemath/feature_select.h"
#include "gamemath/planet_pots.h"
#include "gamemath/random.h"
#include "gamemath/scripted_draws_test_support.h"
#include "gamemath/test_cabinet.h"

namespace {

using gametest::GameTest;
using gametest::InState;
using gametest::PairValue;

// At 0.05 s a frame is longer than the 0.03 s rotation step and shorter than the 0.125 s flash, so
// each flash change still gets frames of its own.
constexpr float kFrame = 1.0f / 20.0f;

// Saves the screen as a PNG beside the folder that GAME_DATA_DIR names: /work/data gives
// /work/screenshots/planet_pots_bonus/name.png. Without the variable it goes under the system's
// temporary folder.
void Shot(const std::string& name) {
  const char* data = std::getenv("GAME_DATA_DIR");
  const std::filesystem::path dir =
      (data ? std::filesystem::absolute(data).parent_path() : std::filesystem::temp_directory_path()) /
      "screenshots" / "planet_pots_bonus";
  std::filesystem::create_directories(dir);
  int w = 0, h = 0;
  const std::vector<std::uint8_t> rgba = ReadScreen(0, w, h);
  EXPECT_TRUE(gametest::WritePng(dir / (name + ".png"), rgba, w, h)) << name;
}

// What the bonus did on screen, frame by frame, until it ended.
struct ScreenRun {
  // Filled together, one entry per planet, so the same index in both vectors means the same offer.
  std::vector<int32_t> offers;
  std::vector<float> spinSteps;
  int32_t count = 0;
  float seconds = 0;
  bool ended = false;
  bool countedOverAward = false;
  bool overrideMismatch = false;
};

// The asteroid lead-in's draws as the presented flow makes them before the
// pots, where the screen's run starts.
void AsteroidLeadIn() { SetupGlintrockBonus(); }

// The simulation's form makes the lead-in's draws first: they are played
// back as a dry run of them gave them, then the pot's draw.
void ScriptAfterLeadIn(int32_t draw) {
  // The lead-in really runs here once, with the trace collecting its draws. The trace points at
  // this local vector, so it has to be detached before the function returns.
  std::vector<RandomDraw> leadIn;
  GameRandom.SetDrawTrace(&leadIn);
  AsteroidLeadIn();
  GameRandom.SetDrawTrace(nullptr);
  GameRandom.ClearRecorded();
  // Playback hands the values out in the order recorded, so the lead-in's draws must go in before
  // the pot's. Values left from an earlier script were cleared first, or they would be taken in
  // their place.
  for (const RandomDraw& d : leadIn) GameRandom.Record(static_cast<int32_t>(d.value));
  GameRandom.Record(draw);
  GameRandom.StartPlayback();
}

// Runs the bonus from its deciding step to its end. The frame limit stops a sequence that never
// finishes from hanging the test: 20000 frames of 0.05 s are 1000 s, and ended then stays false.
ScreenRun RunScreen(float dt, int maxFrames = 20000) {
  ScreenRun r;
  for (int frame = 0; frame < maxFrames; ++frame) {
    // Read before the step, because NextOffer raises the counter within it. Only a rise counts as
    // a new planet; a counter that falls as a new bonus is decided adds nothing.
    const int32_t shown = PotOffersShown();
    const bool done = RunPlanetPotsBonus(dt);
    r.seconds += dt;
    const PlanetPotsBonusState& v = GetPlanetPotsBonusState();
    // The first frame is the one that decides the pot, so the offer count is read after it.
    if (frame == 0) r.count = GetPotOfferCount();
    if (PotOffersShown() > shown) {
      r.offers.push_back(v.offer);
      r.spinSteps.push_back(v.spinStep);
    }
    // Step 4 is POTS_COUNTUP. Panel and pot display must add up to the award on each of its
    // frames: for 2345 at half way the panel shows 1172 and the display 1173.
    if (v.sequence.current == 4) {
      if (v.counted > v.awardValue) r.countedOverAward = true;
      if (PotDisplayValue(v.outcome) != v.awardValue - v.counted) r.overrideMismatch = true;
    }
    if (done) {
      r.ended = true;
      break;
    }
  }
  return r;
}

// A cabinet without screens: category C, 100p stake, the prize the test
// sets; the pots built and GOLD offering the repeat as in the game.
class PotsBonus : public ::testing::Test {
 protected:
  // The stake offset has to be synchronised after the stake is set. The tests address the meters
  // of stake index 2 directly as "+ 2", so a different index stops them here.
  void SetUp() override {
    SetMachineCategory(CATEGORY_C);
    cabinet_.balance = 100000;
    cabinet_.SetStake(100);
    SyncStakeOffset();
    ASSERT_EQ(GetStakeIndex(), 2);
    // Ties the planets and spins to the C generator, so a CrtSrand seed gives the same show each
    // time.
    CosmeticRandom.SetCRandMode(true);
    CreatePots();
    SetRepeatOfferHook(OfferRepeatAfterGold);
    ClearOfferRepeat();
    *GetGameWin() = 0;
  }
  // The hook, the pots, the win and the recorded draws are shared by the whole process and would
  // otherwise reach the next test.
  void TearDown() override {
    SetRepeatOfferHook(nullptr);
    DestroyPots();
    ClearOfferRepeat();
    *GetGameWin() = 0;
    GameRandom.ClearRecorded();
  }
  TestCabinet cabinet_;
};

// Plays 120 whole bonuses without a script, as the rules for the offers must hold whatever the
// generators give. The fixture is set up once, so each pass clears the repeat and the win itself.
TEST_F(PotsBonus, OffersEndOnTheWonPotAfterAChangeAndStayInRange) {
  std::set<int32_t> counts;
  for (uint32_t seed = 1; seed <= 120; ++seed) {
    SCOPED_TRACE("C generator seed " + std::to_string(seed));
    // Spread: the first value after a small seed is small too.
    CrtSrand(seed * 0x9E3779B9u);
    // Odd seeds put 300,000,000 in JACKPOT and even ones empty it, so the offers are tried with
    // both states of the jackpot.
    GetCompMeter(COMP_JACKPOT)->Set(seed % 2 ? 300 * 10000 * 100 : 0);
    const ScreenRun r = RunScreen(kFrame);
    ASSERT_TRUE(r.ended);
    const PlanetPotsBonusState& v = GetPlanetPotsBonusState();
    counts.insert(r.count);
    // These are assertions that stop the test because offers[n - 2] below needs at least two
    // entries: four or more offers, with one planet recorded for each.
    ASSERT_GE(r.count, 4);
    ASSERT_LE(r.count, 7);
    ASSERT_EQ(static_cast<int32_t>(r.offers.size()), r.count) << "one planet per offer";
    for (size_t i = 0; i < r.offers.size(); ++i) {
      ASSERT_GE(r.offers[i], 0) << "offer " << i;
      ASSERT_LT(r.offers[i], kPotCount) << "offer " << i;
      // The step is a whole number from 1 to 3 with a random sign, which a float holds exactly, so
      // comparing with == is sound.
      const float step = std::abs(r.spinSteps[i]);
      EXPECT_TRUE(step == 1.0f || step == 2.0f || step == 3.0f) << "spin step " << r.spinSteps[i];
      if (i > 0) {
        EXPECT_NE(r.offers[i], r.offers[i - 1]) << "offer " << i << " repeats the one before";
      }
    }
    const size_t n = r.offers.size();
    EXPECT_EQ(r.offers[n - 1], v.outcome) << "the last planet is the won pot";
    EXPECT_NE(r.offers[n - 2], v.outcome) << "the one before it is not";
    // Each planet zooms for 2.5 s and all but the last slide for 0.8 s; the pause, count-up, flash
    // and hold add 1 + 3 + 2.5 + 1.5 = 8 s. Four planets take 10 + 2.4 + 8 = 20.4 s. The tolerance
    // allows three frames a planet and eight more, here 20 frames or 1 s.
    const float expected = static_cast<float>(r.count) * 2.5f + static_cast<float>(r.count - 1) * 0.8f + 8.0f;
    EXPECT_NEAR(r.seconds, expected, static_cast<float>(r.count * 3 + 8) * kFrame)
        << "the bonus's length, a frame a step";
    EXPECT_EQ(v.offerSprite, -1);
    EXPECT_FALSE(v.panelShown);
    ClearOfferRepeat();
    *GetGameWin() = 0;
  }
  EXPECT_EQ(counts, (std::set<int32_t>{4, 5, 6, 7})) << "every offer count came up";
}

// Runs each row through both forms and checks them against the same expected win, meters and
// repeat, so neither form is merely compared with the other.
TEST_F(PotsBonus, EachPotIsAwardedOnceOnScreenAndInTheSimulationsThreeCalls) {
  struct Row {
    const char* name;
    bool jackpotReady;
    int32_t draw;  // the gold draw when ready, else the silver draw
    int32_t pot;
    int32_t winBefore;
  };
  // With JACKPOT ready a draw of 0 gives GOLD. With it empty the one draw chooses between the
  // other two: 999 gives BRONZE and 0 gives SILVER.
  const Row rows[] = {
      {"GOLD", true, 0, POT_GOLD, 0},
      {"GOLD on top of a win stays at the maximum prize", true, 0, POT_GOLD, 2500},
      {"BRONZE", false, 999, POT_BRONZE, 0},
      {"SILVER", false, 0, POT_SILVER, 0},
  };
  const int32_t max = cabinet_.maxPrize;
  const int32_t stakeMeter = COMP_STAKE_IDX_0 + 2;
  for (const Row& row : rows) {
    for (const bool screen : {true, false}) {
      SCOPED_TRACE(std::string(row.name) + (screen ? " on screen" : " in the simulation"));
      // JACKPOT counts in hundredths of the win's unit, hence the factor 100. Three times the
      // prize is enough for GOLD, and the product is taken in 64 bits so that it cannot overflow.
      const int64_t jackpot = row.jackpotReady ? int64_t{max} * 100 * 3 : 0;
      GetCompMeter(COMP_JACKPOT)->Set(jackpot);
      // Two different values, so paying from the wrong pot would show in the win. The reserves are
      // emptied, and the paid pot is then expected at exactly its minimum.
      GetCompMeter(COMP_BRONZE_POT + 2)->Set(2345);
      GetCompMeter(COMP_SILVER_POT + 2)->Set(4567);
      GetCompMeter(COMP_BRONZE_RESERVE + 2)->Set(0);
      GetCompMeter(COMP_SILVER_RESERVE + 2)->Set(0);
      const int64_t stakeBefore = GetCompValue(stakeMeter);
      // Has to be read before the award, which resets the pot's meter; afterwards the old value
      // can no longer be read from there.
      const int32_t shownBefore = PotDisplayValue(row.pot);
      *GetGameWin() = row.winBefore;
      // RunScreen starts after the lead-in and needs only the pot's draw. The simulation makes the
      // lead-in's draws in its first call, so its script must hold those too.
      if (screen) {
        Script({row.draw});
      } else {
        ScriptAfterLeadIn(row.draw);
      }
      if (screen) {
        const ScreenRun r = RunScreen(kFrame);
        ASSERT_TRUE(r.ended);
        EXPECT_FALSE(r.countedOverAward) << "the count-up never passes the award";
        EXPECT_FALSE(r.overrideMismatch) << "the pot's own display counts down as the panel counts up";
      } else {
        // The three calls are the deciding, paying and ending steps, and only the last returns
        // true.
        for (int call = 1; call <= 3; ++call) {
          EXPECT_EQ(SimulatePlanetPotsBonus(), call == 3) << "call " << call;
          const PlanetPotsBonusState& v = GetPlanetPotsBonusState();
          EXPECT_EQ(v.offerSprite, -1) << "call " << call << ": no planet";
          EXPECT_FALSE(v.panelShown) << "call " << call << ": no panel";
          // The pot's meter has already been paid out after the first call, but the override set
          // with the award keeps the display at the value won until the bonus ends.
          if (call == 1) {
            EXPECT_EQ(PotDisplayValue(row.pot), shownBefore) << "the pot's display is left alone";
          }
        }
      }
      const PlanetPotsBonusState& v = GetPlanetPotsBonusState();
      EXPECT_EQ(v.sequence.current, 0) << "ready for the next bonus";
      ASSERT_EQ(v.outcome, row.pot);
      // Ending the bonus clears the planet and the panel but not the counted value, so it can
      // still be read here.
      EXPECT_EQ(v.counted, shownBefore) << "the pot's shown value is what counts";
      EXPECT_EQ(*GetGameWin(), std::min(row.winBefore + shownBefore, max));
      EXPECT_EQ(GetOfferRepeat(), row.pot == POT_GOLD) << "GOLD leaves a repeat pending";
      if (row.pot == POT_GOLD) {
        EXPECT_EQ(shownBefore, max);
        // GOLD moves the prize between meters: of the three prizes put in JACKPOT two remain, and
        // the third is added to the stake's balance.
        EXPECT_EQ(GetCompValue(COMP_JACKPOT), jackpot - max * 100) << "paid from JACKPOT";
        EXPECT_EQ(GetCompValue(stakeMeter) - stakeBefore, max * 100) << "into the stake's balance";
      } else {
        EXPECT_EQ(shownBefore, row.pot == POT_BRONZE ? 2345 : 4567);
        EXPECT_EQ(GetCompValue((row.pot == POT_BRONZE ? COMP_BRONZE_POT : COMP_SILVER_POT) + 2),
                  PotMinimums[2][row.pot])
            << "the pot starts again at its minimum for the stake";
        EXPECT_EQ(GetCompValue(COMP_JACKPOT), jackpot);
      }
      // The count-up leaves the won pot's override at 0. Only the -1 set as the bonus ends returns
      // the display to the real value, so a GOLD row would show 0 here without it.
      EXPECT_EQ(PotDisplayValue(POT_GOLD), max) << "no display override is left behind";
      ClearOfferRepeat();
    }
  }
}

// A cabinet that reports a currency and a prize of four-figure pounds.
class CurrencyCabinet : public TestCabinet {
 public:
  // Not owned: it must point at text that outlives the cabinet, as the string literals in the rows
  // do.
  const char* currency = "GBP";
  const char* GetCurrencyCode() override { return currency; }
};

TEST(PotsBonusPanel, AwardTextTakesTheCurrencyPrefixAndLongPrizes) {
  struct Row {
    const char* code;
    // The expected bytes are single Windows-1252 characters, A3 for the pound and 80 for the euro.
    // The prefix is a literal of its own because a hex escape would otherwise take the digits
    // after it as part of the number.
    const char* text;
  } rows[] = {{"GBP",
               "\xA3"
               "1234.56"},
              {"EUR",
               "\x80"
               "1234.56"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.code);
    CurrencyCabinet cabinet;
    cabinet.currency = row.code;
    cabinet.maxPrize = 123456;
    // Comes after the row's code is in the cabinet, since the prefix is chosen from the code
    // reported at this moment.
    SelectCurrency();
    CosmeticRandom.SetCRandMode(true);
    CreatePots();
    // Twice the prize in hundredths, 123456 * 200 = 24,691,200, makes GOLD ready. The scripted 0
    // then awards it, so the panel has to show the whole prize, 1234.56.
    GetCompMeter(COMP_JACKPOT)->Set(int64_t{cabinet.maxPrize} * 200);
    *GetGameWin() = 0;
    Script({0});
    // One counter limits both loops. The first stops on entering step 5, POTS_FLASH, when the
    // count has reached the award and the text has not yet been flashed off.
    int frames = 0;
    while (GetPlanetPotsBonusState().sequence.current != 5 && frames++ < 20000) RunPlanetPotsBonus(kFrame);
    ASSERT_EQ(GetPlanetPotsBonusState().sequence.current, 5);
    // The text is formatted only while drawing, and only with both panel and text shown, so
    // running the steps alone would leave the old text.
    DrawPlanetPotsBonus();
    EXPECT_STREQ(GetPotsAwardText(), row.text);
    // Runs the flash, the hold and the end, as the win is added only after the hold and the pot's
    // override is lifted at the end.
    while (!RunPlanetPotsBonus(kFrame) && frames++ < 20000) {
    }
    EXPECT_EQ(*GetGameWin(), cabinet.maxPrize);
    DestroyPots();
    ClearOfferRepeat();
    *GetGameWin() = 0;
  }
  // The last row's cabinet is gone by now, so the currency is selected again rather than left at
  // that row's.
  SelectCurrency();
}

// The screen in the opened game and the simulation's form, from the same
// generator position with the same meters, make the same draws and the
// same award, and leave the generator at the same place.
class PotsTwin : public GameTest {
 protected:
  // All that one play leaves behind: its draws, the award, the meters, and the generator's next
  // words, which differ if the two forms stopped at different positions.
  struct Result {
    std::vector<RandomDraw> draws;
    int32_t outcome = -1;
    int32_t win = 0;
    bool repeat = false;
    std::array<CompRecord, COMP_METER_COUNT> comp{};
    uint64_t meter3 = 0, meter8 = 0;
    std::array<uint32_t, 4> next{};
  };

  // Plays one bonus from the meters in saved_, which CheckCategory must have filled, and from the
  // given seed. Everything a former play changed is put back first, so the order of the two forms
  // does not matter.
  Result Play(bool screen, uint32_t seed) {
    Result r;
    std::memcpy(GetCompRecords(), saved_.data(), sizeof saved_);
    *GetGameWin() = 0;
    ClearOfferRepeat();
    SeedState(seed);
    CrtSrand(seed);
    // These two meters are not restored between plays, so their growth is compared and not their
    // value.
    const uint64_t m3 = GameMeters.Get(3), m8 = GameMeters.Get(8);
    GameRandom.SetDrawTrace(&r.draws);
    if (screen) {
      // The simulation makes the lead-in's draws itself, while RunScreen does not. They are made
      // here, with the trace already on, so both lists start at the same draw.
      AsteroidLeadIn();
      const ScreenRun run = RunScreen(kFrame);
      EXPECT_TRUE(run.ended);
    } else {
      int calls = 0;
      while (!SimulatePlanetPotsBonus() && ++calls < 10) {
      }
      // The counter goes up only after a call that returned false, so two means that the third
      // call ended the bonus. The limit of 10 ends the loop if none does.
      EXPECT_EQ(calls, 2) << "three calls";
    }
    GameRandom.SetDrawTrace(nullptr);
    r.outcome = GetPlanetPotsBonusState().outcome;
    r.win = *GetGameWin();
    r.repeat = GetOfferRepeat();
    std::memcpy(r.comp.data(), GetCompRecords(), sizeof r.comp);
    r.meter3 = GameMeters.Get(3) - m3;
    r.meter8 = GameMeters.Get(8) - m8;
    // Taken last, because reading the words moves the generator on.
    for (uint32_t& w : r.next) w = NextStateWord();
    return r;
  }

  void CheckCategory(const char* category) {
    host().SetCategory(category);
    host().SetStartWallet(0, 0);
    ASSERT_TRUE(Open());
    ASSERT_TRUE(FramesUntil([] { return InState(MG_WAITCREDIT); }));
    const int32_t max = GlobalHWInterface->GetMaxPrize();
    std::array<CompRecord, COMP_METER_COUNT> opened{};
    std::memcpy(opened.data(), GetCompRecords(), sizeof opened);
    std::set<int32_t> pots;
    for (int32_t index = 0; index < StakeCount(); ++index) {
      GlobalHWInterface->SetStake(GetStakeList()[index]);
      SyncStakeOffset();
      ASSERT_EQ(GetStakeIndex(), index);
      for (const bool ready : {false, true}) {
        // One prize in JACKPOT leaves it not ready and two make it ready. It is set before the
        // snapshot below, as each play starts by restoring that snapshot and would undo a later
        // change.
        GetCompMeter(COMP_JACKPOT)->Set(int64_t{max} * 100 * (ready ? 2 : 1));
        std::memcpy(saved_.data(), GetCompRecords(), sizeof saved_);
        for (uint32_t seed : {1u, 2u, 5u, 9u, 5489u, 77u, 1234u, 40000u}) {
          SCOPED_TRACE(std::string(category) + " stake index " + std::to_string(index) +
                       (ready ? " jackpot ready" : " jackpot not ready") + " seed " + std::to_string(seed));
          const Result twin = Play(false, seed);
          const Result shown = Play(true, seed);
          // Two empty lists would agree without proving anything. The equal sizes on the next line
          // also keep the loop's index inside both lists.
          ASSERT_FALSE(twin.draws.empty());
          ASSERT_EQ(twin.draws.size(), shown.draws.size()) << "as many draws";
          for (size_t i = 0; i < twin.draws.size(); ++i) {
            EXPECT_EQ(twin.draws[i], shown.draws[i]) << "draw " << i;
          }
          EXPECT_EQ(twin.outcome, shown.outcome) << "the pot awarded";
          EXPECT_EQ(twin.win, shown.win) << "the game win";
          EXPECT_EQ(twin.repeat, shown.repeat) << "the repeat offered";
          EXPECT_EQ(shown.repeat, shown.outcome == POT_GOLD);
          EXPECT_EQ(std::memcmp(twin.comp.data(), shown.comp.data(), sizeof twin.comp), 0) << "the meters";
          EXPECT_EQ(twin.meter3, shown.meter3);
          EXPECT_EQ(twin.meter8, shown.meter8);
          EXPECT_EQ(twin.next, shown.next) << "the generator's next words";
          pots.insert(shown.outcome);
        }
      }
    }
    // Collected over all stakes, jackpot states and seeds together; without it the comparison
    // could pass while a pot was never awarded.
    EXPECT_EQ(pots.size(), 3u) << "the table reaches every pot";
    std::memcpy(GetCompRecords(), opened.data(), sizeof opened);
    ClearOfferRepeat();
    *GetGameWin() = 0;
  }

  std::array<CompRecord, COMP_METER_COUNT> saved_{};
};

TEST_F(PotsTwin, ScreenAndSimulationAgreeInCategoryC) { CheckCategory("C"); }
TEST_F(PotsTwin, ScreenAndSimulationAgreeInCategoryB4) { CheckCategory("B4"); }

// A real game: with the generator seeded as the game waits for START, its
// first game's three teasers choose the asteroid lead-in and the pots.
class PotsGame : public GameTest {};

// Found by stepping seeds from 1 through the first game's draws (the pots'
// contribution, the outcome, the teaser, the feature's type) with the
// stake's balance below; the first that chooses the pots.
constexpr uint32_t kPotsSeed = 33;

TEST_F(PotsGame, TeasersLeadThroughTheAsteroidLeadInToThePotsAndTheHostBooksThePot) {
  host().SetStartWallet(1000, 0);
  ASSERT_TRUE(Open());
  ASSERT_TRUE(FramesUntil([] { return InState(MG_WAITSTART); }));
  // A balance that covers every prize class, so the outcome is the seed's,
  // and a jackpot that is not ready, so the pot is BRONZE or SILVER and no
  // repeat follows.
  GetCompMeter(COMP_STAKE_IDX_0 + 2)->Set(100000000);
  GetCompMeter(COMP_JACKPOT)->Set(0);
  // Seeded while the game waits and just before START is pressed, since the seed was found by
  // counting draws from this point; a draw in between would lead to another game.
  SeedState(kPotsSeed);
  host().SetInputs(kStartInput);
  ASSERT_TRUE(FramesUntil([] { return InState(MG_FEATURESELECT); }, 120000, kFrame))
      << "the seed's first game triggers a feature";
  host().SetInputs(0);
  ASSERT_TRUE(FramesUntil([] { return !InState(MG_FEATURESELECT); }, 60000, kFrame));
  EXPECT_EQ(GetFeatureType(), FEATURE_GLINTROCK_POTS);
  EXPECT_EQ(GetWildTeaserCount(), 3);
  // The lead-in is only passed through, so it runs in coarse 0.1 s frames. The bonus below goes
  // back to 0.05 s to catch its short steps.
  ASSERT_TRUE(FramesUntil([] { return InState(MG_POTSBONUS); }, 120000, 0.1f))
      << "after the asteroid lead-in";

  bool zoomShot = false, countShot = false;
  // -1 means not read yet, so each value is taken once, at the first frame that offers it.
  int32_t shownPot = -1, potBefore = -1, keptAtAward = -1;
  ASSERT_TRUE(FramesUntil(
      [&] {
        const PlanetPotsBonusState& v = GetPlanetPotsBonusState();
        if (!InState(MG_POTSBONUS)) return true;
        // The window from 0.4 to 0.7 is about 0.75 s of the 2.5 s zoom, some 15 frames, so a frame
        // is sure to fall inside it.
        if (v.sequence.current == 2 && v.zooming && v.scale > 0.4f && v.scale < 0.7f && !zoomShot) {
          Shot("planet_zooming");
          zoomShot = true;
        }
        // The frame after the award, the bonus still on screen: what a kill
        // now would leave for the next start to report.
        if (v.sequence.current == 7 && keptAtAward < 0) {
          KeptPlay kept;
          if (ReadKeptPlayFile("variable/HostPlay.dat", kept) && kept.open) keptAtAward = kept.win;
        }
        // Read in the pause on the won pot, before the count-up lowers the display. The meter is
        // already paid, but the override still shows the full award.
        if (v.sequence.current == 3 && potBefore < 0) {
          shownPot = v.outcome;
          potBefore = PotDisplayValue(v.outcome);
        }
        if (v.sequence.current == 4 && v.counted > v.awardValue / 3 && v.counted < v.awardValue * 2 / 3 &&
            !countShot) {
          Shot("award_count_up");
          countShot = true;
          EXPECT_EQ(PotDisplayValue(v.outcome), v.awardValue - v.counted) << "the pot counts down";
        }
        return false;
      },
      120000, kFrame));
  EXPECT_TRUE(zoomShot);
  EXPECT_TRUE(countShot);
  ASSERT_GE(shownPot, 0);
  // The kept figure is the game's whole win, so this also needs the seed's game to have won
  // nothing before the pot.
  EXPECT_EQ(keptAtAward, potBefore) << "the pot is kept with the open play as it is awarded";
  // The end report is sent some time after the bonus, so both the report and the return to waiting
  // are awaited before the booking is checked.
  ASSERT_TRUE(FramesUntil([&] { return !Sent("endp").empty() && InState(MG_WAITSTART); }, 120000, 0.1f))
      << "state " << GameState.current << ", " << Sent("endp").size() << " end reports";
  EXPECT_EQ(PairValue(Sent("endp").back().text, "win"), potBefore)
      << "the host books the pot and nothing else";
  EXPECT_EQ(GetPlanetPotsBonusState().counted, potBefore);
  EXPECT_EQ(GetOfferRepeat(), shownPot == POT_GOLD);
  ASSERT_NE(GetSprite(0), nullptr);
  EXPECT_TRUE(GetSprite(0)->enabled) << "the main background is back";
  ASSERT_NE(GetSprite(188), nullptr);
  EXPECT_FALSE(GetSprite(188)->enabled) << "the pots background is gone";
  std::string why;
  EXPECT_TRUE(host().AccountsBalance(&why)) << why;
}

}  // namespace
