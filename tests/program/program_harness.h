// The harness of the whole-program tests: the real executable as a child
// process in a play folder of its own, on this process's private X server
// split into two monitors, against the cabinet-host emulator running in this
// process, and the readers of the files it leaves behind.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/platform/testing/test_display.h"
#include "game/testing/kept_play_test_support.h"
#include "gamemath/category.h"
#include "gamemath/compensation.h"
#include "tools/cabhost/host_emulator.h"
#include "tools/cabhost/scripted_play.h"

extern char** environ;

namespace program_test {

namespace fs = std::filesystem;
using cabhost::HostEmulator;
using cabhost::PlayedGame;

constexpr int kExitInput = 0;  // the cabinet's EXIT button, input and lamp
constexpr int kExitLamp = 0;
constexpr int kStake = 100;  // the stake the game opens with
// Game open under software GL on a busy machine: beside a sanitizer build on
// two cores, at the lower priority the test command gives these tests, it has
// been seen to take over a minute.
constexpr int kOpenMs = 120000;
// One step the game takes at once on a quiet machine (a stake request after
// START, a lamp after a game); the bound only ends a wait that would fail.
constexpr int kStepMs = 30000;
// One whole game from its stake to its end of play. A game whose teasers lead
// to a feature plays it with nobody at the screen: every pick waits out its
// 30 s time-out and pick-a-reel may spin twenty free spins, about two minutes.
constexpr int kGameMs = 240000;
// A losing game reports its end within a second or two of its reels
// stopping; one that has not after this long is playing a feature.
constexpr int kFeatureLeadMs = 3000;

// The player's presses. Beside the compilers the program may draw only a
// frame or two a second, and it reads the buttons once a frame: a press it
// does not take is made again, held longer each time.
inline cabhost::ScriptTimeouts Player() {
  cabhost::ScriptTimeouts t;
  t.startLitMs = kOpenMs;
  t.newPlayMs = 5000;
  t.pressTries = 6;
  t.endPlayMs = kGameMs;
  return t;
}

// The START button's hit area on screen 0, in window pixels: its row sits at
// (962, 676) of the 1365-pixel-wide layout, which the game shows shifted 170
// pixels left; window 0 is at the origin of the private server.
constexpr int kStartX = 962 - 170 + 30;
constexpr int kStartY = 676 + 30;

template <typename Pred>
inline bool Eventually(Pred pred, int ms) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < until) {
    if (pred()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return pred();
}

inline std::string TestName() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  return std::string(info->test_suite_name()) + "." + info->name();
}

inline std::vector<uint8_t> ReadFile(const fs::path& path) {
  std::vector<uint8_t> bytes;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    uint8_t chunk[4096];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes.insert(bytes.end(), chunk, chunk + n);
    std::fclose(f);
  }
  return bytes;
}

// The generated data folder is shared by every test and must stay as
// generated; each test plays in a folder whose read-only parts link to it.
inline fs::path MakePlayFolder(const std::string& name) {
  const fs::path dir = fs::path(PROGRAM_TEST_DIR) / name;
  fs::remove_all(dir);
  fs::create_directories(dir / "variable");
  const char* data = std::getenv("GAME_DATA_DIR");
  if (data == nullptr) return {};
  for (const auto& entry : fs::directory_iterator(data)) {
    const std::string leaf = entry.path().filename().string();
    if (leaf == "System")
      fs::copy(entry.path(), dir / leaf, fs::copy_options::recursive);
    else if (leaf != "variable" && leaf != "drives" && leaf[0] != '.')
      fs::create_symlink(entry.path(), dir / leaf);
  }
  return dir;
}

// The program as a child process.
class GameProcess {
 public:
  ~GameProcess() { Kill(); }

