// The harness of the whole-program tests: the real executable as a child
// process in a play folder of its own, on this process's private X server
// split into two monitors, against the cabinet-host emulator running in this
// process, and the readers of the files it leaves behind.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
#include "gamemath/planet_pots.h"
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
// A wait on the program fails at once when the program has ended or the
// host has seen it break the protocol, and when it has shown no sign of
// progress at all for this long: no CPU time spent (it loads on the CPU
// before its first frame, then draws every frame in software, idle or not)
// and no output written. However loaded the machine, a running program gets
// some of it; one that gets none for a minute is stopped or stuck.
constexpr int kStallMs = 60000;
// The last resort of a wait on a program that keeps progressing without
// giving what is waited for, far above what any step takes on any machine:
// the bounds of the waits below, which name what is waited for. A slow
// program is waited for; only a stopped or stuck one fails.
constexpr int kCeilingMs = 30 * 60000;
constexpr int kOpenMs = kCeilingMs;  // the game open
constexpr int kStepMs = kCeilingMs;  // one step the game takes at once: a stake request after START, a lamp
constexpr int kGameMs = kCeilingMs;  // one whole game, features played with nobody at the screen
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

// The running test's watch on its program (see HostEmulator::SetWatch): why
// a wait on it can end, empty while it may go on. None outside a test.
inline std::function<std::string()>& ProgramWatch() {
  static std::function<std::string()> watch;
  return watch;
}

// True once pred holds; false after ms, or once the watch says the program
// can no longer make it hold.
template <typename Pred>
inline bool Eventually(Pred pred, int ms) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  for (int look = 0; std::chrono::steady_clock::now() < until; ++look) {
    if (pred()) return true;
    if (look % 5 == 4 && ProgramWatch() && !ProgramWatch()().empty()) break;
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
    // GAME_PROGRAM runs another build of the program against the same tests.
    const char* program = std::getenv("GAME_PROGRAM") ? std::getenv("GAME_PROGRAM") : PROGRAM_PATH;
    return Start(folder, port, program, {}, "program-output.txt");
  }

  // `program` with `args`, as the program is started; its output goes to
  // `log` in the folder.
  bool Start(const fs::path& folder, uint16_t port, const std::string& program,
             const std::vector<std::string>& args, const std::string& log) {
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
    const std::string logPath = (folder / log).string();
    std::vector<std::string> words = {program};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    pid_ = fork();
    if (pid_ < 0) return false;
    if (pid_ == 0) {
      if (chdir(dir.c_str()) != 0) _exit(126);
      const int fd = open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
      if (fd >= 0) {
        dup2(fd, 1);
        dup2(fd, 2);
      }
      execve(argv[0], argv.data(), envp.data());
      _exit(127);
    }
    status_ = INT_MIN;
    log_ = logPath;
    mark_ = ProgressMark();
    progressed_ = std::chrono::steady_clock::now();
    return true;
  }

  bool Running() const { return pid_ > 0; }

  // The exit code, -signal when a signal ended it; INT_MIN while it still
  // runs after `ms`, or as soon as it has shown no progress for the stall
  // span (Stopped() then says so).
  int Wait(int ms) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
      if (Reap() || pid_ <= 0) return status_;
      if (std::chrono::steady_clock::now() >= until || Stalled()) return INT_MIN;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }

  // Why nothing more can be waited for from the program: it has ended (its
  // status kept for Wait) or shown no progress for the stall span; empty
  // while it runs and progresses.
  std::string Stopped() {
    if (pid_ > 0 && !Reap()) return Stalled() ? stalled_ : std::string();
    if (status_ == INT_MIN) return "the program was not started";
    return status_ >= 0 ? "the program ended with exit code " + std::to_string(status_)
                        : "the program was ended by signal " + std::to_string(-status_);
  }

  // The span without progress after which a wait fails; kStallMs unless a
  // test of the waits shortens it.
  void SetStallMs(int ms) { stallMs_ = ms; }
  pid_t Pid() const { return pid_; }

  void Kill() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
    status_ = -SIGKILL;
  }

 private:
  // True once the child has ended, its status kept.
  bool Reap() {
    if (pid_ <= 0) return false;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) != pid_) return false;
    pid_ = -1;
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    return true;
  }

  // Grows whenever the child spends CPU time (nanoseconds its threads ran,
  // from the scheduler; its clock ticks where that is not kept) or writes
  // output.
  uint64_t ProgressMark() const {
    uint64_t mark = 0;
    const std::string proc = "/proc/" + std::to_string(pid_);
    std::error_code e;
    for (const auto& task : fs::directory_iterator(proc + "/task", e)) {
      if (FILE* f = std::fopen((task.path() / "schedstat").c_str(), "r")) {
        unsigned long long ran = 0;
        if (std::fscanf(f, "%llu", &ran) == 1) mark += ran;
        std::fclose(f);
      }
    }
    if (mark == 0) {
      const std::vector<uint8_t> stat = ReadFile(proc + "/stat");
      const std::string text(stat.begin(), stat.end());
      unsigned long long user = 0, system = 0;
      const size_t name = text.rfind(')');
      if (name != std::string::npos &&
          std::sscanf(text.c_str() + name + 1, " %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu",
                      &user, &system) == 2)
        mark = (user + system) * 10000000ull;
    }
    const uintmax_t written = fs::file_size(log_, e);
    return mark + (e ? 0 : written);
  }

  bool Stalled() {
    const auto now = std::chrono::steady_clock::now();
    if (const uint64_t mark = ProgressMark(); mark != mark_) {
      mark_ = mark;
      progressed_ = now;
      return false;
    }
    if (now - progressed_ < std::chrono::milliseconds(stallMs_)) return false;
    stalled_ = "the program has shown no progress for " + std::to_string(stallMs_ / 1000) +
               " s: no CPU time spent, no output written";
    return true;
  }

  pid_t pid_ = -1;
  int status_ = INT_MIN;
  fs::path log_;
  uint64_t mark_ = 0;
  std::chrono::steady_clock::time_point progressed_;
  int stallMs_ = kStallMs;
  std::string stalled_;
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

