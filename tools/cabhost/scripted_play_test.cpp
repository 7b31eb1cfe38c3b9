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

cabhost::ScriptTimeouts Short() {
  cabhost::ScriptTimeouts t;
  t.startLitMs = 1500;
  t.newPlayMs = 500;
  t.endPlayMs = 1500;
  t.holdMs = 60;
  return t;
}

// A cabinet-side loop: START lit while affordable; a press edge plays one
// game of stake 100 that wins `win` and, unless `endPlays` is false, reports
// its end. It reads the button once every `frameMs`, as the game does once a
// frame.
class CabinetGame {
 public:
  CabinetGame(uint16_t port, int32_t win, bool endPlays, int frameMs = 5)
      : win_(win), endPlays_(endPlays), frameMs_(frameMs) {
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

TEST(ScriptedPlay, PressesASlowGameMissesAgainHeldLongerUntilItTakesOne) {
  HostEmulator host(0);
  ASSERT_TRUE(host.Listening());
  host.SetStartWallet(500, 0);
  // Frames of 400 ms: the first 60 ms press is seen about one time in seven,
  // the fourth (480 ms) always.
  CabinetGame game(host.Port(), 0, true, 400);
  cabhost::ScriptTimeouts t = Short();
  t.pressTries = 4;
  t.newPlayMs = 900;

  PlayedGame g;
  std::string why;
  ASSERT_TRUE(cabhost::PlayOneGame(host, g, &why, t)) << why;
  EXPECT_EQ(host.GetLedger().bookedPlays, 1) << "the presses made again started one game";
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

}  // namespace
