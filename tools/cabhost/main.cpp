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
// waits for it to go. The exit status is 0 only when every game was played,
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

#include "tools/cabhost/host_emulator.h"
#include "tools/cabhost/scripted_play.h"

namespace {

void Usage() {
  std::fprintf(stderr,
               "usage: cabhost [--port N] [--credit PENCE] [--bank PENCE] [--category C|B4|B3] [--rtp N]\n"
               "               [--version TEXT] [--lenient] [--games N [--before-term COMMAND]]\n");
}

// A port is 0 (any free one) to 65535; anything else, or a number with
// more after it, is refused rather than wrapped onto another port.
bool ParsePort(const char* text, uint16_t* port) {
  if (*text < '0' || *text > '9') return false;
  char* end = nullptr;
  errno = 0;
  const unsigned long value = std::strtoul(text, &end, 10);
  if (errno != 0 || *end != '\0' || value > 65535) return false;
  *port = static_cast<uint16_t>(value);
  return true;
}

int RunScripted(cabhost::HostEmulator& host, int wanted, const std::string& beforeTerm) {
  std::printf("cabhost: scripted run of %d games\n", wanted);
  std::fflush(stdout);
  std::vector<cabhost::PlayedGame> games;
  std::string why;
  if (!host.WaitConnected(60000) || host.WaitFrame("ini", 30000) < 0)
    why = "no game connected and initialised within a minute";
  for (int i = 0; why.empty() && i < wanted; ++i) {
    cabhost::PlayedGame game;
    if (!cabhost::PlayOneGame(host, game, &why)) break;
    games.push_back(game);
    std::printf("cabhost: game %d: play %d, stake %d, win %d\n", i + 1, game.playId, game.stake, game.win);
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

}  // namespace

int main(int argc, char** argv) {
  uint16_t port = cabhost::kDefaultPort;
  int32_t credit = 0, bank = 0, rtp = 85;
  std::string category = "C", version = "QVX.5";
  bool strict = true;
  int games = 0;
  std::string beforeTerm;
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
      const char* text = next();
      if (!ParsePort(text, &port)) {
        std::fprintf(stderr, "cabhost: --port %s is not a port from 0 to 65535\n", text);
        Usage();
        return 2;
      }
    } else if (arg == "--credit")
      credit = std::atoi(next());
    else if (arg == "--bank")
      bank = std::atoi(next());
    else if (arg == "--category")
      category = next();
    else if (arg == "--rtp")
      rtp = std::atoi(next());
    else if (arg == "--version")
      version = next();
    else if (arg == "--lenient")
      strict = false;
    else if (arg == "--games")
      games = std::atoi(next());
    else if (arg == "--before-term")
      beforeTerm = next();
    else {
      Usage();
      return 2;
    }
  }

  cabhost::HostEmulator host(port);
  if (!host.Listening()) {
    std::fprintf(stderr, "cabhost: cannot listen on 127.0.0.1:%u\n", port);
    return 1;
  }
  host.SetStrict(strict);
  host.SetStartWallet(credit, bank);
  host.SetCategory(category);
  host.SetRtp(rtp);
  host.SetVersion(version);
  std::printf("cabhost: listening on 127.0.0.1:%u\n", host.Port());
  std::fflush(stdout);
  if (games > 0) return RunScripted(host, games, beforeTerm);

  // Echo the game's frames and the host's complaints as they come.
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
  while (std::getline(std::cin, line)) {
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
      quit = true;
      break;
    } else if (!command.empty()) {
      std::printf("unknown command: %s\n", command.c_str());
    }
    std::fflush(stdout);
  }
  // Without commands to read (no terminal, or its end), the host still
  // serves the game until the game has come and gone.
  while (!quit && !(host.Connections() > 0 && host.WaitDisconnected(0)))
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  done = true;
  echo.join();
  return 0;
}
