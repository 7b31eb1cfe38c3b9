// The game's constants that override files may replace.
#pragma once

#include "engine/files/const_data.h"

namespace Game {
// The game mode; 0 unless an override file sets "Game::Mode". Only printed.
extern int Mode;
}  // namespace Game

// {"Game::Mode", &Game::Mode, 4, 1, 1}, then the end row.
extern const ConstRegistry GameConstRegistry[];

// LoadConstOverrides with the game's registry; the game's open calls it.
void LoadGameConstOverrides();
