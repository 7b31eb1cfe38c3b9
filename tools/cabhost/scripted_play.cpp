#include "tools/cabhost/scripted_play.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "tools/cabhost/request_match.h"

namespace cabhost {

namespace {

std::string Pence(int64_t pence) {
  char text[48];
  const char* sign = pence < 0 ? "-" : "";
  const int64_t magnitude = pence < 0 ? -pence : pence;
  std::snprintf(text, sizeof text, "%s%lld.%02lld", sign, static_cast<long long>(magnitude / 100),
                static_cast<long long>(magnitude % 100));
  return text;
}

}  // namespace

bool WaitLampLit(const HostEmulator& host, int lamp, int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (int look = 0;; ++look) {
    if (host.LampState(lamp) != 0) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    // The host's watch every tenth of a second: a game that has ended
    // lights nothing more.
    if (look % 10 == 9 && !host.Watch().empty()) return host.LampState(lamp) != 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

int PressStartUntilStake(HostEmulator& host, std::string* why, const ScriptTimeouts& timeouts, size_t since) {
  // START is held closed until the stake is asked for, so one of the game's
  // frames sees it down however long they take. A press the game does not
  // take (a game still settling the previous one, a START it still holds
  // latched from the last) is let go, long enough for a frame to see it
  // up, and made again.
  int upMs = timeouts.letGoMs;
  for (int attempt = 0; attempt < timeouts.pressTries; ++attempt, upMs *= 2) {
    const size_t from = since != kNoFrame ? since : host.Frames().size();
    host.SetInput(kStartInput, true);
    const int newPlay = host.WaitFrame("newp", timeouts.newPlayMs, from);
    host.SetInput(kStartInput, false);
    if (newPlay >= 0) return newPlay;
    if (const std::string stopped = host.Watch(); !stopped.empty()) {
      if (why != nullptr) *why = "no game started: " + stopped;
      return -1;
    }
    if (host.WaitDisconnected(0)) {
      if (why != nullptr) *why = "the game went away before a game started";
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(upMs));
  }
  if (why != nullptr)
    *why = "START was pressed " + std::to_string(timeouts.pressTries) + " times and no game started";
  return -1;
}

namespace {

// The wait for a play's end. Nobody at the screen: endPlayMs. A player at
// the screen makes a feature's picks and waits as long as the game visibly
// plays, however slowly its frames come: the game's own clock, which counts
// at most half a second a frame, runs behind the wall's on a loaded machine.
int WaitForEndOfPlay(HostEmulator& host, size_t from, const ScriptTimeouts& timeouts,
                     const ScreenPlayer* player, int32_t* touches, std::string* why) {
  if (player == nullptr || !player->touch) {
    const int endPlay = host.WaitFrame("endp", timeouts.endPlayMs, from);
    if (endPlay < 0 && why != nullptr) {
      const std::string stopped = host.Watch();
      *why =
          "the game opened a play and did not report its end " +
          (stopped.empty() ? "within " + std::to_string(timeouts.endPlayMs / 1000) + " s" : ": " + stopped);
    }
    return endPlay;
  }
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  auto changed = start;
  std::string lastLook;
  *touches = 0;
  for (;;) {
    const int endPlay = host.WaitFrame("endp", timeouts.pickEveryMs, from);
    if (endPlay >= 0) return endPlay;
    const auto now = Clock::now();
    auto fail = [&](const std::string& reason) {
      if (why != nullptr) *why = "the game opened a play and " + reason;
      return -1;
    };
    if (host.WaitDisconnected(0)) return fail("went away before reporting its end");
    if (now - start < std::chrono::milliseconds(timeouts.featureLeadMs)) continue;
    const auto [x, y] = PickPoint((*touches)++);
    std::string look;
    if (player->touch(x, y, &look) && look != lastLook) {
      lastLook = look;
      changed = now;
    }
    if (now - changed >= std::chrono::milliseconds(timeouts.stallMs))
      return fail("its screen stood still for " + std::to_string(timeouts.stallMs / 1000) +
                  " s without its end reported");
    if (now - start >= std::chrono::milliseconds(timeouts.playCapMs))
      return fail("did not report its end within " + std::to_string(timeouts.playCapMs / 1000) + " s");
  }
}

}  // namespace

bool PlayOneGame(HostEmulator& host, PlayedGame& game, std::string* why, const ScriptTimeouts& timeouts,
                 const ScreenPlayer* player, size_t since) {
  auto fail = [&](const std::string& reason) {
    if (why != nullptr) *why = reason;
    return false;
  };
  // A game that went away will not light the lamp: no need to wait it out.
  // A play opened since `since` is the one waited for, lamp or none.
  bool lit = false;
  for (int waited = 0; !lit && waited < timeouts.startLitMs; waited += 250) {
    if (since != kNoFrame && host.WaitFrame("newp", 0, since) >= 0) break;
    lit = WaitLampLit(host, kStartLamp, std::min(250, timeouts.startLitMs - waited));
    if (lit) break;
    if (const std::string stopped = host.Watch(); !stopped.empty())
      return fail("the START lamp did not light: " + stopped);
    if (host.WaitDisconnected(0)) return fail("the game went away before the START lamp lit");
  }
  if (!lit && (since == kNoFrame || host.WaitFrame("newp", 0, since) < 0))
    return fail("the START lamp did not light within " + std::to_string(timeouts.startLitMs / 1000) +
                " s (credit " + std::to_string(host.Credit()) + ")");

  const int newPlay = PressStartUntilStake(host, why, timeouts, since);
  if (newPlay < 0) return false;

  const int endPlay =
      WaitForEndOfPlay(host, static_cast<size_t>(newPlay) + 1, timeouts, player, &game.touches, why);
  if (endPlay < 0) return false;

  const std::vector<Frame> frames = host.Frames();
  std::vector<std::string> m;
  const std::string& stakeText = frames[static_cast<size_t>(newPlay)].text;
  const std::string& endText = frames[static_cast<size_t>(endPlay)].text;
  if (!MatchRequest(stakeText, "newp?spend=%d", m) || !ToInt(m[0], game.stake))
    return fail("a stake request the emulator cannot read: " + stakeText);
  if (!MatchRequest(endText, "endp?pId=%d&win=%d", m) || !ToInt(m[0], game.playId) || !ToInt(m[1], game.win))
    return fail("an end-of-play report the emulator cannot read: " + endText);
  game.newPlayFrame = static_cast<size_t>(newPlay);
  game.endPlayFrame = static_cast<size_t>(endPlay);
  return true;
}

std::string FormatSummary(const HostEmulator& host, const std::vector<PlayedGame>& games, int wanted,
                          bool* ok) {
  const HostEmulator::Ledger l = host.GetLedger();
  std::string why;
  const bool balances = host.AccountsBalance(&why);
  const std::vector<std::string> errors = host.ProtocolErrors();
  int64_t stakes = 0, wins = 0;
  int winning = 0;
  for (const PlayedGame& g : games) {
    stakes += g.stake;
    wins += g.win;
    winning += g.win > 0;
  }
  const bool allPlayed = static_cast<int>(games.size()) == wanted;
  if (ok != nullptr) *ok = allPlayed && balances && l.openPlay < 0 && errors.empty();

  std::string out;
  char line[256];
  auto add = [&](const char* label, const std::string& value) {
    std::snprintf(line, sizeof line, "  %-16s %s\n", label, value.c_str());
    out += line;
  };
  out += "== cabinet host: scripted run\n";
  add("games played", std::to_string(games.size()) + " of " + std::to_string(wanted) + " (" +
                          std::to_string(winning) + " won)");
  add("stakes", Pence(stakes) + " (host booked " + Pence(l.stakes) + ")");
  add("wins", Pence(wins) + " (host booked " + Pence(l.wins) + ")");
  add("credit", Pence(l.startCredit + l.inserted) + " -> " + Pence(l.credit));
  add("bank", Pence(l.startBank) + " -> " + Pence(l.bank));
  add("paid out", Pence(l.paidOut));
  add("open play", l.openPlay < 0 ? std::string("none") : std::to_string(l.openPlay));
  add("ledger", balances ? std::string("balances") : "does not balance: " + why);
  add("protocol errors", errors.empty() ? std::string("none") : std::to_string(errors.size()));
  for (size_t i = 0; i < errors.size() && i < 5; ++i) out += "    " + errors[i] + "\n";
  return out;
}

}  // namespace cabhost
