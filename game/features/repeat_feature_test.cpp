// The repeat feature: its decision at the JACKPOT boundary, its pictures
// stopping on the decided one, and a won repeat through the real state
// machine, paid once even when the stake is refused in between.
#include "game/features/repeat_feature.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/graphics/buttons.h"
#include "game/common/stake_index.h"
#include "game/flow/dashboard_buttons.h"
#include "game/testing/cabinet_inputs_test_support.h"
#include "game/testing/game_test_support.h"
#include "game/testing/kept_play_test_support.h"
#include "game/testing/screenshot_test_support.h"
#include "gamemath/category.h"
#include "gamemath/compensation.h"

namespace {

using cabhost::Reply;
using cabhost::ReplyPolicy;
using cabhost::RequestKind;
using gametest::GameTest;
using gametest::InState;
using gametest::PairValue;

constexpr float kFrame = 1.0f / 60.0f;

void SetJackpot(int64_t value) { GetCompMeter(COMP_JACKPOT)->Set(value); }

std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path) {
  std::vector<std::uint8_t> bytes;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    int c;
    while ((c = std::fgetc(f)) != EOF) bytes.push_back(static_cast<std::uint8_t>(c));
    std::fclose(f);
  }
  return bytes;
}

void WriteBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr) << path;
  ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size()) << path;
  std::fclose(f);
}

void Shot(const std::string& name) {
  const char* data = std::getenv("GAME_DATA_DIR");
  const std::filesystem::path dir =
      (data ? std::filesystem::absolute(data).parent_path() : std::filesystem::temp_directory_path()) /
      "screenshots" / "repeat_feature";
  std::filesystem::create_directories(dir);
  int w = 0, h = 0;
  const std::vector<std::uint8_t> rgba = ReadScreen(0, w, h);
  EXPECT_TRUE(gametest::WritePng(dir / (name + ".png"), rgba, w, h)) << name;
}

// JACKPOT around the maximum prize's hundredfold, with and without the
// cabinet (the simulation's form runs without screens).
struct JackpotCase {
  const char* name;
  int64_t jackpotOverMax;  // JACKPOT - 100 x maximum prize
  bool won;
};
constexpr JackpotCase kJackpotCases[] = {
    {"a hundredth of a penny short", -1, false},
    {"exactly a hundred times the maximum prize", 0, true},
    {"the truncated hundredths still make it", 99, true},
    {"three times as much pays the maximum prize only", 200 * 10000, true},
    {"empty", -100 * 10000, false},
};

TEST(RepeatFeature, DecisionAndSimulationPayTheMaximumPrizeOnceTheJackpotHoldsIt) {
  const int32_t max = MaxPrize();
  ASSERT_EQ(max, 10000) << "category C without a cabinet";
  for (const JackpotCase& c : kJackpotCases) {
    SCOPED_TRACE(c.name);
    const int64_t jackpot = int64_t{max} * 100 + c.jackpotOverMax;
    SetJackpot(jackpot);
    DecideRepeat();
    EXPECT_EQ(GetOfferRepeat(), c.won);
    if (c.jackpotOverMax == 0) {
      EXPECT_FALSE(IsJackpotReady()) << "the jackpot test is strict, the repeat's is not";
    }

    const int32_t stakeMeter = COMP_STAKE_IDX_0 + GetStakeIndex();
    const int64_t stakeBefore = GetCompValue(stakeMeter);
    *GetGameWin() = 123;
    EXPECT_TRUE(SimulateRepeat());
    EXPECT_EQ(GetOfferRepeat(), c.won);
    EXPECT_EQ(*GetGameWin(), c.won ? max : 123) << "the game win";
    EXPECT_EQ(GetCompValue(COMP_JACKPOT), c.won ? jackpot - max * 100 : jackpot) << "JACKPOT";
    EXPECT_EQ(GetCompValue(stakeMeter) - stakeBefore, c.won ? max * 100 : 0) << "the stake's meter";
    ClearOfferRepeat();
  }
  *GetGameWin() = 0;
}

