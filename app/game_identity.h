// The game's own texts: what the windows are called, the version shown on
// the loading screen and sent to the host, and the application id the host
// knows the game by. Defined here once; everything else is handed them.
#pragma once

inline constexpr const char* kGameTitle = "Velmorant";
inline constexpr const char* kWindowClassName = "Velmorant";
inline constexpr const char* kGameVersion = "1.0.15";
inline constexpr const char* kApplicationId = "Velmorant.?";
