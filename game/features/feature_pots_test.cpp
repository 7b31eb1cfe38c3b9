// The teaser's and the feature introduction's screen side, and the pots in
// the whole game: a stake feeds them, and the second screen shows them.
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/testing/test_engine.h"
#include "game/dashboard/pots_display.h"
#include "game/features/feature_intro.h"
#include "game/flow/dashboard_buttons.h"
#include "game/testing/cabinet_inputs_test_support.h"
#include "game/testing/game_test_support.h"
#include "gamemath/compensation.h"
#include "gamemath/feature_select.h"
#include "gamemath/outcome.h"
#include "gamemath/planet_pots.h"
#include "gamemath/random.h"
#include "gamemath/scripted_draws_test_support.h"

namespace {

using gametest::GameTest;
using gametest::InState;
using gametest::PairValue;

// Longer frames let a game pass in fewer drawn frames on a loaded machine.
constexpr float kGameFrame = 1.0f / 20.0f;

int64_t MoneyInMeters() {
  int64_t sum = 0;
  for (int32_t m = 0; m <= COMP_JACKPOT; ++m) sum += GetCompValue(m);
  for (int32_t m = COMP_BRONZE_POT; m < COMP_METER_COUNT; ++m) sum += GetCompValue(m) * 100;
  return sum;
}

#ifndef GAME_SCREENSHOT_DIR
#define GAME_SCREENSHOT_DIR "screenshots"
#endif

// Screenshots go to the build tree, as artefacts a person can open.
void SaveScreen(int screen, const std::string& name) {
  int w = 0, h = 0;
  std::vector<std::uint8_t> rgba = ReadScreen(screen, w, h);
  if (rgba.empty()) return;
  const std::filesystem::path dir = std::filesystem::path(GAME_SCREENSHOT_DIR) / "feature_pots_test";
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(w);
  image.height = static_cast<png_uint_32>(h);
  image.format = PNG_FORMAT_RGBA;
  png_image_write_to_file(&image, (dir / (name + ".png")).c_str(), 0, rgba.data(), 0, nullptr);
}

// Pixels of the pots' value colour (0.2, 1, 0) in a box of screen 1.
int GreenPixels(int x0, int y0, int x1, int y1) {
  int w = 0, h = 0;
  std::vector<std::uint8_t> rgba = ReadScreen(1, w, h);
  int n = 0;
  for (int y = std::max(y0, 0); y < std::min(y1, h); ++y) {
    for (int x = std::max(x0, 0); x < std::min(x1, w); ++x) {
      const std::uint8_t* p = &rgba[(static_cast<size_t>(y) * w + x) * 4];
      if (p[1] > 180 && p[0] < 110 && p[2] < 60) ++n;
    }
  }
  return n;
}

// Value boxes: x, width and the print line of each pot's display.
struct Box {
  int x, width, line, height;
};
constexpr Box kValueBoxes[kPotCount] = {{785, 145, 189, 60}, {107, 145, 189, 60}, {411, 206, 199, 100}};
int ValuePixels(int pot) {
  const Box& b = kValueBoxes[pot];
  return GreenPixels(b.x - 20, b.line - b.height, b.x + b.width + 20, b.line + 15);
}

TEST(FeatureIntro, AsteroidIntroductionShowsTheBannerAndFades) {
  struct Row {
    const char* what;
    bool pots;  // the pots flag decides the type, else the converted game
    int32_t type;
    int endFrame;  // 0.25 s frames
    bool banner;
  };
  const Row rows[] = {
      {"asteroids and pots: 1 s pause, 2 s banner, 1 s fade", true, FEATURE_GLINTROCK_POTS, 18, true},
      {"pick-a-reel: 1 s", false, FEATURE_PICKAREEL, 6, false},
  };
  for (const Row& row : rows) {
    GetForceBonusPotsFlag() = row.pots;
    GetForceBonusFlag() = false;
    Script(row.pots ? std::initializer_list<int32_t>{999} : std::initializer_list<int32_t>{999, 9999});
    DecideWildTeaser(GetResultGrid());
    Script({0});  // the type pick: pick-a-reel unless a flag or the conversion decides
    int ended = 0;
    bool sawBanner = false;
    float lastAlpha = 1.0f;
    for (int frame = 1; frame <= 30; ++frame) {
      const bool done = UpdateFeatureIntro(0.25f);
      if (IsFeatureBannerShown()) {
        sawBanner = true;
        if (GetFeatureIntroState() == 3) {
          EXPECT_LE(GetFeatureBannerAlpha(), lastAlpha) << row.what << " frame " << frame;
          EXPECT_GT(GetFeatureBannerAlpha(), 0.5f) << row.what << " frame " << frame;
          lastAlpha = GetFeatureBannerAlpha();
        }
      }
      if (frame == 5) {
        EXPECT_EQ(IsFeatureBannerShown(), row.banner) << row.what << ": the banner after 1 s";
      }
      if (done) {
        EXPECT_EQ(ended, 0) << row.what << ": ends once";
        ended = frame;
        EXPECT_FALSE(IsFeatureBannerShown()) << row.what;
        EXPECT_EQ(GetFeatureIntroState(), 0) << row.what << ": ready for the next introduction";
        break;
      }
    }
    EXPECT_EQ(ended, row.endFrame) << row.what;
    EXPECT_EQ(sawBanner, row.banner) << row.what;
    EXPECT_EQ(GetFeatureType(), row.type) << row.what;
  }
  GetForceBonusPotsFlag() = false;
}

TEST(FeatureIntro, ReelStopsOutsideFreeSpinsMarkTheTeasedReels) {
  GetForceBonusPotsFlag() = false;
  GetForceBonusFlag() = false;
  Script({0, 2});  // a teaser of two reels on a losing grid
  DecideWildTeaser(GetResultGrid());
  ASSERT_EQ(GetWildTeaserCount(), 2);
  GameState.Set(MG_PICKAREEL);
  for (int32_t r = 0; r < 3; ++r) PlayWildTeaser(r);
  EXPECT_EQ(GetTeaserShownMask(), 0) << "free-spin stops are ignored";
  GameState.Set(MG_SPIN);
  PlayWildTeaser(0);
  PlayWildTeaser(2);
  EXPECT_EQ(GetTeaserShownMask(), 5);
  GameState.Set(MG_OPEN);
}

class FeaturePots : public GameTest {};

TEST_F(FeaturePots, StakesFeedThePotsAndTheSecondScreenShowsThem) {
  host().SetStartWallet(1000, 0);
  ASSERT_TRUE(Open(2));
  ASSERT_TRUE(FramesUntil([] { return InState(MG_WAITSTART); }));
  ASSERT_TRUE(PotsExist());
  // The opening stake is 100p: stake index 2 in category C.
  EXPECT_EQ(GetCompValue(COMP_BRONZE_POT + 2), 500) << "filled to the reset value at open";
  EXPECT_EQ(GetCompValue(COMP_SILVER_POT + 2), 1000);

  for (int game = 1; game <= 3; ++game) {
    const int64_t before = MoneyInMeters();
    const int64_t jackpot = GetCompValue(COMP_JACKPOT);
    const size_t ends = Sent("endp").size();
    host().SetInputs(kStartInput);
    ASSERT_TRUE(
        FramesUntil([&] { return Sent("endp").size() > ends && InState(MG_WAITSTART); }, 120000, kGameFrame))
        << "game " << game;
    host().SetInputs(0);
    ASSERT_TRUE(FramesUntil([] { return !IsCabinetKeyLatched(BTN_START); }));
    const int32_t win = PairValue(Sent("endp").back().text, "win");
    EXPECT_EQ(GetCompValue(COMP_JACKPOT), jackpot + 1400) << "game " << game << ": 14 x the 100p stake";
    EXPECT_EQ(MoneyInMeters(), before + 100 * GetRtp() - int64_t{win} * 100)
        << "game " << game << ": the meters move by the stake fed and the win taken";
    EXPECT_GE(GetCompValue(COMP_BRONZE_POT + 2), 2000) << "game " << game << ": topped up";
    EXPECT_GE(GetCompValue(COMP_SILVER_POT + 2), 4000) << "game " << game;
  }
  // Let any boost end, then read the second screen back.
  Frames(150, 1.0f / 60.0f);
  ASSERT_EQ(GetBoostPot(), -1);
  SaveScreen(1, "pots");
  SaveScreen(0, "main");
  EXPECT_STREQ(GetPotDisplayText(POT_GOLD),
               "\xA3"
               "100.00");
  for (int32_t pot : {POT_BRONZE, POT_SILVER}) {
    const int32_t v = PotDisplayValue(pot);
    char expected[32];
    std::snprintf(expected, sizeof expected, "\xA3%d.%02d", v / 100, v % 100);
    EXPECT_STREQ(GetPotDisplayText(pot), expected) << "pot " << pot;
  }
  for (int32_t pot = 0; pot < kPotCount; ++pot) EXPECT_GT(ValuePixels(pot), 30) << "the value of pot " << pot;

  // A boost blinks the pot: its value goes dark and comes back.
  StartPotBoost(POT_BRONZE);
  int dark = 0, lit = 0;
  for (int frame = 0; frame < 12; ++frame) {
    Frames(1, 0.08f);
    const bool visible = IsPotDisplayVisible(POT_BRONZE);
    const int pixels = ValuePixels(POT_BRONZE);
    if (!visible) {
      EXPECT_EQ(pixels, 0) << "frame " << frame << ": a dark phase draws no value";
      if (dark++ == 0) SaveScreen(1, "pots_boost_dark");
    } else {
      EXPECT_GT(pixels, 30) << "frame " << frame;
      ++lit;
    }
    EXPECT_GT(ValuePixels(POT_SILVER), 30) << "frame " << frame << ": the other pots stay lit";
  }
  EXPECT_GT(dark, 3);
  EXPECT_GT(lit, 3);
}

TEST_F(FeaturePots, APotsBonusOutcomeTeasesThreeReelsAndShowsTheBanner) {
  host().SetStartWallet(1000, 0);
  ASSERT_TRUE(Open(2));
  ASSERT_TRUE(FramesUntil([] { return InState(MG_WAITSTART); }));
  // A balance that covers every class at 100p, then the game's first draws:
  // no pot growth, class 6 (the walk ends there from 10000 - 9988) and its
  // pots-bonus path; the rest come from the generator.
  GetCompMeter(COMP_STAKE_IDX_0 + 2)->Set(100000000);
  Script({999, 10000 - 9988, 199});
  const size_t ends = Sent("endp").size();
  host().SetInputs(kStartInput);
  bool sawBanner = false;
  float alphaSeen = 1.0f;
  ASSERT_TRUE(FramesUntil(
      [&] {
        if (IsFeatureBannerShown()) {
          if (!sawBanner) {
            sawBanner = true;
            Frames(1);
            SaveScreen(0, "feature_banner");
          }
          alphaSeen = std::min(alphaSeen, GetFeatureBannerAlpha());
        }
        return InState(MG_GLINTROCKBONUS);
      },
      120000, kGameFrame));
  host().SetInputs(0);
  // The asteroid lead-in and the pots bonus run by themselves; longer frames
  // let them pass in fewer drawn frames on a loaded machine.
  ASSERT_TRUE(
      FramesUntil([&] { return Sent("endp").size() > ends && InState(MG_WAITSTART); }, 120000, 0.25f));
  EXPECT_EQ(GetWildTeaserCount(), 3);
  EXPECT_EQ(GetTeaserShownMask(), 7) << "each reel's stop marked it";
  EXPECT_TRUE(sawBanner);
  EXPECT_LT(alphaSeen, 0.6f) << "the banner faded";
  EXPECT_EQ(GetFeatureType(), FEATURE_GLINTROCK_POTS);
  EXPECT_FALSE(GetForceBonusPotsFlag()) << "the choice clears the flag";
  EXPECT_EQ(GameMeters.Get(0), 1);
}

}  // namespace
