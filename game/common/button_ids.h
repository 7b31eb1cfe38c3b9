// The rows of the engine's button table as the game builds them: a row's
// index is its ButtonId. The table itself and its handlers are the flow's
// (game/flow/dashboard_buttons.h); the screens name rows by these ids.
#pragma once

#include <cstdint>

enum ButtonId : int32_t {
  BTN_EXIT = 0,
  BTN_HELP = 1,
  BTN_STAKE = 2,
  BTN_TRANSFER = 3,
  BTN_GAMBLE = 4,
  BTN_AUTOPLAY = 5,
  BTN_COLLECT = 6,
  BTN_START = 7,
  BTN_INFONEXT = 8,
  BTN_INFOPREV = 9,
  BTN_INFOEXIT = 10,
  BTN_OFFERCOLLECT = 11,
  BTN_OFFERTRANSFER = 12,
  BTN_DEMOOPEN = 13,
  BTN_DEMOCLOSE = 14,
  BTN_ADDCREDIT = 15,
  BTN_SIMULATE = 16,
  BTN_SCREEN = 17,
  BTN_PLAYGAME = 18,
  kGameButtonRows = 19,
};
