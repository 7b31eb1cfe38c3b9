// cabhost: runs the cabinet-host emulator for a game to connect to, and takes
// commands on standard input:
//   credit <pence>       insert money
//   press <input> [ms]   press a cabinet button (START 7, STAKE 5, EXIT 0,
//                        COLLECT 1, TRANSFER 2)
//   inputs <mask>        set every button at once
//   category <C|B4|B3>   push a category
//   rtp <percent>        push a return-to-player setting
//   term                 tell the game to end
//   status               show the wallet and the lamps
//   quit
// At the end of its input it goes on serving until the game has connected
// and gone.
//
// Scripted mode (--games N) reads no commands: it presses START for N games,
// each when the game has lit the START lamp, and waits for each play's end
// before the next; then it runs the --before-term command (the run script
// takes its screenshots there), prints a summary, tells the game to end and
// waits for it to go. Without --credit the credit is what the N games need
// at the category's largest stake. With --player, the player at the screen
// makes a feature's picks (`COMMAND X Y` touches window pixel (X, Y) of the
// main screen and prints a digest of it), and a play is waited for as long
// as the screen changes; without it, three minutes. The exit status is 0 only when every game was played,
// the accounts balance, no play is left open, the game broke no protocol rule
// and it left after "term".
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "hostlink/cab_client.h"
#include "tools/cabhost/host_emulator.h"
#include "tools/cabhost/scripted_play.h"

