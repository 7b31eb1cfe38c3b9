#include "engine/files/game_consts.h"

namespace Game {
int Mode = 0;  // written by an override, so not const
}  // namespace Game

const ConstRegistry GameConstRegistry[] = {
    {"Game::Mode", &Game::Mode, sizeof(int), 1, 1},
    {nullptr, nullptr, 0, 0, 0},
};

void LoadGameConstOverrides() { LoadConstOverrides(GameConstRegistry); }
