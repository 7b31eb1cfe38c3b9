// A stand-in game for engine tests: defines every hook the engine calls
// (UpdateMainGame, DrawMainGame, DrawReels, DrawBigWinAmount,
// BigWinAmountPending, OnMainGameClick, OnMainGameDrag, ShutdownMainGame)
// and records each call in TestGame. Tests may also hang their own work on
// the hooks (draw something in onDraw, post a quit from onUpdate).
//
// Link it by adding engine_testgame to a test's libraries; engine tests get
// it already (TEST_LIBS of the engine library). Call ResetTestGame() at the
// start of each test that reads the record.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/platform/platform_window.h"

struct TestGameRecord {
  struct Update {
    WindowHandle window;
    float frameTime;
    float reciprocal;
  };
  struct Click {
    WindowHandle window;
    int x, y;
  };
  struct Drag {
    WindowHandle window;
    int x, y, previousX, previousY;
  };

  std::vector<Update> updates;
  int draws = 0;                        // DrawMainGame calls
  std::vector<std::uint8_t> reelModes;  // DrawReels calls, by mode
  int bigWinAmountDraws = 0;
  bool bigWinAmountPending = false;  // what BigWinAmountPending() answers; DrawBigWinAmount clears it
  std::vector<Click> clicks;
  std::vector<Drag> drags;
  int shutdowns = 0;

  // Optional work of the test, run inside the hooks (after recording).
  std::function<void(WindowHandle, float, float)> onUpdate;
  std::function<void()> onDraw;
  std::function<void(std::uint8_t)> onDrawReels;
  std::function<void(WindowHandle, int, int)> onClick;
  std::function<void()> onShutdown;
};

extern TestGameRecord TestGame;

// Clears the record and the test's hook work.
void ResetTestGame();
