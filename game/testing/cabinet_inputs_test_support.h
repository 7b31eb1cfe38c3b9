// The cabinet's buttons as bits of the word the cabinet-host emulator's
// SetInputs takes: bit n is the cabinet's input n, as the game binds them
// (kCabinetButtonBindings of game/flow/game_open.h).
#pragma once

#include <cstdint>

inline constexpr uint32_t kExitInput = 1u << 0;
inline constexpr uint32_t kCollectInput = 1u << 1;
inline constexpr uint32_t kTransferInput = 1u << 2;
inline constexpr uint32_t kStakeInput = 1u << 5;
inline constexpr uint32_t kStartInput = 1u << 7;