class RepeatScreen : public GameTest {
 protected:
  // The screen's frames until its pictures stop; the game time that took
  // and the picture changes seen, counted from the press when one is made.
  struct Run {
    float seconds = 0;
    int flips = 0;
  };
  // press: -1 none; 0 on the picture not decided; 1 on the decided one,
  // each on the frame it has just come up (so the next change is a whole
  // step away), a second or more after the screen opened.
  Run RunUntilStopped(int press) {
    Run r;
    bool pressed = false;
    bool phase = GetRepeatFeatureState().phase;
    float opened = 0;
    for (int frame = 0; frame < 4000 && GetRepeatFeatureState().sequence.current <= 1; ++frame) {
      RunRepeatFeature(kFrame);
      r.seconds += kFrame;
      opened += kFrame;
      const bool now = GetRepeatFeatureState().phase;
      if (now != phase) ++r.flips;
      const bool target = press == 1 ? GetOfferRepeat() : !GetOfferRepeat();
      if (!pressed && press >= 0 && opened > 1.0f && now != phase && now == target &&
          GetRepeatFeatureState().sequence.current == 1) {
        OnRepeatStartButton(BTN_START, 0, 0);
        pressed = true;
        r = Run{};
      }
      phase = now;
    }
    return r;
  }
};

TEST_F(RepeatScreen, PicturesStopOnTheDecidedOneAtStartOrAfterThirtySeconds) {
  host().SetStartWallet(0, 0);
  ASSERT_TRUE(Open());
  ASSERT_TRUE(FramesUntil([] { return InState(MG_WAITCREDIT); }));
  const int32_t max = GlobalHWInterface->GetMaxPrize();
  struct Row {
    const char* name;
    bool won;
    int press;
    float minSeconds, maxSeconds;
    int maxFlips;
  };
  const Row rows[] = {
      {"won, START on the no-repeat picture", true, 0, 0.15f - 2 * kFrame, 0.15f + 2 * kFrame, 1},
      {"lost, START on the repeat picture", false, 0, 0.15f - 2 * kFrame, 0.15f + 2 * kFrame, 1},
      {"won, START on the repeat picture", true, 1, 0.0f, kFrame * 1.5f, 0},
      {"lost, START on the no-repeat picture", false, 1, 0.0f, kFrame * 1.5f, 0},
      {"won, no press", true, -1, 30.0f - 0.01f, 30.15f + 2 * kFrame, 1000},
      {"lost, no press", false, -1, 30.0f - 0.01f, 30.15f + 2 * kFrame, 1000},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    SetJackpot(row.won ? int64_t{max} * 100 * 2 : 0);
    OfferRepeatAfterGold();
    *GetGameWin() = 77;
    const int64_t jackpot = GetCompValue(COMP_JACKPOT);
    RunRepeatFeature(kFrame);
    ASSERT_EQ(GetRepeatFeatureState().sequence.current, 1);
    EXPECT_EQ(GetOfferRepeat(), row.won) << "decided as the screen opens";
    EXPECT_EQ(GetCompValue(COMP_JACKPOT), row.won ? jackpot - max * 100 : jackpot)
        << "funded as it is decided, before the pictures show it";
    EXPECT_FALSE(IsCompRepeatPending()) << "no longer pending once decided";
    EXPECT_EQ(*GetGameWin(), 0) << "the game win starts from nothing";
    EXPECT_TRUE(IsButtonLit(BTN_START)) << "START is lit while the pictures run";
    const Run r = RunUntilStopped(row.press);
    ASSERT_EQ(GetRepeatFeatureState().sequence.current, 2) << "the pictures stopped";
    EXPECT_EQ(GetRepeatFeatureState().phase, row.won) << "on the decided picture";
    EXPECT_GE(r.seconds, row.minSeconds);
    EXPECT_LE(r.seconds, row.maxSeconds);
    if (row.maxFlips < 1000) {
      EXPECT_LE(r.flips, row.maxFlips) << "picture changes after the press";
    }

    int frames = 0;
    while (!RunRepeatFeature(kFrame) && frames < 400) ++frames;
    EXPECT_GE(frames * kFrame, 3.0f - kFrame) << "the result shows for 3 s";
    EXPECT_LT(frames, 400) << "the screen ends";
    EXPECT_EQ(*GetGameWin(), row.won ? max : 0);
    EXPECT_EQ(GetCompValue(COMP_JACKPOT), row.won ? jackpot - max * 100 : jackpot);
    EXPECT_FALSE(IsButtonLit(BTN_START)) << "START goes dark with the screen";
    EXPECT_EQ(GetRepeatFeatureState().sequence.current, 0);
    EXPECT_FALSE(GetRepeatFeatureState().stopRequested);
    ClearOfferRepeat();
  }
  *GetGameWin() = 0;
}

