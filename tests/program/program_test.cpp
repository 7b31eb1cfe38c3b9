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

  // Open, the game offers EXIT; without credit it waits and START stays dark.
  ASSERT_TRUE(cabhost::WaitLampLit(host, kExitInput, kOpenMs)) << "EXIT lit once open";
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
  // Pressed again, held longer, while the program has not seen it; after
  // the last press, waited for as long as the program progresses.
  int status = INT_MIN;
  for (int holdMs = 200; holdMs <= 6400 && status == INT_MIN; holdMs *= 2) {
    host.Press(kExitInput, holdMs);
    status = game.Wait(holdMs < 6400 ? holdMs + 5000 : kStepMs);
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
  EXPECT_EQ(game.Wait(kStepMs), 0) << "term in the middle of a game ends the program normally";

  // The next start reports the play before anything else.
  ASSERT_TRUE(StartAndConnect());
  EXPECT_TRUE(Eventually([&] { return host.OpenPlayId() < 0; }, kOpenMs)) << "the restart settles the play";
  ASSERT_TRUE(cabhost::WaitLampLit(host, cabhost::kStartLamp, kOpenMs));
  Shot("after-restart");
  TermAndExpectNormalExit();
  ExpectLedgerWhole("after the restart");
}

// An end-of-play report the host refuses ends the program with a failure and
// says so; "term" while the report waits for its answer ends it normally, as
// the host asked, without waiting the answer out. The play stays kept, and
// the next start reports it.
TEST_F(ProgramTest, AnEndOfPlayRefusedOrCutShortByTermEndsTheProgramAndTheRestartReportsIt) {
  host.SetStartWallet(2000, 0);
  const struct Row {
    const char* name;
    cabhost::Reply reply;
    // The answer comes this long after the report: after the term, within
    // the program's 8 s wait. A program that waited on would take it, book
    // the play and not report it again; one that stopped waiting at the term
    // has dropped the wait by then, however long it then takes to close.
    int answerDelayMs;
    bool term;
    int status;
    const char* message;  // in the program's output
  } rows[] = {
      {"refused", cabhost::Reply::Fail, 0, false, 1, "refused the end-of-play report of play"},
      {"term while the answer is on its way", cabhost::Reply::AtOnce, 6000, true, 0, nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    cabhost::ReplyPolicy policy;
    policy.reply = row.reply;
    policy.delayMs = row.answerDelayMs;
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
    EXPECT_EQ(game.Wait(kStepMs), row.status);
    game.Kill();
    if (row.message != nullptr) {
      const std::vector<uint8_t> output = ReadFile(folder_ / "program-output.txt");
      const std::string text(output.begin(), output.end());
      EXPECT_NE(text.find(row.message), std::string::npos) << text;
      EXPECT_NE(text.find("play " + std::to_string(playId) + " (win " + std::to_string(win) + ")"),
                std::string::npos)
          << text;
    }
    ASSERT_TRUE(host.WaitDisconnected(kStepMs));

    host.SetPolicy(cabhost::RequestKind::EndPlay, cabhost::ReplyPolicy{});
    const size_t from = host.Frames().size();
    ASSERT_TRUE(StartAndConnect());
    const int again = host.WaitFrame("endp", kOpenMs, from);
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

// A wait on the program ends as soon as nothing more can come, however far
// off its bound: at once when the program is killed, and once it has shown
// no progress for the stall span (made short here) when it is stopped. Each
// wait says what ended it. Without credit START never lights and no stake
// is asked for, so only the program's end or stall ends these waits.
TEST_F(ProgramTest, AWaitOnTheProgramFailsAtOnceWhenItIsKilledOrStopped) {
  constexpr int kFarMs = 10 * 60000;
  const struct Row {
    const char* name;
    int signal;
    const char* why;
    int status;  // what game.Wait gives
  } rows[] = {{"killed", SIGKILL, "the program was ended by signal 9", -SIGKILL},
              {"stopped", SIGSTOP, "the program has shown no progress for 5 s", INT_MIN}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_TRUE(StartAndConnect());
    ASSERT_TRUE(cabhost::WaitLampLit(host, kExitLamp, kOpenMs)) << "EXIT lit once open";
    game.SetStallMs(5000);
    ASSERT_EQ(kill(game.Pid(), row.signal), 0);
    EXPECT_FALSE(cabhost::WaitLampLit(host, cabhost::kStartLamp, kFarMs));
    EXPECT_NE(host.StopReason().find(row.why), std::string::npos) << "the lamp's wait: " << host.StopReason();
    const size_t from = host.Frames().size();
    EXPECT_LT(host.WaitFrame("newp", kFarMs, from), 0);
    EXPECT_FALSE(Eventually([&] { return host.OpenPlayId() >= 0; }, kFarMs));
    std::string why;
    EXPECT_LT(cabhost::PressStartUntilStake(host, &why, Player()), 0);
    EXPECT_NE(why.find(row.why), std::string::npos) << "the press: " << why;
    EXPECT_EQ(game.Wait(kFarMs), row.status);
    EXPECT_NE(game.Stopped().find(row.why), std::string::npos) << game.Stopped();
    game.Kill();
    ASSERT_TRUE(host.WaitDisconnected(kStepMs));
  }
}

// The host's "cursor=" shows the cursor over the game and hides it again,
// from the start-up answer on; the program hides it while the host says
// nothing. What the server shows at the pointer, over screen 0, is read from
// outside as a player would see it.
TEST_F(ProgramTest, TheHostShowsAndHidesTheCursorOverTheGame) {
  host.SetStartWallet(300, 0);
  host.SetIniExtra("cursor=1");
  ASSERT_TRUE(StartAndConnect());
  ASSERT_TRUE(cabhost::WaitLampLit(host, cabhost::kStartLamp, kOpenMs));
  SendTestPointerTo(512, 300);
  bool known = false;
  TestCursorVisible(&known);
  ASSERT_TRUE(known) << "the server tells the cursor it shows";
  EXPECT_TRUE(Eventually([] { return TestCursorVisible(); }, kStepMs)) << "shown by the start-up answer";
  for (const bool shown : {false, true, false}) {
    SCOPED_TRACE(shown ? "cursor=1" : "cursor=0");
    host.PushSettings(shown ? "cursor=1" : "cursor=0");
    EXPECT_TRUE(Eventually([&] { return TestCursorVisible() == shown; }, kStepMs));
  }
  TermAndExpectNormalExit();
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
    const char* message;  // in the program's output
  } rows[] = {
      {"no host", true, "QVX.5", "Failed to initialise Cab interface"},
      {"a host version refused", false, "ABC.9",
       "velmorant: the cabinet host's version ABC.9 is refused; this game accepts QVX.5 or later"},
      {"a host version unread", false, "QVX",
       "velmorant: the cabinet host's version \"QVX\" cannot be read; this game accepts QVX.5 or later"},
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
    EXPECT_NE(text.find(row.message), std::string::npos) << text;
    EXPECT_TRUE(host.FramesWith("newp").empty()) << "no stake taken";
    host.WaitDisconnected(kStepMs);
  }
}

// A kill at each stage of a game, then a restart: the host's books stay whole.
// The stages around the host's answers are reached by the real program; the
// stages inside a game, where its frames decide the moment, by the kill
// child, a few frames into the spin and the count-up of a winning game.
TEST_F(ProgramTest, KilledAtEachStageOfAGameTheRestartLosesAndRepeatsNothing) {
  host.SetStartWallet(2000, 0);
  enum class Point { Waiting, StakeAnswerHeld, AfterStake, AtSettle };
  const struct Stage {
    const char* name;
    Point point;
  } stages[] = {
      {"waiting", Point::Waiting},
      // The host has taken the stake and holds its answer back: the game
      // never learns of the play.
      {"stake-answer-in-flight", Point::StakeAnswerHeld},
      // The game has the answer and has kept the play.
      {"after-the-stake", Point::AfterStake},
      {"at-settle", Point::AtSettle},
  };
  for (const Stage& s : stages) {
    SCOPED_TRACE(s.name);
    ASSERT_TRUE(StartAndConnect());
    ASSERT_TRUE(cabhost::WaitLampLit(host, cabhost::kStartLamp, kOpenMs));
    // A play the game never learnt of stays open until its next stake.
    std::string why;
    EXPECT_TRUE(host.AccountsBalance(&why)) << why;
    if (s.point == Point::StakeAnswerHeld) {
      cabhost::ReplyPolicy held;
      held.delayMs = 600000;
      host.SetPolicy(cabhost::RequestKind::NewPlay, held);
    }
    if (s.point != Point::Waiting) {
      const int newPlay = cabhost::PressStartUntilStake(host, &why, Player());
      ASSERT_GE(newPlay, 0) << why;
      KeptPlay kept;
      switch (s.point) {
        case Point::StakeAnswerHeld:
          ASSERT_TRUE(Eventually([&] { return host.OpenPlayId() >= 0; }, kStepMs));
          EXPECT_FALSE(ReadKeptPlay(folder_, kept) && kept.open && kept.playId == host.OpenPlayId())
              << "the game kept a play whose answer it never had";
          break;
        case Point::AfterStake:
          ASSERT_TRUE(Eventually(
              [&] { return ReadKeptPlay(folder_, kept) && kept.open && kept.playId == host.OpenPlayId(); },
              kStepMs))
              << "the play is kept from its stake on";
          break;
        default:
          ASSERT_GE(host.WaitFrame("endp", kGameMs, static_cast<size_t>(newPlay)), 0);
          break;
      }
    }
    game.Kill();
    ASSERT_TRUE(host.WaitDisconnected(kStepMs));
    host.SetPolicy(cabhost::RequestKind::NewPlay, cabhost::ReplyPolicy{});
  }
  EXPECT_EQ(host.GetLedger().voidedPlays, 1)
      << "the play whose answer never reached the game is void, its stake returned";
  for (const char* moment : {"mid-spin", "mid-count-up"}) {
    SCOPED_TRACE(moment);
    if (game.Running()) {
      game.Kill();
      ASSERT_TRUE(host.WaitDisconnected(kStepMs));
    }
    int32_t kept = -1, playId = -1;
    ASSERT_TRUE(KillAtMomentAndRestart(moment, kept, [&] { playId = host.OpenPlayId(); }));
    ASSERT_GE(playId, 0) << "the host holds the play open";
    EXPECT_GT(kept, 0) << "the winning grid's win is kept with the open play";
    ASSERT_TRUE(cabhost::WaitLampLit(host, cabhost::kStartLamp, kOpenMs));
    size_t reports = 0;
    EXPECT_EQ(RestartReport(playId, &reports), kept) << "the restart reports the win kept";
    EXPECT_EQ(reports, 1u) << "the restart reports the killed play, once";
  }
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
// has seen the win, and the restart reports it, once. The kill child plays
// a game whose seed gives a winning grid until a second into its line show.
TEST_F(ProgramTest, KilledDuringTheLineShowTheRestartReportsTheWinOfTheGridShown) {
  host.SetStartWallet(2000, 0);
  int32_t kept = -1, shownWin = -1, playId = -1;
  ASSERT_TRUE(KillAtMomentAndRestart("line-show", kept, [&] {
    int32_t grid[9];
    if (ReadStoredGrid(folder_, grid)) shownWin = GridWin(grid, 2);
    playId = host.OpenPlayId();
  }));
  EXPECT_GT(shownWin, 0) << "the grid shown wins a line";
  EXPECT_EQ(kept, shownWin) << "the win shown is kept with the open play";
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

// A kill while a winning free spin of pick-a-reel shows its lines: the WIN
// box counts the spin's lines onto what the feature had won, and the restart
// reports no less than the player was shown, once. The kill child plays a
// game whose seed draws the feature until a second into such a show.
TEST_F(ProgramTest, KilledDuringAFreeSpinsLineShowTheRestartReportsAtLeastTheWinShown) {
  host.SetStartWallet(2000, 0);
  int32_t kept = -1, shown = -1, playId = -1;
  ASSERT_TRUE(KillAtMomentAndRestart(
      "free-spin-line-show", kept, [&] { playId = host.OpenPlayId(); }, &shown));
  ASSERT_GE(playId, 0) << "the host holds the play open";
  EXPECT_GT(shown, 0) << "the WIN box shows the free spin's lines";
  EXPECT_GE(kept, shown) << "the spin's win is kept before its lines are shown";
  ASSERT_TRUE(cabhost::WaitLampLit(host, cabhost::kStartLamp, kOpenMs));
  size_t reports = 0;
  const int32_t reported = RestartReport(playId, &reports);
  ASSERT_EQ(reports, 1u) << "the restart reports the killed play, once";
  EXPECT_EQ(reported, kept) << "the restart reports the win kept";
  EXPECT_GE(reported, shown) << "the player is paid at least what the WIN box showed";
  Shot("after-the-restart");
  TermAndExpectNormalExit();
  ExpectLedgerWhole("after the restart");
}

// A kill in each kind of feature once the player has been awarded something
// there (pick-a-reel: twice, as its free spins' wins add up), then a
// restart: it reports what had been awarded. The program keeps each award
// with the open play as it is made ("variable\HostPlay.dat"). The kill
// child plays a game whose seed draws the feature and stops at the frame
// the award is kept; for the won repeat, a pots bonus that pays the GOLD pot
// (a jackpot reserve above the maximum prize) and the repeat it offers,
// stopped on the repeat, whose prize is kept with the next stake.
TEST_F(ProgramTest, KilledInEachFeatureTheRestartReportsWhatItHadAwarded) {
  host.SetStartWallet(200000, 0);
  const struct Row {
    const char* moment;
  } rows[] = {{"asteroid-bonus"}, {"pick-a-reel"}, {"pots-bonus"}, {"won-repeat"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.moment);
    int32_t said = -1, open = -1;
    KeptPlay kept;
    ASSERT_TRUE(KillAtMomentAndRestart(row.moment, said, [&] {
      ReadKeptPlay(folder_, kept);
      open = host.OpenPlayId();
    }));
    EXPECT_TRUE(kept.open) << "a play kept open";
    EXPECT_EQ(kept.playId, open) << "the kept play is the one the host holds open";
    EXPECT_GT(kept.win, 0) << "an award kept";
    EXPECT_EQ(kept.win, said) << "what the kill left is what the game had kept at its moment";
    if (std::string(row.moment) == "won-repeat") {
      EXPECT_EQ(kept.win, 10000) << "the repeat pays the maximum prize";
    }
    ASSERT_TRUE(cabhost::WaitLampLit(host, cabhost::kStartLamp, kOpenMs));
    size_t reports = 0;
    EXPECT_EQ(RestartReport(kept.playId, &reports), kept.win) << "the restart reports what had been awarded";
    EXPECT_EQ(reports, 1u) << "once";
    Shot(std::string("after-the-restart-") + row.moment);
    TermAndExpectNormalExit();
    ASSERT_TRUE(host.WaitDisconnected(kStepMs));
  }
  ExpectLedgerWhole("after the restarts");
}

// The idle time-outs (a minute without credit, three with) run on the game's
// clock, which counts a frame of more than half a second as half a second,
// so the program never ends before its time-out and may end well after it:
// on two cores beside the sanitizer builds its minute took more than two and
// a half. The program is waited for as long as it progresses.
TEST_F(ProgramTest, IdleWithoutCreditEndsTheProgram) {
  ASSERT_TRUE(StartAndConnect());
  // The time-out counts from the game's open, which comes after the
  // start-up exchange: a few seconds short of the minute it still runs.
  const auto connected = std::chrono::steady_clock::now();
  ASSERT_TRUE(cabhost::WaitLampLit(host, kExitInput, kOpenMs)) << "EXIT lit once open";
  Shot("idle");
  const auto early = connected + std::chrono::seconds(55) - std::chrono::steady_clock::now();
  EXPECT_EQ(game.Wait(static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(early).count())),
            INT_MIN)
      << "the program ended before its idle time-out";
  EXPECT_EQ(game.Wait(kCeilingMs), 0)
      << "the idle time-out without credit ends the program (" << game.Stopped() << ")";
}

TEST_F(ProgramTest, IdleWithCreditEndsTheProgram) {
  host.SetStartWallet(100, 0);
  ASSERT_TRUE(StartAndConnect());
  ASSERT_TRUE(cabhost::WaitLampLit(host, cabhost::kStartLamp, kOpenMs));
  Shot("idle");
  EXPECT_EQ(game.Wait(60000), INT_MIN) << "a minute is not yet the time-out with credit";
  EXPECT_EQ(game.Wait(kCeilingMs), 0)
      << "the idle time-out with credit ends the program (" << game.Stopped() << ")";
  EXPECT_EQ(host.GetLedger().stakes, 0);
}

}  // namespace
