// The whole program as a player and the cabinet see it: the real executable,
// started as a child process in a play folder of its own (the generated data
// with private System and variable folders), on this process's private X
// server split into two monitors, against the cabinet-host emulator running
// in this process. What is checked is what leaves the program: the host
// traffic and ledger, the lamps, the files it writes and its exit status.
// Every test keeps screenshots of the screens it reaches under
// <build>/screenshots/<test>/.
#include <gtest/gtest.h>

#include "tests/program/program_harness.h"

namespace {

using namespace program_test;  // NOLINT(google-build-using-namespace)

TEST_F(ProgramTest, StartsUpLightsStartOnCreditAndPlaysAGameByTheCabinetStart) {
  ASSERT_TRUE(StartAndConnect());
  ASSERT_GE(host.WaitFrame("sops", kStepMs), 0);
  const std::vector<cabhost::Frame> frames = host.Frames();
  EXPECT_EQ(frames[0].raw,
            "\x02"
            "1/ini?ver=1.0.15&appId=Velmorant.?&\x03")
      << "the start-up request";
  EXPECT_EQ(frames[1].raw,
            "\x02"
            "0/sops?ops=268435455&state=0\x03")
      << "every lamp off, forced";
  for (int lamp = 0; lamp < 28; ++lamp) EXPECT_EQ(host.LampState(lamp), 0u) << "lamp " << lamp;

  // Without credit the game waits and START stays dark.
  EXPECT_FALSE(cabhost::WaitLampLit(host, cabhost::kStartLamp, 8000)) << "START lit without credit";
  Shot("waiting-for-credit");
  host.AddCredit(500);
  ASSERT_TRUE(cabhost::WaitLampLit(host, cabhost::kStartLamp, kOpenMs)) << "credit lights START";
  Shot("credit");

  PlayedGame g;
  std::string why;
  ASSERT_TRUE(cabhost::PlayOneGame(host, g, &why, Player())) << why;
  const std::vector<cabhost::Frame> after = host.Frames();
  EXPECT_EQ(after[g.newPlayFrame].text, "newp?spend=100");
  EXPECT_EQ(g.playId, 1000) << "the end-of-play report names the play the host opened";
  EXPECT_GT(after[g.endPlayFrame].id, after[g.newPlayFrame].id) << "request ids go up";
  EXPECT_EQ(host.GetLedger().wins, g.win) << "the reported win is what the host booked";
  ASSERT_TRUE(cabhost::WaitLampLit(host, cabhost::kStartLamp, kStepMs))
      << "START lights again after the game";
  Shot("after-one-game");

  int32_t grid[9];
  if (ReadStoredGrid(folder_, grid)) {
    // A feature follows only a grid without a line win and pays its own win,
    // which the grid does not show.
    const int32_t gridWin = GridWin(grid, 2);
    if (gridWin > 0)
      EXPECT_EQ(g.win, gridWin) << "the reported win is the win of the grid the game shows";
    else if (g.win > 0)
      std::fprintf(stderr, "note: a grid without a line win; the game's win of %d came from a feature\n",
                   g.win);
  } else {
    std::fprintf(stderr, "note: the program keeps no stored grid yet; the win is not checked against it\n");
  }

  TermAndExpectNormalExit();
  ExpectLedgerWhole("after term");
  const std::vector<int64_t> meters = ReadMeters(folder_);
  ASSERT_EQ(meters.size(), 185u) << "System\\Game.mtr holds the 185 meters";
  EXPECT_EQ(meters[0], 1) << "games played";
  EXPECT_EQ(meters[1], kStake) << "cash in";
  EXPECT_EQ(meters[2], g.win) << "cash out";
  // Winning games count line wins (and a pick-a-reel's wild grid), not the
  // other features' wins: a feature's win may leave the meter at 0.
  if (g.win == 0)
    EXPECT_EQ(meters[3], 0) << "winning games";
  else
    EXPECT_LE(meters[3], 1) << "winning games";
}

TEST_F(ProgramTest, ATouchOnStartPlaysAGameAndTheCabinetExitEndsTheProgram) {
  host.SetStartWallet(300, 0);
  ASSERT_TRUE(StartAndConnect());
  ASSERT_TRUE(cabhost::WaitLampLit(host, cabhost::kStartLamp, kOpenMs));
  const size_t from = host.Frames().size();
  Touch(kStartX, kStartY);
  const int newPlay = host.WaitFrame("newp", kStepMs, from);
  ASSERT_GE(newPlay, 0) << "a touch on START takes the stake";
  ASSERT_GE(host.WaitFrame("endp", kGameMs, static_cast<size_t>(newPlay)), 0) << "and the game ends";
  ASSERT_TRUE(cabhost::WaitLampLit(host, kExitLamp, kStepMs)) << "EXIT lights while waiting";
  Shot("after-touch-game");
  // Pressed again, held longer, while the program has not seen it.
  int status = INT_MIN;
  for (int holdMs = 200; holdMs <= 6400 && status == INT_MIN; holdMs *= 2) {
    host.Press(kExitInput, holdMs);
    status = game.Wait(holdMs + 5000);
  }
  EXPECT_EQ(status, 0) << "the cabinet's EXIT ends the program normally";
  ExpectLedgerWhole("after exit");
}

TEST_F(ProgramTest, ARefusedStakeBooksNothing) {
  host.SetStartWallet(300, 0);
  cabhost::ReplyPolicy refuse;
  refuse.reply = cabhost::Reply::Fail;
  host.SetPolicy(cabhost::RequestKind::NewPlay, refuse);
  ASSERT_TRUE(StartAndConnect());
  ASSERT_TRUE(cabhost::WaitLampLit(host, cabhost::kStartLamp, kOpenMs));
  const size_t from = host.Frames().size();
  std::string why;
  ASSERT_GE(cabhost::PressStartUntilStake(host, &why, Player()), 0) << why;
  EXPECT_TRUE(cabhost::WaitLampLit(host, cabhost::kStartLamp, kStepMs)) << "back to waiting with START lit";
  EXPECT_LT(host.WaitFrame("endp", 2000, from), 0) << "no play to end";
  Shot("after-refusal");
  EXPECT_EQ(host.Credit(), 300) << "the host kept the credit";
  TermAndExpectNormalExit();
  const std::vector<int64_t> meters = ReadMeters(folder_);
  ASSERT_EQ(meters.size(), 185u);
  EXPECT_EQ(meters[0], 0) << "no game counted";
  EXPECT_EQ(meters[1], 0) << "no cash in";
}

TEST_F(ProgramTest, TermInTheMiddleOfAGameEndsNormallyAndTheRestartSettlesThePlay) {
  host.SetStartWallet(500, 0);
  ASSERT_TRUE(StartAndConnect());
  ASSERT_TRUE(cabhost::WaitLampLit(host, cabhost::kStartLamp, kOpenMs));
  std::string why;
  ASSERT_GE(cabhost::PressStartUntilStake(host, &why, Player()), 0) << why;
  ASSERT_TRUE(Eventually([&] { return host.OpenPlayId() >= 0; }, kStepMs)) << "the host opened the play";
  host.Term();
  EXPECT_EQ(game.Wait(20000), 0) << "term in the middle of a game ends the program normally";

  // The next start reports the play before anything else.
  ASSERT_TRUE(StartAndConnect());
  EXPECT_TRUE(Eventually([&] { return host.OpenPlayId() < 0; }, 20000)) << "the restart settles the play";
  ASSERT_TRUE(cabhost::WaitLampLit(host, cabhost::kStartLamp, kOpenMs));
  Shot("after-restart");
  TermAndExpectNormalExit();
  ExpectLedgerWhole("after the restart");
}

// An end-of-play report the host refuses ends the program; so does "term"
// while the report waits for an answer that does not come, without waiting
// the answer out. The play stays kept, and the next start reports it.
TEST_F(ProgramTest, AnEndOfPlayRefusedOrCutShortByTermEndsTheProgramAndTheRestartReportsIt) {
  host.SetStartWallet(2000, 0);
  const struct Row {
    const char* name;
    cabhost::Reply reply;
    bool term;
    int exitMs;  // the answer wait alone is 8 s
  } rows[] = {
      {"refused", cabhost::Reply::Fail, false, 20000},
      {"term while unanswered", cabhost::Reply::Never, true, 4000},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    cabhost::ReplyPolicy policy;
    policy.reply = row.reply;
    host.SetPolicy(cabhost::RequestKind::EndPlay, policy);
    ASSERT_TRUE(StartAndConnect());
    ASSERT_TRUE(cabhost::WaitLampLit(host, cabhost::kStartLamp, kOpenMs));
    std::string why;
    const int newPlay = cabhost::PressStartUntilStake(host, &why, Player());
    ASSERT_GE(newPlay, 0) << why;
    const int report = host.WaitFrame("endp", kGameMs, static_cast<size_t>(newPlay) + 1);
    ASSERT_GE(report, 0);
    int32_t playId = -1;
    const int32_t win = ReportedWin(host.Frames()[static_cast<size_t>(report)].text, &playId);
    if (row.term) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      host.Term();
    }
    EXPECT_EQ(game.Wait(row.exitMs), 0) << "the program ends normally";
    game.Kill();
    ASSERT_TRUE(host.WaitDisconnected(kStepMs));

    host.SetPolicy(cabhost::RequestKind::EndPlay, cabhost::ReplyPolicy{});
    const size_t from = host.Frames().size();
    ASSERT_TRUE(StartAndConnect());
    const int again = host.WaitFrame("endp", kStepMs, from);
    ASSERT_GE(again, 0) << "the next start reports the play";
    int32_t againId = -1;
    EXPECT_EQ(ReportedWin(host.Frames()[static_cast<size_t>(again)].text, &againId), win);
    EXPECT_EQ(againId, playId);
    ASSERT_TRUE(cabhost::WaitLampLit(host, cabhost::kStartLamp, kOpenMs));
    Shot(std::string("after-restart-") + (row.term ? "term" : "refused"));
    TermAndExpectNormalExit();
  }
  ExpectLedgerWhole("after the restarts");
}