namespace {

// The most money one sum may hold, as the game reads it.
constexpr long kMaxPence = CabClient::kMaxMoney;

void Usage() {
  std::fprintf(
      stderr,
      "usage: cabhost [--port N] [--credit PENCE] [--bank PENCE] [--category C|B4|B3] [--rtp N]\n"
      "               [--version TEXT] [--lenient] [--games N [--before-term COMMAND] [--player COMMAND]]\n");
}

// A whole number from `low` to `high` and nothing after it; anything else is
// refused rather than read as some other number (atoi's 0 for a word, a port
// wrapped onto another).
bool ParseNumber(const char* text, long low, long high, long* value) {
  if (*text < '0' || *text > '9') return false;
  char* end = nullptr;
  errno = 0;
  const long number = std::strtol(text, &end, 10);
  if (errno != 0 || *end != '\0' || number < low || number > high) return false;
  *value = number;
  return true;
}

// The number options: their names, ranges and the words of their refusal.
struct NumberOption {
  const char* name;
  long low, high;
  const char* what;
};
constexpr NumberOption kPortOption{"--port", 0, 65535, "a port from 0 to 65535"};
constexpr NumberOption kMoneyOptions[] = {
    {"--credit", 0, kMaxPence, "a sum of pence from 0 to 1000000000"},
    {"--bank", 0, kMaxPence, "a sum of pence from 0 to 1000000000"},
};
constexpr NumberOption kRtpOption{"--rtp", 0, 100, "a percentage from 0 to 100"};
constexpr NumberOption kGamesOption{"--games", 1, 1000000, "a number of games from 1 to 1000000"};

long NumberOrExit(const NumberOption& option, const char* text) {
  long value = 0;
  if (!ParseNumber(text, option.low, option.high, &value)) {
    std::fprintf(stderr, "cabhost: %s %s is not %s\n", option.name, text, option.what);
    Usage();
    std::exit(2);
  }
  return value;
}

// The scripted player's touches on the game's screen: `command X Y` touches
// window pixel (X, Y) of the main screen and prints a digest of the screen.
cabhost::ScreenPlayer CommandPlayer(const std::string& command) {
  cabhost::ScreenPlayer player;
  if (command.empty()) return player;
  player.touch = [command](int x, int y, std::string* look) {
    const std::string line = command + " " + std::to_string(x) + " " + std::to_string(y);
    std::fflush(stdout);
    FILE* out = popen(line.c_str(), "r");
    if (out == nullptr) return false;
    char chunk[256];
    look->clear();
    while (std::fgets(chunk, sizeof chunk, out) != nullptr) *look += chunk;
    return pclose(out) == 0;
  };
  return player;
}

int RunScripted(cabhost::HostEmulator& host, int wanted, const std::string& beforeTerm,
                const cabhost::ScreenPlayer& player) {
  std::printf("cabhost: scripted run of %d games on a credit of %d pence\n", wanted, host.Credit());
  std::fflush(stdout);
  std::vector<cabhost::PlayedGame> games;
  std::string why;
  // The game connects before it opens a window, at once on any machine.
  if (!host.WaitConnected(60000) || host.WaitFrame("ini", 30000) < 0)
    why = "no game connected and initialised within a minute";
  for (int i = 0; why.empty() && i < wanted; ++i) {
    cabhost::PlayedGame game;
    if (!cabhost::PlayOneGame(host, game, &why, {}, &player)) break;
    games.push_back(game);
    const std::string touched = game.touches > 0
                                    ? ", " + std::to_string(game.touches) +
                                          (game.touches == 1 ? " touch" : " touches") + " on the screen"
                                    : std::string();
    std::printf("cabhost: game %d: play %d, stake %d, win %d%s\n", i + 1, game.playId, game.stake, game.win,
                touched.c_str());
    std::fflush(stdout);
  }
  if (!why.empty()) std::printf("cabhost: %s\n", why.c_str());
  // Let the last game settle on screen (the START lamp lights again while
  // credit remains) before anyone looks.
  if (why.empty() && cabhost::WaitLampLit(host, cabhost::kStartLamp, 5000))
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  if (!beforeTerm.empty()) {
    std::fflush(stdout);
    const int status = std::system(beforeTerm.c_str());
    if (status != 0) std::printf("cabhost: the command before term ended with status %d\n", status);
  }
  bool ok = false;
  std::fputs(cabhost::FormatSummary(host, games, wanted, &ok).c_str(), stdout);
  std::fflush(stdout);
  host.Term();
  if (!host.WaitDisconnected(20000)) {
    std::printf("cabhost: the game did not end within 20 s of term\n");
    ok = false;
  }
  std::fflush(stdout);
  return ok && why.empty() ? 0 : 1;
}

// The command line's settings.
struct Options {
  uint16_t port = cabhost::kDefaultPort;
  int32_t credit = 0, bank = 0, rtp = 85;
  bool creditGiven = false;
  std::string category = "C", version = "QVX.5";
  bool strict = true;
  int games = 0;
  std::string beforeTerm, playerCommand;
};

// Ends the program with the usage (status 2) on an option it does not know
// or one without its value.
Options ParseOptions(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    auto next = [&]() -> const char* {
      if (i + 1 >= argc) {
        Usage();
        std::exit(2);
      }
      return argv[++i];
    };
    if (arg == "--port") {
      o.port = static_cast<uint16_t>(NumberOrExit(kPortOption, next()));
    } else if (arg == "--credit") {
      o.credit = static_cast<int32_t>(NumberOrExit(kMoneyOptions[0], next()));
      o.creditGiven = true;
    } else if (arg == "--bank")
      o.bank = static_cast<int32_t>(NumberOrExit(kMoneyOptions[1], next()));
    else if (arg == "--category")
      o.category = next();
    else if (arg == "--rtp")
      o.rtp = static_cast<int32_t>(NumberOrExit(kRtpOption, next()));
    else if (arg == "--version")
      o.version = next();
    else if (arg == "--lenient")
      o.strict = false;
    else if (arg == "--games")
      o.games = static_cast<int>(NumberOrExit(kGamesOption, next()));
    else if (arg == "--before-term")
      o.beforeTerm = next();
    else if (arg == "--player")
      o.playerCommand = next();
    else {
      Usage();
      std::exit(2);
    }
  }
  return o;
}