// The win an end-of-play report carries, -1 for another text.
inline int32_t ReportedWin(const std::string& text, int32_t* playId = nullptr) {
  int32_t play = 0, win = 0;
  if (std::sscanf(text.c_str(), "endp?pId=%d&win=%d", &play, &win) != 2) return -1;
  if (playId != nullptr) *playId = play;
  return win;
}

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(UsePrivateDisplay());
    ASSERT_TRUE(SetTestMonitors(2));
    ASSERT_TRUE(host.Listening());
    host.SetWatch([this] { return Watch(); });
    ProgramWatch() = [this] { return host.Watch(); };
    name_ = TestName();
    folder_ = MakePlayFolder(name_);
    ASSERT_FALSE(folder_.empty()) << "GAME_DATA_DIR names the generated data folder";
    shots_ = fs::path(SCREENSHOT_DIR) / name_;
    fs::remove_all(shots_);
  }

  void TearDown() override {
    ProgramWatch() = nullptr;
    if (game.Running()) {
      Shot("at-the-end");
      game.Kill();
    }
    for (const std::string& e : host.ProtocolErrors()) ADD_FAILURE() << "protocol: " << e;
    if (HasFailure()) {
      const std::vector<uint8_t> text = ReadFile(folder_ / "program-output.txt");
      std::fprintf(stderr, "program output:\n%.*s\n", static_cast<int>(text.size()),
                   reinterpret_cast<const char*>(text.data()));
      if (const std::string why = host.StopReason(); !why.empty())
        std::fprintf(stderr, "a wait on the program ended early: %s\n", why.c_str());
      PrintLedger();
    }
  }

  // Why no wait on the program (the game, or the kill child while it plays)
  // can still succeed: it has ended, stalled, or broken the protocol; empty
  // while it may go on. What a program sent before it ended counts: its
  // end is told once the host has read its connection to the end.
  std::string Watch() {
    std::string why = watched_->Stopped();
    if (!why.empty() && !watched_->Running()) host.WaitDisconnected(kStallMs);
    if (why.empty()) {
      const std::vector<std::string> errors = host.ProtocolErrors();
      if (!errors.empty()) why = "the host saw the protocol broken: " + errors.front();
    }
    return why;
  }

  // The host's ledger of the run, for a failure: every play it opened and
  // every message the games sent, with the time it came, in milliseconds
  // from the first.
  void PrintLedger() const {
    std::fprintf(stderr, "the host's plays (id stake ends win):\n");
    for (const cabhost::PlayEntry& p : host.Plays())
      std::fprintf(stderr, "  %d %d %d %d%s\n", p.id, p.stake, p.ends, p.win, p.voided ? " voided" : "");
    const std::vector<cabhost::Frame> frames = host.Frames();
    std::fprintf(stderr, "the messages the host received:\n");
    for (size_t i = 0; i < frames.size(); ++i)
      std::fprintf(stderr, "  %zu +%lld %d/%s\n", i,
                   static_cast<long long>(frames[i].timeMs - frames[0].timeMs), frames[i].id,
                   frames[i].text.c_str());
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

  // The game played to `moment` by the kill child (tests/program/kill_child.cpp:
  // the game linked into a test program, the outcome chosen by seed, frames
  // of game time as fast as they draw), which stops there and says so with
  // the win it has kept; then a kill -9 at that frame, `whileDown` on the
  // files as the kill left them, and the real program started on them. A
  // moment that says a second value after the win gives it in `alsoSaid`.
  ::testing::AssertionResult KillAtMomentAndRestart(const std::string& moment, int32_t& keptWin,
                                                    const std::function<void()>& whileDown = {},
                                                    int32_t* alsoSaid = nullptr) {
    int32_t pot = -1;
    return EndAtMomentAndRestart(moment, keptWin, pot, whileDown, alsoSaid);
  }

  // As KillAtMomentAndRestart; a moment ending in "-term" is ended by the
  // host's "term" instead, which the child obeys as the program does (it
  // must then end normally). `pot` is the pot the last pots bonus awarded
  // (-1 for none).
  ::testing::AssertionResult EndAtMomentAndRestart(const std::string& moment, int32_t& keptWin, int32_t& pot,
                                                   const std::function<void()>& whileDown = {},
                                                   int32_t* alsoSaid = nullptr) {
    int fds[2];
    if (pipe(fds) != 0) return ::testing::AssertionFailure() << "no pipe";
    GameProcess child;
    watched_ = &child;  // until it is killed: the waits of the restart are on the program
    const bool started =
        child.Start(folder_, host.Port(), KILL_CHILD_PATH,
                    {moment, std::to_string(fds[1]), (shots_ / moment).string()}, "kill-child-output.txt");
    close(fds[1]);
    std::string said;
    if (started) {
      // The child's game opens as the program's does and then plays a game
      // or two on its own frames; on a loaded machine that may take minutes.
      // The pipe closes when it ends.
      const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kCeilingMs);
      pollfd p{fds[0], POLLIN, 0};
      char c = 0;
      while (said.find('\n') == std::string::npos && std::chrono::steady_clock::now() < until) {
        if (poll(&p, 1, 200) == 0 && !Watch().empty()) break;
        if ((p.revents & (POLLIN | POLLHUP)) != 0) {
          if (read(fds[0], &c, 1) != 1) break;
          said += c;
        }
      }
    }
    close(fds[0]);
    const std::string stopped = child.Stopped();
    const bool term = moment.size() > 5 && moment.compare(moment.size() - 5, 5, "-term") == 0;
    int ended = -SIGKILL;
    if (term && said.find('\n') != std::string::npos) {
      host.Term();
      ended = child.Wait(kStepMs);
    }
    child.Kill();
    watched_ = &game;
    const std::vector<uint8_t> output = ReadFile(folder_ / "kill-child-output.txt");
    int32_t win = -1, second = -1;
    char named[64] = "";
    pot = -1;
    const int words = std::sscanf(said.c_str(), "%63s %d %d %d", named, &win, &pot, &second);
    if (words < 3 || moment != named || (alsoSaid != nullptr && words != 4))
      return ::testing::AssertionFailure()
             << "the kill child did not reach " << moment << " (" << stopped << "):\n"
             << std::string(output.begin(), output.end());
    if (term && ended != 0)
      return ::testing::AssertionFailure() << "the child did not end normally on term (" << ended << "):\n"
                                           << std::string(output.begin(), output.end());
    keptWin = win;
    if (alsoSaid != nullptr) *alsoSaid = second;
    if (whileDown) whileDown();
    if (!host.WaitDisconnected(kStepMs))
      return ::testing::AssertionFailure() << "the host saw no disconnection";
    return StartAndConnect();
  }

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

  // Tells the game to end and expects a normal exit.
  void TermAndExpectNormalExit() {
    host.Term();
    const int status = game.Wait(kStepMs);
    EXPECT_EQ(status, 0) << "the program ends normally after term (" << game.Stopped() << ")";
    if (status == INT_MIN) game.Kill();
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
  GameProcess* watched_ = &game;
  fs::path folder_;
  fs::path shots_;
  std::string name_;
};

}  // namespace program_test

