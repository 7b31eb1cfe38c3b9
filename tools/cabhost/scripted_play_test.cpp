// The emulator's scripted player against a small cabinet-side game loop that
// uses the real cabinet interface over loopback TCP: it lights START while a
// stake is affordable, takes the stake on a START press edge and reports a
// fixed win.
#include "tools/cabhost/scripted_play.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "game/quit_request.h"
#include "gamemath/category.h"
#include "hostlink/hw_interface.h"
#include "tools/cabhost/cabhost_test_support.h"

namespace {

using cabhost::HostEmulator;
using cabhost::PlayedGame;

HostLinkSettings TestSettings(uint16_t port) {
  HostLinkSettings s;
  s.port = port;
  s.timeouts.handOverMs = 2000;
  s.timeouts.answerMs = 1000;
  s.timeouts.sendMs = 500;
  s.openPlayFile.clear();
  return s;
}

using cabhost_test::Eventually;

cabhost::ScriptTimeouts Short() {
  cabhost::ScriptTimeouts t;
  t.startLitMs = 1500;
  t.newPlayMs = 500;
  t.endPlayMs = 1500;
  t.letGoMs = 60;
  return t;
}

// A cabinet-side loop: START lit while affordable; a press edge plays one
// game of stake 100 that wins `win` and, unless `endPlays` is false, reports
// its end. It reads the button once every `frameMs`, as the game does once a
// frame.
class CabinetGame {
 public:
  // With `picks`, a play ends only once that count has reached picksNeeded
  // more than at its stake: a feature that waits for the player's picks.
  CabinetGame(uint16_t port, int32_t win, bool endPlays, int frameMs = 5,
              const std::atomic<int>* picks = nullptr, int picksNeeded = 0)
      : win_(win), endPlays_(endPlays), frameMs_(frameMs), picks_(picks), picksNeeded_(picksNeeded) {
    QuitRequested = false;
    SetMachineCategory(CATEGORY_C);
    cab_ = std::make_unique<HWInterface>("Velmorant.?", "1.0.15", TestSettings(port));
    cab_->SetStake(100);
    thread_ = std::thread([this] { Run(); });
  }
  ~CabinetGame() {
    running_ = false;
    thread_.join();
    cab_.reset();
    ReleaseCategoryChanges();
  }

 private:
  void Run() {
    bool wasDown = false;
    while (running_) {
      const bool down = cab_->ReadInput(cabhost::kStartInput);
      if (cab_->CanAffordStake()) {
        cab_->LampOn(cabhost::kStartLamp);
        if (down && !wasDown && cab_->TakeStake(100) <= 0) {
          cab_->LampOff(cabhost::kStartLamp);
          std::this_thread::sleep_for(std::chrono::milliseconds(50));
          if (picks_ != nullptr) {
            const int from = picks_->load();
            while (running_ && picks_->load() < from + picksNeeded_)
              std::this_thread::sleep_for(std::chrono::milliseconds(frameMs_));
          }
          if (win_ > 0) cab_->AddWin(win_);
          if (endPlays_) cab_->EndPlay(win_);
        }
      } else {
        cab_->LampOff(cabhost::kStartLamp);
      }
      wasDown = down;
      std::this_thread::sleep_for(std::chrono::milliseconds(frameMs_));
    }
  }

