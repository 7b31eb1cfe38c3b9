/*
 * Stands in for the game: the hooks note their calls in the one global TestGame, then run the
 * test's callback where one is set.
 */
#include "engine/testing/standin/test_game.h"

#include "engine/core/game_hooks.h"
#include "engine/testing/test_engine.h"

TestGameRecord TestGame;

// Callbacks go too, and a starting test engine calls this, so a test sets its callbacks after the
// start.
void ResetTestGame() { TestGame = TestGameRecord{}; }

namespace {

// Every started test engine begins with an empty record.
const bool kResetOnStart = [] {
  // Runs before main, from this constant's initialiser.
  OnTestEngineStarted = ResetTestGame;
  return true;
}();

}  // namespace

void UpdateMainGame(WindowHandle window, float frameTime, float reciprocal) {
  TestGame.updates.push_back({window, frameTime, reciprocal});
  // The entry is pushed first, so a callback that reads updates.back() finds its own call.
  if (TestGame.onUpdate) TestGame.onUpdate(window, frameTime, reciprocal);
}

void DrawMainGame() {
  ++TestGame.draws;
  if (TestGame.onDraw) TestGame.onDraw();
}

void DrawReels(std::uint8_t mode) {
  TestGame.reelModes.push_back(mode);
  if (TestGame.onDrawReels) TestGame.onDrawReels(mode);
}

void DrawBigWinAmount() {
  ++TestGame.bigWinAmountDraws;
  TestGame.bigWinAmountPending = false;
}

bool BigWinAmountPending() { return TestGame.bigWinAmountPending; }

void OnMainGameClick(WindowHandle window, int x, int y) {
  TestGame.clicks.push_back({window, x, y});
  if (TestGame.onClick) TestGame.onClick(window, x, y);
}

void OnMainGameDrag(WindowHandle window, int x, int y, int previousX, int previousY) {
  TestGame.drags.push_back({window, x, y, previousX, previousY});
}

void ShutdownMainGame() {
  ++TestGame.shutdowns;
  if (TestGame.onShutdown) TestGame.onShutdown();
}
