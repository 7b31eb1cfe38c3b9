// The data folder's sounds, fonts and clips that more than one screen loads,
// by their path in the folder: one home for each name. A name only one
// module loads stays beside its use.
#pragma once

// The count-up of a win and the flash of its value (the main game's and the
// pots bonus's).
inline constexpr const char* kCountUpSoundName = "Sounds\\CountUpWin.wav";
inline constexpr const char* kFlashWinSoundName = "Sounds\\FlashWinValue.wav";

// The wild's clip: the idle lines' wild and pick-a-reel's picked reel.
inline constexpr const char* kWildClipName = "Graphics\\Video\\wild_0000.bik";

inline constexpr const char* kSystemFontName = "Graphics\\Fonts\\System.bff";
inline constexpr const char* kTransistor30FontName = "Graphics\\Fonts\\Transistor30.bff";
inline constexpr const char* kTransistor40FontName = "Graphics\\Fonts\\Transistor40.bff";
inline constexpr const char* kTransistor70FontName = "Graphics\\Fonts\\Transistor70.bff";
inline constexpr const char* kSmallDashboardFontName = "Graphics\\Fonts\\SmallDashboard.bff";
inline constexpr const char* kButtonLegendsFontName = "Graphics\\Fonts\\ButtonLegends.bff";