// --- The money of compensated play ---------------------------------------------
//
// What a span of play moved through the compensation file "variable/Comp.dat"
// and the host's books, read from outside: the file's meters before and after
// (gamemath/compensation.h, engine/files/safe_data_file.h: the 21 records of
// 16 bytes, an int64 value, an int32 level and four spare bytes, then the
// block's 8-bit byte sum and its complement, twice) and the plays the host
// opened and booked in between.

namespace program_test {

// Hundredths of a penny that JACKPOT takes from each penny staked in a game
// that is not a repeat's.
constexpr int64_t kJackpotShare = 14;

// The compensation file at one instant, with the host's books then.
struct Money {
  bool sound = false;  // a copy passed its sum (or there was no file: a first start's defaults)
  std::vector<CompRecord> records = std::vector<CompRecord>(COMP_METER_COUNT);
  bool repeatOwed = false;  // a repeat pending after GOLD, or won and funded, in the spare bytes
  size_t plays = 0;         // the plays the host had opened before
  int64_t booked = 0;       // the wins the host had booked

  int64_t Value(int32_t meter) const { return records[static_cast<size_t>(meter)].value; }
  int64_t Sum(int32_t first, int32_t last) const {
    int64_t sum = 0;
    for (int32_t m = first; m <= last; ++m) sum += Value(m);
    return sum;
  }
};

// What the span moved besides its stakes' feeds and its booked wins.
struct MoneyMoves {
  int fedPlays = -1;      // plays whose stake reached the file; -1: every play the host booked in the span
  int repeatPlays = 0;    // of them, plays that paid a repeat (at kStake): no JACKPOT share
  int golds = 0;          // GOLD pots paid out of JACKPOT
  int repeatsFunded = 0;  // repeats won and funded out of JACKPOT
  int mayStayOpen = 0;    // plays the game could not keep, left open with the host
  std::vector<int32_t> potsWon;  // BRONZE, SILVER pots won at kStake: emptied, topped up to the minimum
  bool repeatOwed = false;       // a repeat still owed after the span
};

// The file at `file` (its defaults when there is none), with the host's
// books of its first `plays` plays.
inline Money ReadMoney(const fs::path& file, const HostEmulator& host, size_t plays) {
  Money money;
  CompRecord* live = GetCompRecords();
  const std::vector<CompRecord> kept(live, live + COMP_METER_COUNT);
  const size_t block = sizeof(CompRecord) * COMP_METER_COUNT;
  if (!fs::exists(file)) {
    DefaultCompData(live, static_cast<uint32_t>(block));
    money.sound = true;
  } else {
    const std::vector<uint8_t> bytes = ReadFile(file);
    for (size_t at : {size_t{0}, block + 2}) {
      if (bytes.size() < at + block + 2) break;
      uint8_t sum = 0;
      for (size_t i = 0; i < block; ++i) sum = static_cast<uint8_t>(sum + bytes[at + i]);
      if (bytes[at + block] != sum || bytes[at + block + 1] != static_cast<uint8_t>(~sum)) continue;
      std::memcpy(live, &bytes[at], block);
      money.sound = true;
      break;
    }
  }
  std::copy(live, live + COMP_METER_COUNT, money.records.begin());
  // The marks read as the game reads them.
  money.repeatOwed = money.sound && (IsCompRepeatPending() || GetCompFundedRepeatPrize() > 0);
  std::copy(kept.begin(), kept.end(), live);
  const std::vector<cabhost::PlayEntry> all = host.Plays();
  money.plays = std::min(plays, all.size());
  for (size_t i = 0; i < money.plays; ++i)
    if (all[i].ends > 0) money.booked += all[i].win;
  return money;
}

// The play folder's compensation file now, with every play the host has opened.
inline Money MoneyNow(const fs::path& folder, const HostEmulator& host) {
  return ReadMoney(folder / "variable" / "Comp.dat", host, host.Plays().size());
}

// The compensation file as the kill child's game started (the child keeps
// it, with the meters it set for the game), with the host's books before
// that game: its play is the last the host opened. Read once the child has
// said its moment, before the restart plays.
inline Money MoneyBeforeTheKillChildsGame(const fs::path& folder, const HostEmulator& host) {
  const size_t plays = host.Plays().size();
  return ReadMoney(folder / "kill-child-comp-before.dat", host, plays > 0 ? plays - 1 : 0);
}

// The money moved together, once, from `before` to the file and the books
// now: each play booked at most once; the balances changed by the stakes'
// feeds less the wins the host booked, drained once, and by what the pots
// and JACKPOT paid into them; JACKPOT by its stakes' shares less one maximum
// prize for each GOLD pot and each repeat funded; a won pot emptied and
// topped up; what the pots and repeats paid booked by the host; a repeat
// owed only as `moves` says.
inline void ExpectMoneyMovedOnce(const Money& before, const fs::path& folder, const HostEmulator& host,
                                 const MoneyMoves& moves, const std::string& when) {
  SCOPED_TRACE("the money " + when);
  const Money after = MoneyNow(folder, host);
  ASSERT_TRUE(before.sound) << "the compensation file before has a sound copy";
  ASSERT_TRUE(after.sound) << "the compensation file after has a sound copy";
  const std::vector<cabhost::PlayEntry> plays = host.Plays();
  int64_t fed = 0;
  int open = 0;
  for (size_t i = 0; i < plays.size(); ++i) {
    const cabhost::PlayEntry& p = plays[i];
    EXPECT_LE(p.ends, 1) << "play " << p.id << " booked once";
    if (i < before.plays || p.voided) continue;
    if (p.ends == 0)
      ++open;
    else
      fed += p.stake;
  }
  EXPECT_LE(open, moves.mayStayOpen) << "plays of the span left open with the host";
  if (moves.fedPlays >= 0) fed = int64_t{moves.fedPlays} * kStake;
  const int64_t shared = fed - int64_t{moves.repeatPlays} * kStake;
  const int64_t wins = after.booked - before.booked;
  const int64_t fromJackpot = int64_t{MaxPrize()} * 100 * (moves.golds + moves.repeatsFunded);
  EXPECT_EQ(after.Value(COMP_JACKPOT) - before.Value(COMP_JACKPOT), kJackpotShare * shared - fromJackpot)
      << "JACKPOT: the stakes' shares, less a maximum prize for each GOLD pot and each repeat funded";
  const int64_t pots =
      after.Sum(COMP_BRONZE_POT, COMP_METER_COUNT - 1) - before.Sum(COMP_BRONZE_POT, COMP_METER_COUNT - 1);
  EXPECT_EQ(
      after.Sum(COMP_STAKE_IDX_0, COMP_STAKE_IDX_0 + 3) - before.Sum(COMP_STAKE_IDX_0, COMP_STAKE_IDX_0 + 3),
      fed * host.Rtp() - kJackpotShare * shared + fromJackpot - 100 * pots - 100 * wins)
      << "the balances: the stakes' feeds and the pots' and JACKPOT's payments, less the " << wins
      << " pence the host booked, drained once";
  int32_t row = 0;
  while (row + 1 < StakesOffered(CATEGORY_C).count && StakesOffered(CATEGORY_C).pence[row] != kStake) ++row;
  // What the pots and the repeats paid is in the wins the host booked: a pot
  // grows until it is won, so it paid at least what it held before.
  int64_t paid = int64_t{MaxPrize()} * (moves.golds + moves.repeatPlays);
  for (int32_t pot : moves.potsWon) {
    const PotConfig& config = PotConfigs[CATEGORY_C][pot];
    EXPECT_EQ(after.Value(config.potMeter + row), PotMinimums[row][pot])
        << "the pot won (" << pot << ") emptied and topped up, not left to be won again";
    paid += before.Value(config.potMeter + row);
  }
  EXPECT_GE(wins, paid) << "the host booked what the pots and the repeats paid";
  EXPECT_EQ(after.repeatOwed, moves.repeatOwed) << "a repeat owed";
}

}  // namespace program_test