// A scripted run's games are paid for from the credit: without a credit
// given, the credit is what the games need; a credit given that pays for
// fewer is refused (false) before anything runs, rather than failing at the
// game it runs out at.
bool FundScriptedRun(Options& o) {
  if (o.games <= 0) return true;
  // Paid for at the category's largest stake, whichever stake the game plays.
  const int32_t stake = cabhost::HostEmulator::HighestStake(o.category);
  const int64_t needed = int64_t{o.games} * stake;
  if (!o.creditGiven) {
    o.credit = static_cast<int32_t>(needed);  // at most 1000000 games of 200p
    return true;
  }
  if (o.credit >= needed) return true;
  std::fprintf(stderr,
               "cabhost: --credit %d pays for %d games at %dp, not the %d asked for; give --credit %lld or "
               "leave it out\n",
               o.credit, o.credit / stake, stake, o.games, static_cast<long long>(needed));
  return false;
}

// One line of the terminal's commands; false for "quit".
bool RunCommand(cabhost::HostEmulator& host, const std::string& line) {
  std::istringstream in(line);
  std::string command;
  in >> command;
  if (command == "credit") {
    int32_t pence = 0;
    in >> pence;
    host.AddCredit(pence);
  } else if (command == "press") {
    int input = 0, ms = 200;
    in >> input >> ms;
    if (input >= 0 && input < 24) host.Press(input, ms);
  } else if (command == "inputs") {
    uint32_t mask = 0;
    in >> mask;
    host.SetInputs(mask);
  } else if (command == "category") {
    std::string c;
    in >> c;
    host.SetCategory(c);
    host.PushSettings("category=" + c);
  } else if (command == "rtp") {
    int32_t r = 0;
    in >> r;
    host.SetRtp(r);
    host.PushSettings("rtp=" + std::to_string(r));
  } else if (command == "term") {
    host.Term();
  } else if (command == "status") {
    std::string why;
    bool balanced = host.AccountsBalance(&why);
    std::printf("credit %d bank %d paid out %d open play %d accounts %s\nlamps", host.Credit(), host.Bank(),
                host.PaidOut(), host.OpenPlayId(), balanced ? "balance" : why.c_str());
    for (int i = 0; i < 8; ++i) std::printf(" %u", host.LampState(i));
    std::printf("\n");
  } else if (command == "quit") {
    return false;
  } else if (!command.empty()) {
    std::printf("unknown command: %s\n", command.c_str());
  }
  std::fflush(stdout);
  return true;
}

// The terminal's commands, with the game's frames and the host's complaints
// echoed as they come.
int RunInteractive(cabhost::HostEmulator& host) {
  std::atomic<bool> done{false};
  std::thread echo([&] {
    size_t shown = 0, errors = 0;
    while (!done) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      auto frames = host.Frames();
      for (; shown < frames.size(); ++shown)
        std::printf("game: %d/%s\n", frames[shown].id, frames[shown].text.c_str());
      auto problems = host.ProtocolErrors();
      for (; errors < problems.size(); ++errors)
        std::printf("protocol error: %s\n", problems[errors].c_str());
      std::fflush(stdout);
    }
  });

  std::string line;
  bool quit = false;
  while (!quit && std::getline(std::cin, line)) quit = !RunCommand(host, line);
  // Without commands to read (no terminal, or its end), the host still
  // serves the game until the game has come and gone.
  while (!quit && !(host.Connections() > 0 && host.WaitDisconnected(0)))
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  done = true;
  echo.join();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options o = ParseOptions(argc, argv);
  if (!FundScriptedRun(o)) return 2;

  cabhost::HostEmulator host(o.port);
  if (!host.Listening()) {
    std::fprintf(stderr, "cabhost: cannot listen on 127.0.0.1:%u\n", o.port);
    return 1;
  }
  host.SetStrict(o.strict);
  host.SetStartWallet(o.credit, o.bank);
  host.SetCategory(o.category);
  host.SetRtp(o.rtp);
  host.SetVersion(o.version);
  std::printf("cabhost: listening on 127.0.0.1:%u\n", host.Port());
  std::fflush(stdout);
  if (o.games > 0) return RunScripted(host, o.games, o.beforeTerm, CommandPlayer(o.playerCommand));
  return RunInteractive(host);
}
