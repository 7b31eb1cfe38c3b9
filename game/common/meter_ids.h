// The game's own meters in the meters file, by number (the mathematics
// counts its searches and compensation in meters of its own).
#pragma once

#include <cstdint>

inline constexpr uint16_t kMeterGames = 0;
inline constexpr uint16_t kMeterCashIn = 1;
inline constexpr uint16_t kMeterCashOut = 2;
inline constexpr uint16_t kMeterWinningGames = 3;
inline constexpr uint16_t kMeterFeatures = 133;
