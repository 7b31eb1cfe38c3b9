// The background pictures several screens switch, by sprite id: each is
// enabled while its screen shows.
#pragma once

#include <cstdint>

inline constexpr int32_t kMainBackgroundSprite = 0;
inline constexpr int32_t kReelBackgroundSprite = 1;
inline constexpr int32_t kSecondScreenBackgroundSprite = 2;
// The bank panel behind the dashboard's bank value.
inline constexpr int32_t kBankPanelSprite = 5;
inline constexpr int32_t kAsteroidBackgroundSprite = 181;
inline constexpr int32_t kPotsBackgroundSprite = 188;
