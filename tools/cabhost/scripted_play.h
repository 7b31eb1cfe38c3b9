// Plays games on a connected game as a player at the cabinet does: waits for
// the START lamp, presses the cabinet's START button and follows the play the
// game opens ("newp") to its report ("endp"). Used by the emulator's
// scripted mode and by the whole-program tests.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tools/cabhost/host_emulator.h"

namespace cabhost {

constexpr int kStartInput = 7;  // the cabinet's START button, input and lamp
constexpr int kStartLamp = 7;

// One game as the host saw it.
struct PlayedGame {
  int32_t playId = -1;
  int32_t stake = 0;
  int32_t win = 0;
  size_t newPlayFrame = 0;  // indexes into HostEmulator::Frames()
  size_t endPlayFrame = 0;
  int32_t touches = 0;  // the player's touches on the screen during the play (a feature's picks)
};

// The defaults are a player's at a loaded machine: the game's opening under
// software GL beside other work has taken over a minute, and a frame can
// outlast a short press, so a press is made again, held longer, up to six
// times (the last held 6.4 s).
struct ScriptTimeouts {
  int startLitMs = 300000;  // until the START lamp lights (the game opening, or a game ending)
  int newPlayMs = 5000;     // from a press to "newp"; START is pressed again after it
  int pressTries = 6;       // presses before the game counts as not starting
  int endPlayMs = 180000;   // from "newp" to "endp", with nobody at the screen
  int letGoMs = 200;  // how long START is let go after a press the game did not take; each time twice as long
  // With a player at the screen (ScreenPlayer): a play not ended this long
  // after its stake is playing a feature, whose picks the player makes, one
  // touch every pickEveryMs. The play is waited for as long as the screen
  // keeps changing, up to playCapMs; a screen unchanged for stallMs is a
  // game that has stopped.
  int featureLeadMs = 3000;
  int pickEveryMs = 1500;
  int stallMs = 180000;
  int playCapMs = 1800000;
};

// The player's hands and eyes on the game's main screen: `touch` touches
// window pixel (x, y) of it and puts into *look a digest of what the screen
// shows then (any text that changes when the picture does). False when the
// game has no screen to touch.
struct ScreenPlayer {
  std::function<bool(int x, int y, std::string* look)> touch;
};

// A window pixel of the main screen in the middle of one of the asteroid
// bonus's picks that lies on a reel too (the second to fifth columns, the
// middle rows), so that one touch picks an asteroid or a reel, whichever is
// on offer; a pick the game takes no longer (an asteroid open, a reel held)
// is skipped by the next. The n-th of eight, in turn.
inline std::pair<int, int> PickPoint(int n) {
  const int column = 1 + n % 4, row = 1 + (n / 4) % 2;
  return {85 + column * 512 / 3, 239 + row * 124};
}

// No frame: the plays the functions below wait for start with their press.
constexpr size_t kNoFrame = static_cast<size_t>(-1);

// True once the lamp shows anything but off (on or either flash); false
// after timeoutMs, or at once when the host's watch stops the wait.
bool WaitLampLit(const HostEmulator& host, int lamp, int timeoutMs);

// Presses START until the game asks the host for a stake ("newp"). The game
// reads its buttons once a frame, so a press shorter than a frame can pass
// unseen: each press it does not take is made again and held twice as long,
// as a player at a sluggish cabinet presses again, harder. The frame index of
// the stake request, or -1 with the reason in *why. With `since`, a stake
// asked for from that frame on, before the press too, is the one waited for.
int PressStartUntilStake(HostEmulator& host, std::string* why, const ScriptTimeouts& timeouts = {},
                         size_t since = kNoFrame);

// Plays one game. False, with the reason in *why, when the START lamp did not
// light, no press started a game, or the game never reported its end: with a
// player at the screen, when the game went away or its screen stood still for
// stallMs (or the play outlasted playCapMs); else within endPlayMs. Each of
// these waits ends at once when the host's watch stops it. With `since`, a
// play the game opened from that frame on by itself (a screen that ends on
// its own time and plays on) is the game played.
bool PlayOneGame(HostEmulator& host, PlayedGame& game, std::string* why, const ScriptTimeouts& timeouts = {},
                 const ScreenPlayer* player = nullptr, size_t since = kNoFrame);

// The one-screen report of a run: games played of those wanted, stakes, wins,
// start and final credit and bank, what was paid out, the open play, the
// ledger check and the protocol errors. *ok is true when every wanted game
// was played, the accounts balance, no play is open and the game broke no
// rule of the protocol.
std::string FormatSummary(const HostEmulator& host, const std::vector<PlayedGame>& games, int wanted,
                          bool* ok);

}  // namespace cabhost
