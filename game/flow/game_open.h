// The game's open and close: OpenMainGame brings up every part of the game
// in a fixed order in the first frame, behind the loading screen, and moves
// the state machine on; ShutdownMainGame (the engine's hook) releases it all
// with the texture packs last. Also the binding of the cabinet's buttons and
// lamps to five screen buttons. Main thread only.
#pragma once

#include <cstdint>

// The handler of MG_OPEN; ends with GameState := MG_OPENDONE.
void OpenMainGame();
void FinishMainGameOpen();
// A play the last run left open: its win drained from its stake's balance
// unless that run's drain was written, counted in the meters, then reported
// to the host; a repeat that run funded and did not pay is won again.
void SettleKeptPlay();

// Texture packs and atlases by machine category, and the sprite table.
void LoadGamePacks();
void FreeGamePacks();
// Moves every atlas sprite 170 screen pixels left: the pictures are laid
// out for a 1365-pixel-wide screen and the middle 1024 pixels show. Empty
// slots are skipped.
void ShiftAtlasSprites();

// A cabinet button and lamp bound to a screen button row; -1 rows end it.
struct CabinetButtonBinding {
  int32_t row;
  int32_t input;
  int32_t lamp;
};
extern const CabinetButtonBinding kCabinetButtonBindings[];
// Binds the rows and moves every row's hit rectangle 240 design pixels left.
void BindCabinetButtons();
// The bound rows' lamp callback: 0 off, 1 on, 2 to 6 flashing on blink
// phase state - 2; other states change nothing.
void SetCabinetLamp(int lamp, int state);
// The bound rows' input poll.
bool ReadCabinetInput(int input);

// Loading-screen callback with compensated play: the notice on screen 1,
// its font freed at -1.
void DrawCompNotice(int screen);
// The notice's text and its y in window pixels (the bottom area of the
// 768-pixel-high window).
inline constexpr const char* kCompNoticeText =
    "THIS GAME IS COMPENSATED AND MAY BE INFLUENCED BY PREVIOUS PLAY";
inline constexpr int kCompNoticeY = 725;

void CloseMainGame();
