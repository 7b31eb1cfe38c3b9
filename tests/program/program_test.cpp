// The whole program as a player and the cabinet see it: the real executable,
// started as a child process in a play folder of its own (the generated data
// with private System and variable folders), on this process's private X
// server split into two monitors, against the cabinet-host emulator running
// in this process. What is checked is what leaves the program: the host
// traffic and ledger, the lamps, the files it writes and its exit status.
// Every test keeps screenshots of the screens it reaches under
// <build>/screenshots/<test>/.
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

namespace {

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
cabhost::ScriptTimeouts Player() {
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
bool Eventually(Pred pred, int ms) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < until) {
    if (pred()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return pred();
}

std::string TestName() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  return std::string(info->test_suite_name()) + "." + info->name();
}

std::vector<uint8_t> ReadFile(const fs::path& path) {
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
fs::path MakePlayFolder(const std::string& name) {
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
std::vector<int64_t> ReadMeters(const fs::path& folder) {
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
bool ReadStoredGrid(const fs::path& folder, int32_t grid[9]) {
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
int32_t GridWin(const int32_t grid[9], int32_t stakeIndex) {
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

bool ReadKeptPlay(const fs::path& folder, KeptPlay& kept) {
  return ReadKeptPlayFile(folder / "variable" / "HostPlay.dat", kept);
}

// When "System\Reels.dat" was last written (the end of each main spin).
fs::file_time_type StoredGridTime(const fs::path& folder) {
  std::error_code error;
  const fs::file_time_type t = fs::last_write_time(folder / "System" / "Reels.dat", error);
  return error ? fs::file_time_type::min() : t;
}

// The compensation file ("variable\Comp.dat"): the meters' defaults with a
// stake balance (hundredths of a penny) for the stake the game opens with
// and, when given, a jackpot reserve, in the file's layout: the record block,
// its byte sum and the sum's complement, twice.
void WriteCompBalance(const fs::path& folder, int64_t balance, int64_t jackpot = -1) {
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
void UseFrequentWins(const fs::path& folder, int64_t balance, int64_t jackpot = -1) {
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
int32_t ReportedWin(const std::string& text, int32_t* playId = nullptr) {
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
Screen ShownScreen() {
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
std::pair<int, int> PickPoint(int n) {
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
