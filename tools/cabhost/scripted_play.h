// Plays games on a connected game as a player at the cabinet does: waits for
// the START lamp, presses the cabinet's START button and follows the play the
// game opens ("newp") to its report ("endp"). Used by the emulator's
// scripted mode and by the whole-program tests.
#pragma once

#include <cstdint>
#include <string>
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
};

struct ScriptTimeouts {
  int startLitMs = 60000;  // until the START lamp lights (the game opening, or a game ending)
  int newPlayMs = 4000;    // from a press to "newp"; START is pressed again after it
  int pressTries = 3;      // presses before the game counts as not starting
  int endPlayMs = 180000;  // from "newp" to "endp"
  int holdMs = 200;        // how long the first press holds the button closed; each retry twice as long
};

// True once the lamp shows anything but off (on or either flash).
bool WaitLampLit(const HostEmulator& host, int lamp, int timeoutMs);

// Presses START until the game asks the host for a stake ("newp"). The game
// reads its buttons once a frame, so a press shorter than a frame can pass
// unseen: each press it does not take is made again and held twice as long,
// as a player at a sluggish cabinet presses again, harder. The frame index of
// the stake request, or -1 with the reason in *why.
int PressStartUntilStake(HostEmulator& host, std::string* why, const ScriptTimeouts& timeouts = {});

// Plays one game. False, with the reason in *why, when the START lamp did not
// light, no press started a game, or the game never reported its end.
bool PlayOneGame(HostEmulator& host, PlayedGame& game, std::string* why, const ScriptTimeouts& timeouts = {});

// The one-screen report of a run: games played of those wanted, stakes, wins,
// start and final credit and bank, what was paid out, the open play, the
// ledger check and the protocol errors. *ok is true when every wanted game
// was played, the accounts balance, no play is open and the game broke no
// rule of the protocol.
std::string FormatSummary(const HostEmulator& host, const std::vector<PlayedGame>& games, int wanted,
                          bool* ok);

}  // namespace cabhost