// A start that fails ends the program with a failure, for whoever restarts
// a cabinet's game, and says what failed: no host on the port, a host
// version the game refuses. (Memory that runs out while the game opens is
// tried in the game's own tests: under an address-space limit the software
// renderer itself may stall first.)
TEST_F(ProgramTest, AFailedStartEndsTheProgramWithAFailure) {
  const uint16_t nobody = [] {
    const HostEmulator gone(0);
    return gone.Port();
  }();
  const struct Row {
    const char* name;
    bool hostAway;
    const char* version;
    const char* message;  // in the program's output; null for none
  } rows[] = {
      {"no host", true, "QVX.5", "Failed to initialise Cab interface"},
      {"a host version refused", false, "ABC.9", nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    host.SetVersion(row.version);
    host.SetStartWallet(500, 0);
    fs::remove(folder_ / "program-output.txt");
    ASSERT_TRUE(game.Start(folder_, row.hostAway ? nobody : host.Port()));
    EXPECT_EQ(game.Wait(kOpenMs + 20000), 1) << "a failed start is a failure, not a crash or a normal end";
    game.Kill();
    const std::vector<uint8_t> output = ReadFile(folder_ / "program-output.txt");
    const std::string text(output.begin(), output.end());
    if (row.message != nullptr) {
      EXPECT_NE(text.find(row.message), std::string::npos) << text;
    }
    EXPECT_TRUE(host.FramesWith("newp").empty()) << "no stake taken";
    host.WaitDisconnected(kStepMs);
  }
}

// A kill at each stage of a game, then a restart: the host's books stay whole.
TEST_F(ProgramTest, KilledAtEachStageOfAGameTheRestartLosesAndRepeatsNothing) {
  host.SetStartWallet(2000, 0);
  enum class Point { Waiting, AfterStake, AtSettle };
  const struct Stage {
    const char* name;
    Point point;
    int delayMs;  // after the host opened the play
  } stages[] = {
      {"waiting", Point::Waiting, 0},
      // The host has taken the stake and its answer is still on its way.
      {"stake-answer-in-flight", Point::AfterStake, 0},
      {"after-the-stake", Point::AfterStake, 60},
      {"mid-spin", Point::AfterStake, 150},
      {"mid-count-up", Point::AfterStake, 700},
      {"at-settle", Point::AtSettle, 0},
  };
  for (const Stage& s : stages) {
    SCOPED_TRACE(s.name);
    ASSERT_TRUE(StartAndConnect());
    ASSERT_TRUE(cabhost::WaitLampLit(host, cabhost::kStartLamp, kOpenMs));
    // A play the game never learnt of stays open until its next stake.
    std::string why;
    EXPECT_TRUE(host.AccountsBalance(&why)) << why;
    if (s.point != Point::Waiting) {
      const int newPlay = cabhost::PressStartUntilStake(host, &why, Player());
      ASSERT_GE(newPlay, 0) << why;
      if (s.point == Point::AfterStake) {
        ASSERT_TRUE(Eventually([&] { return host.OpenPlayId() >= 0; }, kStepMs));
        std::this_thread::sleep_for(std::chrono::milliseconds(s.delayMs));
      } else {
        ASSERT_GE(host.WaitFrame("endp", kGameMs, static_cast<size_t>(newPlay)), 0);
      }
    }
    game.Kill();
    ASSERT_TRUE(host.WaitDisconnected(kStepMs));
  }
  ASSERT_TRUE(StartAndConnect());
  ASSERT_TRUE(cabhost::WaitLampLit(host, cabhost::kStartLamp, kOpenMs));
  // One whole game after the last restart closes whatever was left.
  PlayedGame g;
  std::string why;
  ASSERT_TRUE(cabhost::PlayOneGame(host, g, &why, Player())) << why;
  ASSERT_TRUE(cabhost::WaitLampLit(host, cabhost::kStartLamp, kStepMs));
  Shot("after-the-last-restart");
  TermAndExpectNormalExit();
  ExpectLedgerWhole("at the end");
}

// A kill while the winning lines of the grid on screen are shown: the player
// has seen the win, and the restart reports it, once.
TEST_F(ProgramTest, KilledDuringTheLineShowTheRestartReportsTheWinOfTheGridShown) {
  UseFrequentWins(folder_, kWinBalance);
  host.SetStartWallet(20000, 0);
  ASSERT_TRUE(StartAndConnect());
  int32_t shownWin = -1, playId = -1;
  // About one game in 50 wins a line. A losing grid whose play does not end
  // at once leads to a feature, which nobody here plays: it is cut short by
  // a kill (its restart reports what it had kept, which the ledger checks)
  // instead of waiting out its time-outs. Every twenty games the balance the
  // stakes have fed is put back, between a kill and a restart, so that
  // losing games do not turn into features. The search is bounded by time as
  // well as by games.
  const auto began = std::chrono::steady_clock::now();
  const auto searchEnds = began + std::chrono::minutes(8);
  int played = 0, cut = 0, sinceBalance = 0;
  for (; played < 300 && shownWin < 0 && std::chrono::steady_clock::now() < searchEnds; ++played) {
    if (++sinceBalance > 20) {
      sinceBalance = 0;
      ASSERT_TRUE(KillAndRestart([&] { WriteCompBalance(folder_, kWinBalance); }));
    }
    size_t after = 0;
    ASSERT_TRUE(PlayUntilTheReelsStop(after)) << "game " << played;
    int32_t grid[9];
    if (Ended(after)) continue;
    if (ReadStoredGrid(folder_, grid) && GridWin(grid, 2) > 0) {
      ASSERT_TRUE(KillAndRestart([&] {
        // The kill came too late when the game had reported its end already.
        if (!Ended(after)) {
          shownWin = GridWin(grid, 2);
          playId = host.OpenPlayId();
        }
      }));
      continue;
    }
    const int end = host.WaitFrame("endp", kFeatureLeadMs, after);
    if (end < 0) {
      ++cut;
      ASSERT_TRUE(KillAndRestart()) << "game " << played;
      continue;
    }
    // The reels the player stopped showed a losing grid: the play pays
    // nothing, or the grid shown was not the one decided.
    EXPECT_EQ(ReportedWin(host.Frames()[static_cast<size_t>(end)].text), 0)
        << "game " << played << " ended on a losing grid";
  }
  const double minutes = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count() / 60;
  std::printf("search: %d games, %d features cut short, %.1f min\n", played, cut, minutes);
  std::fflush(stdout);
  // Chance alone can keep every grid of the search losing: the kill is then
  // not tried, which is said rather than counted as a failure of the game.
  if (shownWin < 0) GTEST_SKIP() << "no winning grid in " << played << " games; the kill was not tried";
  ASSERT_GE(playId, 0) << "the host holds the play open";
  ASSERT_TRUE(cabhost::WaitLampLit(host, cabhost::kStartLamp, kOpenMs));
  size_t reports = 0;
  const int32_t reported = RestartReport(playId, &reports);
  ASSERT_EQ(reports, 1u) << "the restart reports the killed play, once";
  EXPECT_EQ(reported, shownWin) << "the restart reports the win of the grid the player was shown";
  Shot("after-the-restart");
  TermAndExpectNormalExit();
  ExpectLedgerWhole("after the restart");
}

// A kill in each kind of feature once the player has been awarded something
// there (pick-a-reel: twice), then a restart: it reports what had been
// awarded. The program keeps each award with the open play as it is made
// ("variable\HostPlay.dat"), which is how the moment is found; the screen
// tells which feature it is. Features come often at a high stake balance; a
// jackpot reserve above the maximum prize makes every pots bonus pay the
// GOLD pot, after which the next game is a won repeat, kept from its stake
// on. The asteroid bonus and pick-a-reel are one game in ten or so each, the
// pots bonus one in seventy, so the search is bounded and says which kinds
// it did not reach.
TEST_F(ProgramTest, KilledInEachFeatureTheRestartReportsWhatItHadAwarded) {
  UseFrequentWins(folder_, kFeatureBalance, kJackpotReady);
  host.SetStartWallet(200000, 0);
  ASSERT_TRUE(StartAndConnect());
  enum Kind { kAsteroid, kPickAReel, kPots, kRepeat, kKinds };
  struct Row {
    const char* name;
    bool needed;  // reached in every run but by the rarest chance
    int32_t playId = -1;
    int32_t kept = 0;
  } rows[kKinds] = {
      {"asteroid bonus", true}, {"pick-a-reel", true}, {"pots bonus", false}, {"repeat", false}};
  auto covered = [&](int k) { return rows[k].playId >= 0; };
  // A kill right after an award of kind k: what was kept is what the restart
  // must report for the play. A play that ended while the screens were
  // being kept is not counted (the kill came too late).
  auto killAfterAward = [&](int k) {
    Shot(std::string(rows[k].name) + " award");
    return KillAndRestart([&] {
      KeptPlay kept;
      if (ReadKeptPlay(folder_, kept) && kept.open && host.OpenPlayId() == kept.playId) {
        rows[k].playId = kept.playId;
        rows[k].kept = kept.win;
      }
    });
  };
  // The rare kinds are looked for five minutes; the two common ones as long
  // as it takes a slow machine (a two-core one beside a sanitizer build
  // plays a game, with its features and restarts, in about 45 s) to reach
  // them.
  const auto began = std::chrono::steady_clock::now();
  const auto rareEnds = began + std::chrono::minutes(5);
  const auto searchEnds = began + std::chrono::minutes(11);
  bool repeatDue = false;
  int played = 0, features = 0;
  auto searching = [&] {
    const auto now = std::chrono::steady_clock::now();
    if (now >= searchEnds) return false;
    if (!covered(kAsteroid) || !covered(kPickAReel)) return true;
    return now < rareEnds && !(covered(kPots) && covered(kRepeat));
  };
  for (; played < 300 && searching(); ++played) {
    SCOPED_TRACE("game " + std::to_string(played));
    if (repeatDue) {
      // The repeat screen is on: START stops it on the repeat, whose prize
      // is taken with the stake and kept at once.
      repeatDue = false;
      ASSERT_TRUE(cabhost::WaitLampLit(host, cabhost::kStartLamp, kOpenMs));
      std::string why;
      const int newPlay = cabhost::PressStartUntilStake(host, &why, Player());
      ASSERT_GE(newPlay, 0) << why;
      const size_t after = static_cast<size_t>(newPlay) + 1;
      KeptPlay kept;
      ASSERT_TRUE(Eventually(
          [&] { return Ended(after) || (ReadKeptPlay(folder_, kept) && kept.open && kept.win > 0); },
          kStepMs))
          << "the repeat's prize is kept from its stake";
      if (!Ended(after)) {
        ASSERT_TRUE(killAfterAward(kRepeat));
        continue;
      }
    }
    size_t after = 0;
    ASSERT_TRUE(PlayUntilTheReelsStop(after));
    int32_t grid[9];
    if (Ended(after)) continue;
    if (!ReadStoredGrid(folder_, grid) || GridWin(grid, 2) != 0) {
      ASSERT_TRUE(Eventually([&] { return Ended(after); }, kGameMs)) << "a winning game ends";
      continue;
    }
    if (host.WaitFrame("endp", kFeatureLeadMs, after) >= 0) continue;
    // A feature: watched until its first award, with a touch on a pick now
    // and then, as a player would make.
    ++features;
    bool sawAsteroids = false, sawPots = false;
    int touches = 0;
    KeptPlay kept;
    const auto featureBegan = std::chrono::steady_clock::now();
    const auto featureEnds = featureBegan + std::chrono::milliseconds(kGameMs);
    // The other features leave the reels for their own screen within a few
    // seconds of their introduction: a pick-a-reel once it is covered is cut
    // short at once, as it would take a minute of free spins to play.
    auto knownPickAReel = [&] {
      return covered(kPickAReel) && !sawAsteroids && !sawPots &&
             std::chrono::steady_clock::now() - featureBegan > std::chrono::seconds(10);
    };
    // Pick-a-reel looks like the main game on screen, where the play's win
    // is kept too as it ends: its kill waits for a second award, which only
    // a program that keeps each award as it is made has kept by then.
    int32_t firstFreeSpinAward = 0;
    while (!Ended(after) && std::chrono::steady_clock::now() < featureEnds && !knownPickAReel()) {
      if (ReadKeptPlay(folder_, kept) && kept.open && kept.win > 0) {
        if (sawAsteroids || sawPots || covered(kPickAReel)) break;
        if (firstFreeSpinAward == 0) firstFreeSpinAward = kept.win;
        if (kept.win != firstFreeSpinAward) break;
      }
      const Screen shown = ShownScreen();
      sawAsteroids = sawAsteroids || shown == Screen::AsteroidBonus;
      sawPots = sawPots || shown == Screen::PotsBonus;
      if (shown == Screen::AsteroidBonus || shown == Screen::Reels) {
        const auto [x, y] = PickPoint(touches++);
        Touch(x, y);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    if (Ended(after)) continue;
    if (knownPickAReel()) {
      ASSERT_TRUE(KillAndRestart());
      continue;
    }
    ASSERT_GT(kept.win, 0) << "the feature awarded nothing in " << kGameMs / 1000 << " s";
    // The pots bonus begins with the asteroid lead-in, which awards nothing.
    const int kind = sawPots ? kPots : sawAsteroids ? kAsteroid : kPickAReel;
    if (kind != kPots && (kind == kAsteroid) != (ShownScreen() == Screen::AsteroidBonus))
      ADD_FAILURE() << rows[kind].name << ": the feature's screen is not on show after its first award";
    if (!covered(kind)) {
      ASSERT_TRUE(killAfterAward(kind));
    } else if (kind == kPots && !covered(kRepeat)) {
      ASSERT_TRUE(Eventually([&] { return Ended(after); }, kGameMs)) << "the pots bonus ends";
      repeatDue = true;
    } else {
      ASSERT_TRUE(KillAndRestart());
    }
  }
  const double minutes = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count() / 60;
  std::printf("search: %d games, %d features, %.1f min\n", played, features, minutes);
  std::fflush(stdout);
  ASSERT_TRUE(cabhost::WaitLampLit(host, cabhost::kStartLamp, kOpenMs));
  std::string missing;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    if (r.playId < 0) {
      if (r.needed) ADD_FAILURE() << "no kill after an award in " << played << " games";
      missing += std::string(missing.empty() ? "" : ", ") + r.name;
      continue;
    }
    EXPECT_GT(r.kept, 0) << "an award kept";
    size_t reports = 0;
    EXPECT_EQ(RestartReport(r.playId, &reports), r.kept) << "the restart reports what had been awarded";
    EXPECT_EQ(reports, 1u) << "once";
  }
  if (covered(kRepeat)) {
    EXPECT_EQ(rows[kRepeat].kept, 10000) << "the repeat pays the maximum prize";
  }
  Shot("after-the-restart");
  TermAndExpectNormalExit();
  ExpectLedgerWhole("after the restarts");
  if (!missing.empty()) GTEST_SKIP() << "not reached in " << played << " games: " << missing;
}

// The two idle time-outs: a minute without credit, three with it. They run
// on the game's clock, which lags the real one while frames take over half a
// second: the upper bounds allow for a program starved that far.
// The idle time-outs (a minute without credit, three with) run on the game's
// clock, which counts a frame of more than half a second as half a second:
// on two cores beside the sanitizer builds the program's frames are that
// slow, and its minute took more than two and a half. The program must end
// within four times its time-out, or six for the shorter one.
TEST_F(ProgramTest, IdleWithoutCreditEndsTheProgram) {
  ASSERT_TRUE(StartAndConnect());
  std::this_thread::sleep_for(std::chrono::seconds(5));
  Shot("idle");
  EXPECT_EQ(game.Wait(6 * 60000), 0) << "the idle time-out without credit ends the program";
}

TEST_F(ProgramTest, IdleWithCreditEndsTheProgram) {
  host.SetStartWallet(100, 0);
  ASSERT_TRUE(StartAndConnect());
  ASSERT_TRUE(cabhost::WaitLampLit(host, cabhost::kStartLamp, kOpenMs));
  Shot("idle");
  EXPECT_EQ(game.Wait(60000), INT_MIN) << "a minute is not yet the time-out with credit";
  EXPECT_EQ(game.Wait(4 * 180000 - 60000), 0) << "the idle time-out with credit ends the program";
  EXPECT_EQ(host.GetLedger().stakes, 0);
}

}  // namespace