class RepeatGame : public GameTest {
 protected:
  // The game after the repeat's play: `stakes` stakes taken, one play ended
  // paying the maximum prize, JACKPOT short of it once, and the stake's
  // meter fed by the stake with the prize moved in and paid out.
  void ExpectRepeatPaidOnce(size_t stakes, int64_t jackpot, int32_t stakeMeter, int64_t stakeBefore) {
    const int32_t max = GlobalHWInterface->GetMaxPrize();
    ASSERT_TRUE(FramesUntil([&] { return Sent("endp").size() == 1 && InState(MG_WAITSTART); }, 60000, 0.25f));
    EXPECT_EQ(Sent("newp").size(), stakes);
    EXPECT_EQ(PairValue(Sent("endp").back().text, "win"), max) << "paid once, in full";
    EXPECT_EQ(GetCompValue(COMP_JACKPOT), jackpot - max * 100) << "JACKPOT moved once";
    EXPECT_EQ(GetCompValue(stakeMeter) - stakeBefore, int64_t{100} * GetRtp())
        << "the stake's meter: the prize moved in and paid out, the stake fed";
    EXPECT_FALSE(GetOfferRepeat());
    std::string why;
    EXPECT_TRUE(host().AccountsBalance(&why)) << why;
  }

  // The game waits without credit, a GOLD award has left a repeat pending
  // and JACKPOT holds `jackpot`; credit then arrives.
  void OpenPendingRepeat(int64_t jackpot) {
    ASSERT_TRUE(Open());
    ASSERT_TRUE(FramesUntil([] { return InState(MG_WAITCREDIT); }));
    SetJackpot(jackpot);
    OfferRepeatAfterGold();
    host().AddCredit(500);
    ASSERT_TRUE(FramesUntil([] { return InState(MG_REPEAT); })) << "credit opens the repeat screen";
  }
};

TEST_F(RepeatGame, WonRepeatIsBookedAsTheGamesWinWithoutASpin) {
  host().SetStartWallet(0, 0);
  const int64_t jackpot = 100 * 10000 * 3 / 2;
  OpenPendingRepeat(jackpot);
  const int32_t max = GlobalHWInterface->GetMaxPrize();
  const uint64_t games = GameMeters.Get(0);
  bool shotRepeat = false, shotNoRepeat = false;
  ASSERT_TRUE(FramesUntil([&] {
    const RepeatFeatureState& v = GetRepeatFeatureState();
    if (v.sequence.current == 1 && v.phase && !shotRepeat && v.phaseTimer.elapsed > 0.5f) {
      Shot("repeat_picture");
      shotRepeat = true;
    }
    if (v.sequence.current == 1 && !v.phase && !shotNoRepeat && v.phaseTimer.elapsed > 0.5f) {
      Shot("no_repeat_picture");
      shotNoRepeat = true;
    }
    return shotRepeat && shotNoRepeat;
  }));
  host().SetInputs(kStartInput);
  ASSERT_TRUE(FramesUntil([] { return GetRepeatFeatureState().stopRequested; })) << "the cabinet's START";
  host().SetInputs(0);
  // Between the stake and the end of play, what a kill would leave for the
  // next start to report.
  int32_t kept = -1;
  ASSERT_TRUE(FramesUntil(
      [&] {
        KeptPlay play;
        if (!Sent("newp").empty() && Sent("endp").empty() &&
            ReadKeptPlayFile("variable/HostPlay.dat", play) && play.open && kept < 0 && play.win > 0)
          kept = play.win;
        return Sent("endp").size() == 1 && InState(MG_WAITSTART);
      },
      60000, 0.1f));
  EXPECT_EQ(kept, max) << "the won repeat's prize is kept with the play from its stake on";
  EXPECT_EQ(Sent("newp").size(), 1u);
  EXPECT_EQ(Sent("newp").back().text, "newp?spend=100") << "the stake is taken as for any game";
  EXPECT_EQ(PairValue(Sent("endp").back().text, "win"), max) << "the host books the maximum prize";
  EXPECT_EQ(GetCompValue(COMP_JACKPOT), jackpot - max * 100);
  EXPECT_FALSE(GetOfferRepeat()) << "the stake taking settled it";
  EXPECT_EQ(GameMeters.Get(0), games) << "no spin was played";
  std::string why;
  EXPECT_TRUE(host().AccountsBalance(&why)) << why;
}

