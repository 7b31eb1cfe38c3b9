// The points where the engine calls the game. The game defines these
// functions at these names; the engine never registers or includes anything
// of the game. The game's flow (game/flow) defines them for the program and
// the game's tests; engine tests link the recording stand-ins of
// engine/testing/standin (library engine_testgame) instead.
#pragma once

#include <cstdint>

#include "engine/platform/platform_window.h"

// One step of the game, every frame: the frame time (at most 0.5 s) and the
// reciprocal of the frame time before that limit.
void UpdateMainGame(WindowHandle window, float frameTime, float reciprocal);
// The game's own drawing, every frame, with render target 0 current.
void DrawMainGame();
// The reels (mode 0, before the sprites) or their highlighted cells (mode 1).
void DrawReels(std::uint8_t mode);
// The big-win amount text; the render calls it only while
// BigWinAmountPending() is true, and it clears that flag.
void DrawBigWinAmount();
// The big-win celebration's "draw the amount" flag.
bool BigWinAmountPending();
// A press that hit no screen button; x and y are client pixels of `window`.
void OnMainGameClick(WindowHandle window, int x, int y);
// The mouse moved with the left button held, in the window of the press.
void OnMainGameDrag(WindowHandle window, int x, int y, int previousX, int previousY);
// The game's close, called by ShutdownEngine once sound is down.
void ShutdownMainGame();