  int32_t win_;
  bool endPlays_;
  int frameMs_;
  const std::atomic<int>* picks_;
  int picksNeeded_;
  std::unique_ptr<HWInterface> cab_;
  std::atomic<bool> running_{true};
  std::thread thread_;
};

TEST(ScriptedPlay, PlaysGamesOneAfterAnotherAndSummarisesTheLedger) {
  HostEmulator host(0);
  ASSERT_TRUE(host.Listening());
  host.SetStartWallet(250, 0);
  CabinetGame game(host.Port(), 40, true);

  std::vector<PlayedGame> games;
  for (int i = 0; i < 2; ++i) {
    PlayedGame g;
    std::string why;
    ASSERT_TRUE(cabhost::PlayOneGame(host, g, &why, Short())) << "game " << i + 1 << ": " << why;
    games.push_back(g);
  }
  EXPECT_EQ(games[0].stake, 100);
  EXPECT_EQ(games[0].win, 40);
  EXPECT_EQ(games[1].playId, games[0].playId + 1) << "each press opened its own play";
  EXPECT_LT(games[0].endPlayFrame, games[1].newPlayFrame) << "the second game started after the first ended";

  bool ok = false;
  const std::string summary = cabhost::FormatSummary(host, games, 2, &ok);
  EXPECT_TRUE(ok) << summary;
  EXPECT_NE(summary.find("2 of 2"), std::string::npos) << summary;
  EXPECT_NE(summary.find("2.00 (host booked 2.00)"), std::string::npos) << "stakes line\n" << summary;
  EXPECT_NE(summary.find("0.80 (host booked 0.80)"), std::string::npos) << "wins line\n" << summary;
  EXPECT_NE(summary.find("2.50 -> 0.50"), std::string::npos) << "credit line\n" << summary;
  EXPECT_NE(summary.find("balances"), std::string::npos) << summary;

  // With 50p left the START lamp goes out and a third game cannot start.
  PlayedGame third;
  std::string why;
  EXPECT_FALSE(cabhost::PlayOneGame(host, third, &why, Short()));
  EXPECT_NE(why.find("START lamp did not light"), std::string::npos) << why;
  games.push_back(third);
  ok = true;
  cabhost::FormatSummary(host, {games[0], games[1]}, 3, &ok);
  EXPECT_FALSE(ok) << "a run short of its games is not a success";
}

TEST(ScriptedPlay, StartIsHeldUntilASlowGameTakesItAndStartsOneGame) {
  HostEmulator host(0);
  ASSERT_TRUE(host.Listening());
  host.SetStartWallet(500, 0);
  // Frames of 400 ms, far longer than the 60 ms the button is let go for:
  // a timed press of that length would mostly fall between two frames.
  CabinetGame game(host.Port(), 0, true, 400);
  cabhost::ScriptTimeouts t = Short();
  t.pressTries = 1;
  t.newPlayMs = 1500;

  PlayedGame g;
  std::string why;
  ASSERT_TRUE(cabhost::PlayOneGame(host, g, &why, t)) << why;
  EXPECT_EQ(host.GetLedger().bookedPlays, 1) << "START held down started one game";
  EXPECT_EQ(host.FramesWith("newp").size(), 1u) << "one stake asked for";
}

// A game can open a play with nobody pressing (a screen that ends on its own
// time and plays on): with the frame the test's game starts from, that play
// is the game played, however long ago it came, and no other is started.
TEST(ScriptedPlay, APlayOpenedWithoutAPressSinceTheFrameGivenIsTheGamePlayed) {
  HostEmulator host(0);
  ASSERT_TRUE(host.Listening());
  host.SetStartWallet(500, 0);
  CabinetGame game(host.Port(), 40, true);
  const size_t since = host.Frames().size();
  // The play the game opens by itself, here by a press aside.
  std::string why;
  const int opened = cabhost::PressStartUntilStake(host, &why, Short());
  ASSERT_GE(opened, 0) << why;
  ASSERT_GE(host.WaitFrame("endp", 1500, static_cast<size_t>(opened)), 0);
  ASSERT_TRUE(cabhost::WaitLampLit(host, cabhost::kStartLamp, 1500));

  PlayedGame g;
  ASSERT_TRUE(cabhost::PlayOneGame(host, g, &why, Short(), nullptr, since)) << why;
  EXPECT_EQ(g.playId, 1000) << "the play opened since the frame";
  EXPECT_EQ(g.newPlayFrame, static_cast<size_t>(opened));
  EXPECT_EQ(host.FramesWith("newp").size(), 1u) << "no other game started";
}

TEST(ScriptedPlay, AGameThatNeverEndsItsPlayIsReportedAndLeftOpen) {
  HostEmulator host(0);
  ASSERT_TRUE(host.Listening());
  host.SetStartWallet(500, 0);
  CabinetGame game(host.Port(), 0, false);

  PlayedGame g;
  std::string why;
  EXPECT_FALSE(cabhost::PlayOneGame(host, g, &why, Short()));
  EXPECT_NE(why.find("did not report its end"), std::string::npos) << why;
  bool ok = true;
  const std::string summary = cabhost::FormatSummary(host, {}, 1, &ok);
  EXPECT_FALSE(ok) << summary;
  EXPECT_NE(summary.find("open play        1000"), std::string::npos) << summary;
}

// A feature that waits for three picks: nobody at the screen, the play is
// given up on; the player at the screen touches the pick points after the
// feature's lead and is waited for, well past the bound for nobody at the
// screen, while the screen changes; a screen that stands still is a game
// that has stopped.
TEST(ScriptedPlay, ThePlayerMakesAFeaturesPicksAndWaitsWhileTheScreenChanges) {
  HostEmulator host(0);
  ASSERT_TRUE(host.Listening());
  host.SetStartWallet(500, 0);
  std::atomic<int> picks{0};
  CabinetGame game(host.Port(), 70, true, 5, &picks, 3);
  cabhost::ScriptTimeouts t = Short();
  t.endPlayMs = 400;
  t.featureLeadMs = 300;
  t.pickEveryMs = 150;
  t.stallMs = 1200;
  t.playCapMs = 20000;
  std::vector<std::pair<int, int>> touched;
  // Each touch changes the picture: the digest is the count of touches.
  cabhost::ScreenPlayer player;
  player.touch = [&](int x, int y, std::string* look) {
    touched.emplace_back(x, y);
    *look = std::to_string(++picks);
    return true;
  };

  PlayedGame nobody;
  std::string why;
  EXPECT_FALSE(cabhost::PlayOneGame(host, nobody, &why, t)) << "nobody picks: the play is given up on";
  EXPECT_NE(why.find("did not report its end within"), std::string::npos) << why;
  picks += 3;  // the abandoned play's picks, so it ends before the next
  ASSERT_TRUE(Eventually([&] { return host.OpenPlayId() < 0; }));

  PlayedGame g;
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(cabhost::PlayOneGame(host, g, &why, t, &player)) << why;
  EXPECT_EQ(g.win, 70);
  ASSERT_GE(touched.size(), 3u);
  EXPECT_EQ(touched[0], cabhost::PickPoint(0));
  EXPECT_EQ(touched[1], cabhost::PickPoint(1)) << "each touch on the next pick point";
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(t.featureLeadMs))
      << "no touch before the feature's lead";

  // A screen that never changes, and no pick taken: the game has stopped.
  player.touch = [&](int, int, std::string* look) {
    *look = "the same picture";
    return true;
  };
  PlayedGame stalled;
  EXPECT_FALSE(cabhost::PlayOneGame(host, stalled, &why, t, &player));
  EXPECT_NE(why.find("its screen stood still"), std::string::npos) << why;
}

}  // namespace