TEST_F(RepeatGame, RefusedStakeKeepsTheWonRepeatForTheNextCredit) {
  struct Row {
    const char* name;
    int64_t jackpotOverOne;  // JACKPOT beyond one repeat's funding
  };
  // With too little left a second decision would lose the repeat; with
  // enough it would fund it twice.
  const Row rows[] = {{"JACKPOT funds one repeat", 50}, {"JACKPOT funds two", 150 * 10000}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    NewHost();
    host().SetStartWallet(0, 0);
    ReplyPolicy refuse;
    refuse.reply = Reply::Fail;
    host().SetPolicy(RequestKind::NewPlay, refuse);
    const int64_t jackpot = 100 * 10000 + row.jackpotOverOne;
    OpenPendingRepeat(jackpot);
    const int32_t max = GlobalHWInterface->GetMaxPrize();
    const int32_t stakeMeter = COMP_STAKE_IDX_0 + GetStakeIndex();
    const int64_t stakeBefore = GetCompValue(stakeMeter);
    ASSERT_TRUE(FramesUntil([&] { return Sent("newp").size() == 1; }, 60000, 0.25f)) << "30 s without START";
    ASSERT_TRUE(FramesUntil([] {
      return InState(MG_REPEAT) && GetRepeatFeatureState().sequence.current == 1;
    })) << "the refused stake sends the game back, and the credit to the screen again";
    EXPECT_TRUE(Sent("endp").empty());
    EXPECT_TRUE(GetOfferRepeat()) << "still won";
    EXPECT_EQ(*GetGameWin(), max) << "its win kept";
    EXPECT_EQ(GetCompValue(COMP_JACKPOT), jackpot - max * 100) << "funded once";
    EXPECT_EQ(GetRepeatFeatureState().fundedPrize, max);

    host().SetPolicy(RequestKind::NewPlay, ReplyPolicy{});
    ExpectRepeatPaidOnce(2, jackpot, stakeMeter, stakeBefore);
    Close();
  }
}

// A kill in the window between the won repeat's funding (its prize moved
// from JACKPOT into the stake's balance and the compensation file written)
// and the stake that pays it: the files as the kill leaves them, the
// process's memory forgotten, and a new start. The next credited game shows
// the repeat won and pays it, once, funded once.
TEST_F(RepeatGame, KilledBetweenItsFundingAndItsStakeTheWonRepeatIsPaidOnceAfterTheRestart) {
  namespace fs = std::filesystem;
  // Compensated play on, so the balances live in "variable\Comp.dat".
  const std::vector<std::uint8_t> config = ReadBytes("GameConfig.xml");
  std::string xml(config.begin(), config.end());
  const size_t at = xml.find("<Comp>false</Comp>");
  ASSERT_NE(at, std::string::npos);
  xml.replace(at, 18, "<Comp>true</Comp>");
  WriteBytes("GameConfig.xml", std::vector<std::uint8_t>(xml.begin(), xml.end()));
  fs::remove("variable/Comp.dat");
  host().SetStartWallet(0, 0);
  const int64_t jackpot = 100 * 10000 + 77;
  OpenPendingRepeat(jackpot);
  const int32_t max = GlobalHWInterface->GetMaxPrize();
  const int32_t stakeMeter = COMP_STAKE_IDX_0 + GetStakeIndex();
  const int64_t stakeBefore = GetCompValue(stakeMeter);
  // The 30 s run out by themselves; the frames stop at the funding.
  ASSERT_TRUE(FramesUntil([] { return GetRepeatFeatureState().fundedPrize > 0; }, 60000, 0.25f));
  EXPECT_TRUE(Sent("newp").empty()) << "still before the stake";
  const std::vector<std::uint8_t> comp = ReadBytes("variable/Comp.dat");
  ASSERT_FALSE(comp.empty());
  Close();
  // What the kill leaves: the files, and nothing of the process's memory.
  WriteBytes("variable/Comp.dat", comp);
  ClearOfferRepeat();
  *GetGameWin() = 0;

  ASSERT_TRUE(Open());
  ASSERT_TRUE(FramesUntil([] { return InState(MG_WAITCREDIT); }));
  EXPECT_EQ(GetCompValue(COMP_JACKPOT), jackpot - max * 100) << "funded before the kill";
  host().AddCredit(500);
  ASSERT_TRUE(FramesUntil([] { return InState(MG_REPEAT); })) << "the next credit opens the repeat screen";
  ExpectRepeatPaidOnce(1, jackpot, stakeMeter, stakeBefore);
  Close();
}

}  // namespace
