// The help pages: seven full-screen pictures the player leafs through with
// the next and previous areas and leaves with the exit area, or that close
// by themselves after 20 seconds without a page change. The maximum prize in
// pounds and the return-to-player percentage are written on the first page,
// whose picture has their places. Beside them, the second screen's
// background and its display mode (which changes nothing on screen). Main
// thread only.
#pragma once

#include <cstdint>

#include "game/common/sprite_ids.h"

inline constexpr int32_t kInfoPageCount = kInfoPageSprites;
// The page that carries the two values.
inline constexpr int32_t kInfoValuesPage = 0;
inline constexpr float kInfoPageTimeout = 20.0f;
// Where the values are printed, before the arrow keys' shift.
inline constexpr int32_t kMaxPrizeTextX = 447;
inline constexpr int32_t kMaxPrizeTextY = 603;
inline constexpr int32_t kRtpTextX = 649;
inline constexpr int32_t kRtpTextY = 647;

// Game open: page 0.
void InitInfoPages();
// The HELP button's step before MG_HELP is pushed: page 0, the time-out
// from 20 s, every button row off but the three page areas, the reels hidden.
void OpenInfoPages();
// MG_HELP, every frame: true once the pages are to close (exit pressed or
// the time-out ran out); the rows are then switched off, the idle exit timer
// starts again and the reels show.
bool UpdateInfoPages(float t);
// A click in the main window in MG_HELP: next, previous or exit.
void OnInfoPagesClick(int x, int y);
// Game close: the pages' font.
void CloseInfoPages();
// MG_HELP's whole drawing: the page, its values, the buttons, the stake.
void DrawInfoPages();

int32_t GetInfoPage();
bool IsInfoExitRequested();
const char* FormatMaxPrizeText(char* out, int size);
const char* FormatRtpText(char* out, int size);
// The stake in the dashboard's stake display, in view over the pages.
void DrawHelpStakeValue();

// Sprite 2 at its own position, on the second screen's target.
void DrawSecondScreenBackground();
void SetSecondScreenMode(int32_t mode);
void ResetSecondScreenMode();
int32_t GetSecondScreenMode();