  bool Start(const fs::path& folder, uint16_t port) {
    Kill();
    // Everything the child needs is made before the fork: the parent has
    // threads, so the child only changes folder, redirects and execs.
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string v = *e;
      if (v.rfind("CABHOST_PORT=", 0) != 0 && v.rfind("ALSOFT_DRIVERS=", 0) != 0) env.push_back(v);
    }
    env.push_back("CABHOST_PORT=" + std::to_string(port));
    env.push_back("ALSOFT_DRIVERS=null");
    std::vector<char*> envp;
    for (std::string& v : env) envp.push_back(v.data());
    envp.push_back(nullptr);
    const std::string dir = folder.string();
    const std::string log = (folder / "program-output.txt").string();
    // GAME_PROGRAM runs another build of the program against the same tests.
    const char* program = std::getenv("GAME_PROGRAM") ? std::getenv("GAME_PROGRAM") : PROGRAM_PATH;
    pid_ = fork();
    if (pid_ < 0) return false;
    if (pid_ == 0) {
      if (chdir(dir.c_str()) != 0) _exit(126);
      const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
      if (fd >= 0) {
        dup2(fd, 1);
        dup2(fd, 2);
      }
      char* const argv[] = {const_cast<char*>(program), nullptr};
      execve(program, argv, envp.data());
      _exit(127);
    }
    return true;
  }

  bool Running() const { return pid_ > 0; }

  // The exit code, -signal when a signal ended it, INT_MIN while it still
  // runs after `ms`.
  int Wait(int ms) {
    if (pid_ <= 0) return status_;
    int status = 0;
    const bool ended = Eventually(
        [&] {
          pid_t r = waitpid(pid_, &status, WNOHANG);
          return r == pid_;
        },
        ms);
    if (!ended) return INT_MIN;
    pid_ = -1;
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    return status_;
  }

  void Kill() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
    status_ = -SIGKILL;
  }

 private:
  pid_t pid_ = -1;
  int status_ = INT_MIN;
};

// "System\Game.mtr": the meters as little-endian 64-bit values, meter 0 first.
inline std::vector<int64_t> ReadMeters(const fs::path& folder) {
  const std::vector<uint8_t> bytes = ReadFile(folder / "System" / "Game.mtr");
  std::vector<int64_t> meters(bytes.size() / 8);
  for (size_t i = 0; i < meters.size(); ++i) {
    uint64_t v = 0;
    for (int b = 7; b >= 0; --b) v = (v << 8) | bytes[i * 8 + b];
    meters[i] = static_cast<int64_t>(v);
  }
  return meters;
}

// "System\Reels.dat", the grid the last spin showed: nine little-endian
// int32 in cell order, their byte sum and its complement, twice. False when
// the game keeps no such file or neither copy is sound.
inline bool ReadStoredGrid(const fs::path& folder, int32_t grid[9]) {
  const std::vector<uint8_t> bytes = ReadFile(folder / "System" / "Reels.dat");
  for (size_t copy = 0; copy < 2; ++copy) {
    const size_t at = copy * 38;
    if (bytes.size() < at + 38) return false;
    uint8_t sum = 0;
    for (size_t i = 0; i < 36; ++i) sum = static_cast<uint8_t>(sum + bytes[at + i]);
    if (bytes[at + 36] != sum || bytes[at + 37] != static_cast<uint8_t>(~sum)) continue;
    for (int c = 0; c < 9; ++c) {
      uint32_t v = 0;
      for (int b = 3; b >= 0; --b) v = (v << 8) | bytes[at + c * 4 + b];
      grid[c] = static_cast<int32_t>(v);
    }
    return true;
  }
  return false;
}

// The grid's win worked out here from the paytable and the lines: on each
// line the first row whose symbol (or the wild, 7) fills the line's leading
// cells to the row's count pays; the total is capped at category C's prize.
inline int32_t GridWin(const int32_t grid[9], int32_t stakeIndex) {
  constexpr int32_t kWild = 7;
  const PaytableRow* rows = PaytableC_B4[stakeIndex];
  int32_t total = 0;
  for (const auto& line : WinLines) {
    for (int r = 0; r < kPaytableRows; ++r) {
      int32_t n = 0;
      while (n < 3 && (grid[line[n]] == rows[r].symbol || grid[line[n]] == kWild)) ++n;
      if (n == rows[r].count) {
        total += rows[r].prize;
        break;
      }
    }
  }
  return total < 10000 ? total : 10000;
}

