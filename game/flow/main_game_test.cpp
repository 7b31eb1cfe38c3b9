// The game from start-up to settled games, through the real cabinet
// interface and the host emulator on the loopback.
#include "game/flow/main_game.h"

#include <algorithm>
#include <cstdio>

#include "engine/graphics/buttons.h"
#include "game/common/autoplay.h"
#include "game/common/sprite_ids.h"
#include "game/common/stake_index.h"
#include "game/features/glintrock_bonus.h"
#include "game/features/pick_a_reel.h"
#include "game/features/planet_pots_bonus.h"
#include "game/flow/credit.h"
#include "game/flow/dashboard_buttons.h"
#include "game/flow/game_input.h"
#include "game/testing/cabinet_inputs_test_support.h"
#include "game/testing/game_test_support.h"

namespace {

using cabhost::Reply;
using cabhost::ReplyPolicy;
using cabhost::RequestKind;
using gametest::GameTest;
using gametest::InState;
using gametest::PairValue;

// Counts the "sops" frames that report this one lamp alone. The mask holds a single bit, so lamp 7
// searches for "ops=128&"; the trailing "&" keeps a short mask from matching the start of a longer
// one. A frame whose mask covers several lamps, such as the start-up report, is not counted.
size_t CountLampFrames(const std::vector<cabhost::Frame>& frames, int lamp) {
  const std::string ops = "ops=" + std::to_string(1 << lamp) + "&";
  return static_cast<size_t>(std::count_if(frames.begin(), frames.end(), [&](const cabhost::Frame& f) {
    return f.text.rfind("sops?", 0) == 0 && f.text.find(ops) != std::string::npos;
  }));
}

// Fixture for the whole-game tests. Its helper drives a game through the cabinet inputs and
// watches both sides: the game's state in this process and the frames the emulated host received.
class MainGame : public GameTest {
 protected:
  // Starts one game with the cabinet's START and waits until it settled;
  // the decided grid's win is returned through `decided`.
  // The game's outcome is chosen as its stake is taken, one that leads to no
  // feature: a feature's picks and spins would pay more than the grid shows.
  bool PlayOneGame(int32_t* decided = nullptr) {
    // Taken before the press, so that a call after earlier games waits for a new end of play and
    // not for one already recorded.
    const size_t endsBefore = Sent("endp").size();
    host().SetInputs(kStartInput);
    bool sawShow = false, seeded = false;
    const bool settled = FramesUntil([&] {
      // The seed goes in when the outcome state is first seen, and the flag keeps later polls of
      // the same state from seeding again. The predicate ignores the grid it is handed and asks
      // the shared feature state instead.
      if (InState(MG_PREDET) && !seeded) {
        SeedState(gametest::FindOutcomeSeed([](const int32_t*) { return !IsFeatureTriggered(); }));
        seeded = true;
      }
      // The grid is evaluated on the first poll that finds the line show, with the prize limit
      // applied. If no poll sees that state, `decided` keeps the caller's value and the helper
      // returns false.
      if (InState(MG_SHOWLINES) && !sawShow) {
        sawShow = true;
        if (decided) *decided = gametest::EvaluateGrid(GetResultGrid(), GlobalHWInterface->GetMaxPrize());
      }
      // Both conditions are needed: the host can have the end of play while the game is still on
      // its way back to waiting. Either waiting state will do, since the stake may have used up
      // the credit.
      return Sent("endp").size() > endsBefore && (InState(MG_WAITSTART) || InState(MG_WAITCREDIT));
    });
    host().SetInputs(0);
    // START stays latched until the game has seen it released. Without this wait a following press
    // could count as the same one and start nothing.
    FramesUntil([] { return !IsCabinetKeyLatched(BTN_START); });
    return settled && sawShow;
  }
};

TEST_F(MainGame, StartUpLightsOnlyWhatWaitingForCreditOffers) {
  ASSERT_TRUE(Open());
  ASSERT_TRUE(FramesUntil([] { return InState(MG_WAITCREDIT); }));
  Frames(30);
  const auto frames = host().Frames();
  ASSERT_GE(frames.size(), 3u);
  EXPECT_EQ(frames[0].text.rfind("ini?ver=1.0.15&appId=", 0), 0u) << frames[0].text;
  // 268435455 is 2^28 - 1, so this one frame names lamps 0 to 27 together and gives them state 0.
  EXPECT_EQ(frames[1].text, "sops?ops=268435455&state=0") << "every lamp off at start-up";
  ASSERT_TRUE(FramesUntil([&] { return host().LampState(0) == 3; })) << "EXIT lit while waiting for credit";
  EXPECT_EQ(host().LampState(7), 0u) << "no START without credit";
  // The start-up frame includes lamp 7 in its mask but does not match "ops=128&", so a count of
  // zero still means no report of START by itself.
  EXPECT_EQ(CountLampFrames(host().Frames(), 7), 0u) << "START was never reported lit";
  EXPECT_TRUE(InsertCredit.shown) << "the insert-credit picture shows";
  EXPECT_EQ(GetAutoplayGames(), 0);
  for (uint16_t meter : {0, 1, 2, 3})
    EXPECT_EQ(GameMeters.Get(meter), 0) << "meter " << meter << " after open";
  // GoogleTest evaluates the streamed message on failure alone, so front() is not called on an
  // empty list.
  EXPECT_TRUE(host().ProtocolErrors().empty()) << host().ProtocolErrors().front();
}

TEST_F(MainGame, CreditLightsStartAndTheLampIsReportedOnce) {
  ASSERT_TRUE(Open());
  ASSERT_TRUE(FramesUntil([] { return InState(MG_WAITCREDIT); }));
  host().AddCredit(500);
  ASSERT_TRUE(FramesUntil([] { return InState(MG_WAITSTART); })) << "credit arrived";
  ASSERT_TRUE(FramesUntil([&] { return host().LampState(7) == 1; })) << "START flashes (phase 4)";
  EXPECT_FALSE(InsertCredit.shown);
  // The dashboard reports every lamp every frame while waiting; only changes
  // may reach the host().
  const size_t before = host().Frames().size();
  Frames(120);
  // The marker's index among the received frames shows whether anything came before it. If 9
  // frames had arrived earlier, the marker must be at index 9; a lamp report sent during the 120
  // frames would push it to 10. A negative result means the marker did not arrive, and the
  // comparison would then prove nothing.
  const int marker = MarkSent();
  ASSERT_GE(marker, 0) << "the marker behind the frames' requests arrived";
  EXPECT_EQ(static_cast<size_t>(marker), before) << "lamp reports of an unchanged dashboard reached the host";
  EXPECT_EQ(CountLampFrames(host().Frames(), 7), 1u) << "START's flash sent once";
}

TEST_F(MainGame, CabinetStartPlaysAGameSettledWithTheHostsPlayId) {
  host().SetStartWallet(1000, 0);
  ASSERT_TRUE(Open());
  ASSERT_TRUE(FramesUntil([] { return InState(MG_WAITSTART); }));
  // Starts at a value no win can have, so a grid that was not evaluated cannot pass for a win of
  // 0.
  int32_t decided = -1;
  ASSERT_TRUE(PlayOneGame(&decided));

  const auto newp = Sent("newp");
  const auto endp = Sent("endp");
  ASSERT_EQ(newp.size(), 1u);
  ASSERT_EQ(endp.size(), 1u);
  EXPECT_EQ(newp[0].text, "newp?spend=100");
  // Ids are compared rather than positions in the lists, because the two requests were filtered
  // into separate lists.
  EXPECT_GT(endp[0].id, newp[0].id) << "the end of play follows the stake";
  EXPECT_EQ(PairValue(endp[0].text, "pId"), 1000) << "the play id the host gave: " << endp[0].text;
  // The equality holds because the helper picked an outcome without a feature; a feature's pay
  // would be added on top of the grid's win.
  EXPECT_EQ(PairValue(endp[0].text, "win"), decided) << "reported win against the decided grid";

  EXPECT_EQ(GameMeters.Get(0), 1) << "games";
  EXPECT_EQ(GameMeters.Get(1), 100) << "cash in";
  EXPECT_EQ(GameMeters.Get(2), decided) << "cash out";
  EXPECT_EQ(GameMeters.Get(3), decided > 0 ? 1 : 0) << "winning games";
  EXPECT_EQ(*GetGameWin(), 0) << "the win is settled";
  // The emulator gives -1 when it holds no open play, so the end of play has closed the one the
  // stake opened.
  EXPECT_EQ(host().OpenPlayId(), -1);
  std::string why;
  EXPECT_TRUE(host().AccountsBalance(&why)) << why;
  EXPECT_TRUE(host().ProtocolErrors().empty()) << host().ProtocolErrors().front();
}

TEST_F(MainGame, HeldStartPlaysOneGameUntilReleased) {
  host().SetStartWallet(1000, 0);
  ASSERT_TRUE(Open());
  ASSERT_TRUE(FramesUntil([] { return InState(MG_WAITSTART); }));
  host().SetInputs(kStartInput);
  // START is still held when the first game settles, so the waiting state is entered again with
  // the input down, which is the case under test.
  ASSERT_TRUE(FramesUntil([&] { return Sent("endp").size() == 1 && InState(MG_WAITSTART); }));
  Frames(180);
  // Proving that nothing was sent needs a marker: a second stake request could otherwise still be
  // on its way when the requests are counted.
  ASSERT_GE(MarkSent(), 0) << "every request of the frames arrived";
  EXPECT_EQ(Sent("newp").size(), 1u) << "a held START started another game";
  EXPECT_TRUE(IsCabinetKeyLatched(BTN_START));
  host().SetInputs(0);
  ASSERT_TRUE(FramesUntil([] { return !IsCabinetKeyLatched(BTN_START); })) << "released";
  host().SetInputs(kStartInput);
  EXPECT_TRUE(FramesUntil([&] { return Sent("newp").size() == 2; })) << "a new press starts the next game";
  host().SetInputs(0);
}

TEST_F(MainGame, AutoplayGamesEachReportTheirDecidedGridsWin) {
  // Credit for every game the loop below may play and more: wins go to the
  // bank, and a game left without credit stops autoplay. Each game's outcome
  // is chosen as its stake is taken: the first wins a line, so that a win is
  // counted up, and every other comes from a seed of its own (features among
  // them); longer frames keep their introductions short.
  constexpr size_t kMostGames = 300;
  // 305 games at a stake of 100 make 30500 of credit, five stakes more than the loop can use.
  host().SetStartWallet(static_cast<int32_t>(kMostGames + 5) * 100, 0);
  ASSERT_TRUE(Open());
  ASSERT_TRUE(FramesUntil([] { return InState(MG_WAITSTART); }));
  // A balance that has seen long play lets the outcome pay its prizes.
  AddToComp(49000000, GetStakeIndex());
  OnMainGameKey(KEY_A);
  ASSERT_TRUE(IsAutoplayOn());
  // This list and the next run in parallel, one entry for each line show entered. Entry i is later
  // compared with the i-th end of play, so a game must enter the line show exactly once; the size
  // check after the loop guards that.
  std::vector<int32_t> decided;
  std::vector<int32_t> featureWin;  // what each game's asteroid and pots bonuses or pick-a-reel paid
  bool inShow = false;
  int countUps = 0;
  // A game that goes on into pick-a-reel wins the feature's total; its wild
  // grid's win counts as a winning game as well.
  int wildGridWins = 0;
  bool spun = false, wildGridCounted = false;
  uint16_t last = GameState.current;
  const int32_t maxPrize = GlobalHWInterface->GetMaxPrize();
  // Asks for a line win without a feature, so the first game's win comes from its grid alone.
  auto lineWin = [maxPrize] {
    return gametest::FindOutcomeSeed([maxPrize](const int32_t* grid) {
      return !IsFeatureTriggered() && gametest::EvaluateGrid(grid, maxPrize) > 0;
    });
  };
  uint32_t seeded = 0;
  FramesUntil(
      [&] {
        // Comparing with the last polled state makes this run once per entry into the state. The
        // first game takes the line-win seed, the second 1001, the third 1002, so a run can be
        // repeated.
        if (InState(MG_PREDET) && last != MG_PREDET) {
          SeedState(seeded == 0 ? lineWin() : 1000 + seeded);
          ++seeded;
        }
        const bool show = InState(MG_SHOWLINES);
        // Acts on the change into the line show, not on the state itself, which lasts many frames
        // and would add an entry for each.
        if (show && !inShow) {
          decided.push_back(gametest::EvaluateGrid(GetResultGrid(), GlobalHWInterface->GetMaxPrize()));
          featureWin.push_back(0);
        }
        inShow = show;
        // The bonus total is read on the first poll after its state ends, when it is final. This
        // relies on the bonus keeping its result until then, and the pots bonus below is read the
        // same way.
        if (last == MG_GLINTROCKBONUS && !InState(MG_GLINTROCKBONUS) && !featureWin.empty())
          featureWin.back() += GetGlintrockBonus().totalWin;
        if (last == MG_POTSBONUS && !InState(MG_POTSBONUS) && !featureWin.empty())
          featureWin.back() += GetPlanetPotsBonusState().counted;
        // Unlike the two bonuses, pick-a-reel's entry is overwritten on each poll with the running
        // game win, so the value from the last poll inside the feature stands.
        if (InState(MG_PICKAREEL) && !featureWin.empty()) {
          const uint16_t sub = GetPickAReelState().current;
          // A player at hand picks at once, rather than the feature waiting
          // out its time-out.
          const PickAReelFeature& pick = GetPickAReelFeature();
          if (sub == PAR_SELECT && pick.pickedReel < 0) {
            // Finds the lowest reel not held yet and clicks on it. With reels 0 and 1 held the
            // mask is 3, the loop stops at reel 2 and the click lands at x = 130 + 265 * 2 = 660.
            int32_t reel = 0;
            while ((pick.heldMask & (1u << reel)) != 0) ++reel;
            SendTestClick(0, 130 + 265 * reel, 300);
          }
          spun = spun || sub == PAR_SPINSTART || sub == PAR_SPINNING;
          // A win shown before any spin of the feature belongs to the wild grid. The second flag
          // is needed because the show lasts several frames and would otherwise be counted on each
          // of them.
          if (sub == PAR_SHOWWIN && !spun && !wildGridCounted) {
            ++wildGridWins;
            wildGridCounted = true;
          }
          featureWin.back() = *GetGameWin();
        } else if (!InState(MG_PICKAREEL)) {
          // Cleared outside the feature, so that the next pick-a-reel starts with no spin seen and
          // its wild grid not counted.
          spun = wildGridCounted = false;
        }
        if (InState(MG_COUNTUP) && last != MG_COUNTUP) ++countUps;
        last = GameState.current;
        const size_t played = Sent("endp").size();
        // Looks no further than the games whose end was reported. The game under way may already
        // have an entry in the list, and its win must not end the loop before it is counted up and
        // settled.
        const bool won = std::any_of(decided.begin(), decided.begin() + std::min(played, decided.size()),
                                     [](int32_t w) { return w > 0; });
        // Stops after at least 12 settled games with a line win among them; the upper limit ends a
        // run in which no such win is seen.
        return (played >= 12 && won) || played >= kMostGames;
      },
      // Longer frames let the reels' spins and the features' introductions
      // pass in fewer drawn frames.
      240000, 0.25f);
  // The A key toggles autoplay, so this press stops it. The game in progress still runs to its
  // end, which is why the checks wait for a waiting state first.
  OnMainGameKey(KEY_A);
  // The game under way ends first; a loaded machine draws its frames slowly.
  ASSERT_TRUE(FramesUntil([&] { return InState(MG_WAITSTART) || InState(MG_WAITCREDIT); }, 120000));
  const auto endp = Sent("endp");
  ASSERT_GE(endp.size(), 12u);
  ASSERT_EQ(decided.size(), endp.size());
  EXPECT_GT(decided[0], 0) << "the first game's seed wins a line";
  int64_t wins = 0;
  int winning = 0, lineWinning = 0;
  for (size_t i = 0; i < endp.size(); ++i) {
    // The reported win is the grid's win plus what the features paid. Play ids count up from 1000
    // in the host, so game 3 must carry 1003, which also shows that no play was skipped or
    // reported twice.
    EXPECT_EQ(PairValue(endp[i].text, "win"), decided[i] + featureWin[i]) << "game " << i;
    EXPECT_EQ(PairValue(endp[i].text, "pId"), 1000 + static_cast<int32_t>(i)) << "game " << i;
    wins += decided[i] + featureWin[i];
    winning += decided[i] + featureWin[i] > 0;
    lineWinning += decided[i] > 0;
  }
  EXPECT_GT(winning, 0) << "no game won, so nothing was counted up";
  EXPECT_EQ(countUps, winning) << "every winning game counts up, no other";
  EXPECT_EQ(GameMeters.Get(0), static_cast<int64_t>(endp.size()));
  EXPECT_EQ(GameMeters.Get(1), 100 * static_cast<int64_t>(Sent("newp").size()));
  EXPECT_EQ(GameMeters.Get(2), wins);
  // This meter differs from the number of winning games. A game paid by a bonus alone does not add
  // to it, while a line win and a winning wild grid in the same game add one each.
  EXPECT_EQ(GameMeters.Get(3), lineWinning + wildGridWins)
      << "games with a line win, and pick-a-reel wild grids that win";
  // The endless count drops by one for each stake sent and is not reset when the A key stops
  // autoplay: after 12 stakes it stands 12 below its start.
  EXPECT_EQ(GetAutoplayGames(), kEndlessAutoplayGames - static_cast<int32_t>(Sent("newp").size()));
  std::string why;
  EXPECT_TRUE(host().AccountsBalance(&why)) << why;
}

// While autoplay runs the AUTOPLAY button is lit with its running picture, which stops it;
// stopped by any means, it shows its stopped pictures again.
TEST_F(MainGame, TheAutoplayButtonShowsWhetherAutoplayRuns) {
  host().SetStartWallet(1000, 0);
  ASSERT_TRUE(Open());
  ASSERT_TRUE(FramesUntil([] { return InState(MG_WAITSTART) && IsButtonLit(BTN_AUTOPLAY); }));
  // Held by reference, so the checks below read the button's current pictures and not a copy from
  // before autoplay started.
  const Button& row = *GetButton(BTN_AUTOPLAY);
  EXPECT_EQ(row.onSprite, kAutoplayButtonSprite);
  OnAutoplayButton(BTN_AUTOPLAY, 0, 0);
  ASSERT_TRUE(IsAutoplayOn());
  ASSERT_TRUE(FramesUntil([] { return InState(MG_SPIN); }));
  EXPECT_TRUE(IsButtonLit(BTN_AUTOPLAY)) << "live while a game of the autoplay plays";
  EXPECT_EQ(row.onSprite, kAutoplayButtonSprite + 1) << "the running picture";
  // Stopped in the middle of a spin, and checked without running a frame: the key handler itself
  // must put the pictures back.
  OnMainGameKey(KEY_A);
  EXPECT_FALSE(IsAutoplayOn());
  EXPECT_EQ(row.onSprite, kAutoplayButtonSprite) << "the A key's stop shows the stopped pictures";
  EXPECT_EQ(row.offSprite, kButtonOnSpriteFaded);
  ASSERT_TRUE(FramesUntil([] { return InState(MG_WAITSTART); }));
  OnMainGameKey(KEY_A);
  EXPECT_TRUE(IsAutoplayOn());
  EXPECT_EQ(row.onSprite, kAutoplayButtonSprite + 1) << "the A key's start shows the running picture";
}

TEST_F(MainGame, RefusedOrUnansweredStakeBooksNothing) {
  struct Row {
    const char* name;
    Reply reply;
  } rows[] = {{"refused", Reply::Fail}, {"unanswered", Reply::Never}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    NewHost();
    host().SetStartWallet(1000, 0);
    ReplyPolicy policy;
    policy.reply = row.reply;
    // Set before the game opens, so the first stake request already meets this answer.
    host().SetPolicy(RequestKind::NewPlay, policy);
    ASSERT_TRUE(Open());
    ASSERT_TRUE(FramesUntil([] { return InState(MG_WAITSTART); }));
    const int64_t compBefore = GetCompValue(GetStakeIndex());
    host().SetInputs(kStartInput);
    // The request must be seen first. The game is still in a waiting state when START goes down,
    // so the next wait alone would pass at once, before any stake was asked for.
    ASSERT_TRUE(FramesUntil([&] { return Sent("newp").size() == 1; }));
    ASSERT_TRUE(FramesUntil([] { return InState(MG_WAITSTART) || InState(MG_WAITCREDIT); }));
    host().SetInputs(0);
    Frames(10);
    EXPECT_TRUE(Sent("endp").empty()) << "no play was opened, none is ended";
    EXPECT_EQ(GameMeters.Get(0), 0) << "games";
    EXPECT_EQ(GameMeters.Get(1), 0) << "cash in";
    // The compensation is compared with its value before the press, because a stake that was not
    // taken must leave the payout balance as it was.
    EXPECT_EQ(GetCompValue(GetStakeIndex()), compBefore) << "compensation";
    EXPECT_EQ(host().Credit(), 1000);
    EXPECT_FALSE(TestQuitSeen()) << "play goes on";
    Close();
  }
}

TEST_F(MainGame, IdleTimeOutsEndTheGameWhileWaiting) {
  struct Row {
    const char* name;
    int32_t credit;
    uint16_t waiting;
    float idleSeconds;
  } rows[] = {{"without credit", 0, MG_WAITCREDIT, 60.0f}, {"with credit", 1000, MG_WAITSTART, 180.0f}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    NewHost();
    host().SetStartWallet(row.credit, 0);
    ASSERT_TRUE(Open());
    ASSERT_TRUE(FramesUntil([&] { return InState(row.waiting); }));
    // Runs to two seconds short of the limit in half-second frames: (60 - 2) / 0.5 = 116 frames
    // without credit, (180 - 2) / 0.5 = 356 with it.
    const int nearly = static_cast<int>((row.idleSeconds - 2.0f) / 0.5f);
    Frames(nearly, 0.5f);
    EXPECT_FALSE(TestQuitSeen()) << "quit before the time-out";
    EXPECT_TRUE(FramesUntil([] { return TestQuitSeen(); }, 5000, 0.5f)) << "no quit after the time-out";
    EXPECT_EQ(TestQuitCode(), 0);
    Close();
    // The flag is global and outlives the engine, so it is cleared before the next row opens a
    // game.
    QuitRequested = false;
  }
}

TEST_F(MainGame, CabinetExitEndsTheGame) {
  ASSERT_TRUE(Open());
  // The press waits until EXIT is lit, so the test does not depend on how the game treats the key
  // before it is offered.
  ASSERT_TRUE(FramesUntil([&] { return host().LampState(0) == 3; }));
  host().SetInputs(kExitInput);
  EXPECT_TRUE(FramesUntil([] { return TestQuitSeen(); }));
  EXPECT_EQ(TestQuitCode(), 0);
}

TEST_F(MainGame, TermMidGameQuitsAndTheOpenPlayIsSettledAtTheNextStart) {
  host().SetStartWallet(1000, 0);
  ReplyPolicy policy;
  // Makes the host send its term once it has answered the stake request, so the play is open when
  // the game is told to go.
  policy.termAfter = true;
  host().SetPolicy(RequestKind::NewPlay, policy);
  ASSERT_TRUE(Open());
  ASSERT_TRUE(FramesUntil([] { return InState(MG_WAITSTART); }));
  host().SetInputs(kStartInput);
  EXPECT_TRUE(FramesUntil([] { return TestQuitSeen(); })) << "term obeyed";
  host().SetInputs(0);
  EXPECT_EQ(Sent("newp").size(), 1u);
  EXPECT_TRUE(Sent("endp").empty()) << "the game quit before it settled";
  EXPECT_EQ(host().OpenPlayId(), 1000) << "the host still holds the play";
  Close();

  // The next run reports the play it kept before anything else.
  QuitRequested = false;
  // Back to the default policy, so that a stake in the second run would not bring another term.
  host().SetPolicy(RequestKind::NewPlay, ReplyPolicy{});
  // The host must have noticed the first connection's end before the game connects again; the same
  // emulator is kept because it holds the open play.
  ASSERT_TRUE(host().WaitDisconnected(2000));
  ASSERT_TRUE(Open());
  ASSERT_TRUE(FramesUntil([&] { return Sent("endp").size() == 1; }));
  EXPECT_EQ(PairValue(Sent("endp")[0].text, "pId"), 1000);
  EXPECT_EQ(host().OpenPlayId(), -1);
  std::string why;
  EXPECT_TRUE(host().AccountsBalance(&why)) << why;
}

TEST_F(MainGame, CategoryChangeBetweenGamesSelectsTheHighestValidStake) {
  host().SetCategory("B4");
  host().SetStartWallet(2000, 0);
  ASSERT_TRUE(Open());
  ASSERT_EQ(GetMachineCategory(), CATEGORY_B4);
  ASSERT_TRUE(FramesUntil([] { return InState(MG_WAITSTART); }));
  host().SetInputs(kStakeInput);
  // STAKE is held until the new stake shows, then released. 200 is valid in the first category but
  // not in the one pushed next, which forces the game to choose again.
  ASSERT_TRUE(FramesUntil([] { return GlobalHWInterface->GetStake() == 200; })) << "STAKE stepped to 200";
  host().SetInputs(0);
  host().PushSettings("category=C");
  ASSERT_TRUE(FramesUntil([] { return GetMachineCategory() == CATEGORY_C; }));
  // The category is known before the stake has necessarily followed it; these frames give the game
  // time to adjust.
  Frames(5);
  EXPECT_FALSE(TestQuitSeen()) << "the category change ended the game";
  EXPECT_EQ(GlobalHWInterface->GetStake(), 100);
  EXPECT_EQ(GetStakeIndex(), 2);
  EXPECT_TRUE(IsStakeValid());
  host().SetInputs(kStartInput);
  ASSERT_TRUE(FramesUntil([&] { return Sent("endp").size() == 1; }));
  EXPECT_EQ(Sent("newp").back().text, "newp?spend=100");
  host().SetInputs(0);
}

TEST_F(MainGame, MoneyKeysDoNothingOutsideTestMode) {
  host().SetStartWallet(0, 500);
  ASSERT_TRUE(Open());
  // With no credit and 500 in the bank the game waits for credit, so no stake or win can move the
  // values compared below.
  ASSERT_TRUE(FramesUntil([] { return InState(MG_WAITCREDIT); }));
  ASSERT_FALSE(GlobalHWInterface->IsTestMode());
  const int32_t bank = GlobalHWInterface->GetBank();
  const int64_t comp = GetCompValue(GetStakeIndex());
  for (uint32_t key : {KEY_C, KEY_R, KEY_J}) OnMainGameKey(key);
  Frames(5);
  EXPECT_EQ(GlobalHWInterface->GetBank(), bank) << "bank";
  EXPECT_EQ(GlobalHWInterface->GameWin(), 0) << "pending win";
  EXPECT_EQ(GetCompValue(GetStakeIndex()), comp) << "compensation";
  EXPECT_EQ(host().Bank(), 500);
}

TEST_F(MainGame, CollectWaitKeepsFramingAndHonoursTermAndItsTimeOut) {
  struct Row {
    const char* name;
    bool term;
  } rows[] = {{"term while paying", true}, {"pay-out never ends", false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    NewHost();
    // The 300 in the bank gives COLLECT something to pay out, and the pay time is set far beyond
    // the test's length so the pay-out does not finish by itself.
    host().SetStartWallet(500, 300);
    host().SetPayTime(600000);
    ASSERT_TRUE(Open());
    ASSERT_TRUE(FramesUntil([] { return InState(MG_WAITSTART) && IsButtonLit(BTN_COLLECT); }));
    // The host reports the pay-out as running before the collect goes, so
    // the wait is seen from its first step.
    host().PushSettings("paying=1");
    ASSERT_TRUE(FramesUntil([] { return GlobalHWInterface->IsPaying(); }));
    host().SetInputs(kCollectInput);
    ASSERT_TRUE(FramesUntil([] { return InState(MG_WAITCOLLECT); })) << "collect asked for";
    host().SetInputs(0);
    // Frames returns how many frames it ran, so 30 shows that the wait does not block the main
    // loop or end the engine.
    EXPECT_EQ(Frames(30), 30) << "frames run while the cabinet pays";
    EXPECT_TRUE(InState(MG_WAITCOLLECT));
    if (row.term) {
      host().Term();
      EXPECT_TRUE(FramesUntil([] { return TestQuitSeen(); }));
    } else {
      // Two frames are added to the time-out, one second at this step, so that rounding down the
      // division cannot stop the test short of the limit.
      Frames(static_cast<int>(kCollectWaitSeconds / 0.5f) + 2, 0.5f);
      EXPECT_FALSE(InState(MG_WAITCOLLECT)) << "still waiting after the time-out";
      EXPECT_FALSE(TestQuitSeen());
    }
    EXPECT_EQ(Sent("collect").size(), 1u);
    Close();
    QuitRequested = false;
  }
}

TEST_F(MainGame, WithoutAHostTheGameOpensAndEndsNormally) {
  uint16_t port;
  {
    // Port 0 lets the system pick a free port. The emulator is destroyed at the end of the block,
    // which leaves a port number where nothing is listening.
    cabhost::HostEmulator gone(0);
    port = gone.Port();
  }
  InitGlobalHWInterface("Velmorant.?", "1.0.15", gametest::TestSettings(port));
  EXPECT_TRUE(QuitRequested) << "a missing host asks the game to end";
  ASSERT_TRUE(StartGameTestEngine(1));
  // Set by hand because this test starts the engine itself instead of through Open(), which would
  // have brought up a host.
  engineRunning_ = true;
  EXPECT_TRUE(FramesUntil([] { return TestQuitSeen(); }));
  EXPECT_EQ(TestQuitCode(), 0);
  EXPECT_NE(GameState.current, MG_OPEN) << "the open ran first";
}

// Pins both sides of each threshold. 10000, 4000 and 100 take the smaller step while 1000 still
// takes the larger: 1000 gives 100, 999 gives 20. The step is not limited to what is left, as 3
// gives 5, so the code that applies it has to do that.
TEST(CountUp, StepsByWhatIsLeft) {
  struct Row {
    int32_t remaining, step;
  } rows[] = {{10001, 1000}, {10000, 500}, {4001, 500}, {4000, 100}, {1000, 100},
              {999, 20},     {101, 20},    {100, 5},    {3, 5},      {1, 5}};
  for (const Row& row : rows)
    EXPECT_EQ(CountUpStep(row.remaining), row.step) << "remaining " << row.remaining;
}

}  // namespace