inline bool ReadKeptPlay(const fs::path& folder, KeptPlay& kept) {
  return ReadKeptPlayFile(folder / "variable" / "HostPlay.dat", kept);
}

// When "System\Reels.dat" was last written (the end of each main spin).
inline fs::file_time_type StoredGridTime(const fs::path& folder) {
  std::error_code error;
  const fs::file_time_type t = fs::last_write_time(folder / "System" / "Reels.dat", error);
  return error ? fs::file_time_type::min() : t;
}

// The compensation file ("variable\Comp.dat"): the meters' defaults with a
// stake balance (hundredths of a penny) for the stake the game opens with
// and, when given, a jackpot reserve, in the file's layout: the record block,
// its byte sum and the sum's complement, twice.
inline void WriteCompBalance(const fs::path& folder, int64_t balance, int64_t jackpot = -1) {
  constexpr int kStakeIndex = 2;  // of 25, 50, 100, 200
  CompRecord* records = GetCompRecords();
  const size_t size = sizeof(CompRecord) * COMP_METER_COUNT;
  DefaultCompData(records, static_cast<uint32_t>(size));
  GetCompMeter(COMP_STAKE_IDX_0 + kStakeIndex)->Set(balance);
  if (jackpot >= 0) GetCompMeter(COMP_JACKPOT)->Set(jackpot);
  const auto* bytes = reinterpret_cast<const uint8_t*>(records);
  const std::vector<uint8_t> block(bytes, bytes + size);
  uint8_t sum = 0;
  for (uint8_t v : block) sum = static_cast<uint8_t>(sum + v);
  std::vector<uint8_t> file;
  for (int copy = 0; copy < 2; ++copy) {
    file.insert(file.end(), block.begin(), block.end());
    file.push_back(sum);
    file.push_back(static_cast<uint8_t>(~sum));
  }
  FILE* f = std::fopen((folder / "variable" / "Comp.dat").c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(file.data(), 1, file.size(), f);
  std::fclose(f);
}

// Wins come often: compensated play on, with a stake balance that covers
// them. kWinBalance covers the prizes of the three commonest winning classes
// at this stake (up to 1600 pence) and lies below the level from which a
// losing game turns into a feature one time in five (400000); each stake
// feeds the balance about 9000, so it stays below for twenty games or so.
// From kFeatureBalance on, every class is covered and features come often.
// A jackpot reserve above the maximum prize makes a pots bonus pay the GOLD
// pot at this stake and the repeat after it win.
constexpr int64_t kWinBalance = 170000;
constexpr int64_t kFeatureBalance = 49000000;
constexpr int64_t kJackpotReady = 5000000;
inline void UseFrequentWins(const fs::path& folder, int64_t balance, int64_t jackpot = -1) {
  const fs::path config = folder / "GameConfig.xml";
  std::vector<uint8_t> text = ReadFile(config);
  std::string xml(text.begin(), text.end());
  const std::string off = "<Comp>false</Comp>";
  const size_t at = xml.find(off);
  ASSERT_NE(at, std::string::npos) << "GameConfig.xml holds the compensation switch";
  xml.replace(at, off.size(), "<Comp>true</Comp>");
  fs::remove(config);  // a link to the shared data folder
  {
    FILE* f = std::fopen(config.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(xml.data(), 1, xml.size(), f);
    std::fclose(f);
  }
  WriteCompBalance(folder, balance, jackpot);
}

// The win an end-of-play report carries, -1 for another text.
inline int32_t ReportedWin(const std::string& text, int32_t* playId = nullptr) {
  int32_t play = 0, win = 0;
  if (std::sscanf(text.c_str(), "endp?pId=%d&win=%d", &play, &win) != 2) return -1;
  if (playId != nullptr) *playId = play;
  return win;
}

// What screen 0 shows, told apart as a player would: the reels' orange frame
// (the main game and pick-a-reel), else the title of a bonus screen, the
// asteroid bonus's gold or the pots bonus's teal. Pixel counts are taken in
// the frame's left edge and the title band of screen 0 (at the display's
// origin), where the screens differ most.
enum class Screen { Reels, AsteroidBonus, PotsBonus, Other };
inline Screen ShownScreen() {
  auto count = [](int x0, int x1, int y0, int y1, auto is) {
    std::vector<unsigned char> rgb;
    if (!ReadTestScreenPixels(x0, y0, x1 - x0, y1 - y0, rgb)) return 0;
    int n = 0;
    for (size_t i = 0; i + 2 < rgb.size(); i += 3) n += is(rgb[i], rgb[i + 1], rgb[i + 2]) ? 1 : 0;
    return n;
  };
  if (count(100, 109, 300, 500,
            [](int r, int g, int b) { return r > 220 && g > 110 && g < 200 && b < 120; }) > 700)
    return Screen::Reels;
  if (count(200, 830, 5, 56, [](int r, int g, int b) { return g > 200 && b > 170 && r < 170; }) > 3000)
    return Screen::PotsBonus;
  if (count(200, 830, 5, 56, [](int r, int g, int b) { return r > 220 && g > 170 && b < 130; }) > 3000)
    return Screen::AsteroidBonus;
  return Screen::Other;
}

// A window pixel in the middle of each of the asteroid bonus's picks that
// lies on a reel too (the second to fifth columns, the middle rows), so that
// one touch picks an asteroid or a reel, whichever is on offer; a pick the
// game takes no longer (an asteroid open, a reel held) is skipped by the next.
inline std::pair<int, int> PickPoint(int n) {
  const int column = 1 + n % 4, row = 1 + (n / 4) % 2;
  return {85 + column * 512 / 3, 239 + row * 124};
}

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(UsePrivateDisplay());
    ASSERT_TRUE(SetTestMonitors(2));
    ASSERT_TRUE(host.Listening());
    name_ = TestName();
    folder_ = MakePlayFolder(name_);
    ASSERT_FALSE(folder_.empty()) << "GAME_DATA_DIR names the generated data folder";
    shots_ = fs::path(SCREENSHOT_DIR) / name_;
    fs::remove_all(shots_);
  }

  void TearDown() override {
    if (game.Running()) {
      Shot("at-the-end");
      game.Kill();
    }
    for (const std::string& e : host.ProtocolErrors()) ADD_FAILURE() << "protocol: " << e;
    if (HasFailure()) {
      const std::vector<uint8_t> text = ReadFile(folder_ / "program-output.txt");
      std::fprintf(stderr, "program output:\n%.*s\n", static_cast<int>(text.size()),
                   reinterpret_cast<const char*>(text.data()));
    }
  }

  bool StartGame() { return game.Start(folder_, host.Port()); }

  // Started, connected and through the start-up exchange.
  ::testing::AssertionResult StartAndConnect() {
    const size_t from = host.Frames().size();
    if (!StartGame()) return ::testing::AssertionFailure() << "the program did not start";
    if (host.WaitFrame("ini", kOpenMs, from) < 0)
      return ::testing::AssertionFailure() << "the program sent no start-up request";
    // The lamps the emulator recorded for an earlier run count only once
    // this run has switched them all off.
    if (host.WaitFrame("sops?ops=268435455&state=0", kStepMs, from) < 0)
      return ::testing::AssertionFailure() << "the program did not switch the lamps off at start-up";
    return ::testing::AssertionSuccess();
  }

  // The screens as they are now, under <build>/screenshots/<test>/<stage>/.
  void Shot(const std::string& stage) {
    const std::string command = "bash \"" + std::string(std::getenv("GAME_SOURCE_DIR")) +
                                "/tools/screenshot-game.sh\" \"" + (shots_ / stage).string() +
                                "\" >/dev/null";
    EXPECT_EQ(std::system(command.c_str()), 0) << "screenshots of " << stage;
  }

  // A press of the left button at window pixel (x, y) of screen 0.
  static void Touch(int x, int y) {
    const std::string command =
        "xdotool mousemove --sync " + std::to_string(x) + " " + std::to_string(y) + " click 1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }

  // A kill -9, as a crashing machine gives it, and the next start;
  // `whileDown` runs between the two, on the files as the kill left them.
  ::testing::AssertionResult KillAndRestart(const std::function<void()>& whileDown = {}) {
    game.Kill();
    if (whileDown) whileDown();
    if (!host.WaitDisconnected(kStepMs))
      return ::testing::AssertionFailure() << "the host saw no disconnection";
    return StartAndConnect();
  }

  // START pressed until the host takes a stake, then the wait until the main
  // spin's reels have stopped (the grid is stored) or the play has ended.
  // `after` is where the play's traffic starts.
  ::testing::AssertionResult PlayUntilTheReelsStop(size_t& after) {
    if (!cabhost::WaitLampLit(host, cabhost::kStartLamp, kOpenMs))
      return ::testing::AssertionFailure() << "START lamp not lit";
    const fs::file_time_type stored = StoredGridTime(folder_);
    std::string why;
    const int newPlay = cabhost::PressStartUntilStake(host, &why, Player());
    if (newPlay < 0) return ::testing::AssertionFailure() << why;
    after = static_cast<size_t>(newPlay) + 1;
    // The player stops the spinning reels at once (the space bar), which
    // halves a game's length and changes nothing of what was decided.
    auto slam = std::chrono::steady_clock::now();
    if (!Eventually(
            [&] {
              if (StoredGridTime(folder_) != stored || Ended(after)) return true;
              if (std::chrono::steady_clock::now() >= slam) {
                PressKey("space");
                slam = std::chrono::steady_clock::now() + std::chrono::milliseconds(250);
              }
              return false;
            },
            kGameMs))
      return ::testing::AssertionFailure() << "the reels did not stop";
    return ::testing::AssertionSuccess();
  }

  bool Ended(size_t after) const { return host.WaitFrame("endp", 0, after) >= 0; }

  // The win the restart reported for `playId`, -1 when none; each play is
  // reported once.
  int32_t RestartReport(int32_t playId, size_t* reports = nullptr) const {
    int32_t reported = -1;
    size_t n = 0;
    for (const cabhost::Frame& f : host.FramesWith("endp")) {
      int32_t play = -1;
      const int32_t win = ReportedWin(f.text, &play);
      if (play == playId) {
        reported = win;
        ++n;
      }
    }
    if (reports != nullptr) *reports = n;
    return reported;
  }

  // A key pressed on the game's keyboard: the pointer over screen 0 gives it
  // the keyboard (the private server has no window manager).
  static void PressKey(const char* key) {
    const std::string command = std::string("xdotool mousemove 512 384 key ") + key;
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }

  // Tells the game to end and expects a normal exit.
  void TermAndExpectNormalExit() {
    host.Term();
    EXPECT_EQ(game.Wait(20000), 0) << "the program ends normally after term";
  }

  // Every accepted stake was booked exactly once and paid what its report said.
  void ExpectLedgerWhole(const char* when) {
    std::string why;
    EXPECT_TRUE(host.AccountsBalance(&why)) << when << ": " << why;
    const HostEmulator::Ledger l = host.GetLedger();
    EXPECT_EQ(l.openPlay, -1) << when << ": a play is left open";
    std::set<int32_t> plays;
    int64_t wins = 0;
    for (const cabhost::Frame& f : host.FramesWith("endp")) {
      int32_t play = 0, win = 0;
      if (std::sscanf(f.text.c_str(), "endp?pId=%d&win=%d", &play, &win) == 2 && plays.insert(play).second)
        wins += win;
    }
    EXPECT_EQ(l.stakes, static_cast<int64_t>(kStake) * l.bookedPlays) << when << ": each stake booked once";
    EXPECT_EQ(static_cast<size_t>(l.bookedPlays), plays.size()) << when << ": each play booked once";
    EXPECT_EQ(l.wins, wins) << when << ": each play's win paid once";
  }

  HostEmulator host{0};
  GameProcess game;
  fs::path folder_;
  fs::path shots_;
  std::string name_;
};

}  // namespace program_test
