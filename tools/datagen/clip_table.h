// The video clips the generator writes under the game's ".bik" names. Nothing
// here can encode that format, so each clip is a Matroska file of PNG pictures
// with alpha, which the player's decoder finds by probing the content.
//
// The game's clips are drawn in the art's theme (theme.h): the symbols' win
// clips animate the symbol on its reel cell, the alien blinks, the shock wave
// spreads, the big wins' banners come in, pulse and go.
//
// The test clips (kTestPattern, below "Graphics\Video\Test") are the video
// player's fixtures, which the game never opens: every picture is the clip's
// colour with its label drawn on it, a fully transparent band over the right
// eighth, and a marker block in the top-left corner whose colour tells the
// picture's number n (0 for the first): red = kMarkerStep * n, green =
// 255 - kMarkerStep * n, blue = 0. Tests include this table to know what to
// expect.
#pragma once

#include <cstdint>

namespace datagen {

// What a clip's pictures show: a symbol (0 to 7) or one of these.
enum ClipArt : int {
  kTestPattern = -1,
  kAlienArt = 8,
  kShockArt = 9,
  kBigWinInArt = 10,
  kBigWinLoopArt = 11,
  kBigWinOutArt = 12,
};

struct ClipSpec {
  const char* name;  // the game's path, exact case
  const char* label;
  int width, height;
  int frames;       // at kClipRate pictures per second
  uint8_t r, g, b;  // the test pattern's background (opaque); the big wins' colour
  int art;          // a symbol or a ClipArt
};

inline constexpr int kClipRate = 25;
inline constexpr int kMarkerSize = 12;  // the marker block is kMarkerSize square
inline constexpr int kMarkerStep = 5;   // so up to 52 pictures have distinct markers

inline constexpr ClipSpec kClips[] = {
    // Win-show symbol clips: drawn at the symbol picture's size (356 x 260
    // design pixels), so half that does.
    {"Graphics\\Video\\Q_0000.bik", "Q", 178, 130, 25, 0, 0, 0, 0},
    {"Graphics\\Video\\K_0000.bik", "K", 178, 130, 25, 0, 0, 0, 1},
    {"Graphics\\Video\\A_0000.bik", "A", 178, 130, 25, 0, 0, 0, 2},
    {"Graphics\\Video\\alien_blue_0000.bik", "ALIEN BLUE", 178, 130, 25, 0, 0, 0, 3},
    {"Graphics\\Video\\alien3_0000.bik", "ALIEN 3", 178, 130, 25, 0, 0, 0, 4},
    {"Graphics\\Video\\alien5_0000.bik", "ALIEN 5", 178, 130, 25, 0, 0, 0, 5},
    {"Graphics\\Video\\KZW_0000.bik", "KZW", 178, 130, 25, 0, 0, 0, 6},
    {"Graphics\\Video\\wild_0000.bik", "WILD", 178, 130, 25, 0, 0, 0, 7},
    // Asteroid bonus: the looping alien and the shock wave, whose state waits
    // for picture 26, so it runs longer than that.
    {"Graphics\\Video\\Alien.bik", "ALIEN", 128, 128, 25, 0, 0, 0, kAlienArt},
    {"Graphics\\Video\\Shock_.bik", "SHOCK", 192, 192, 40, 0, 0, 0, kShockArt},
    // Big-win sequences: in, loop and out clip of each level.
    {"Graphics\\Video\\BigWin\\bigwin_in.bik", "BIG WIN", 400, 300, 25, 0xF0, 0x50, 0x40, kBigWinInArt},
    {"Graphics\\Video\\BigWin\\bigwin_loop.bik", "BIG WIN", 400, 300, 25, 0xF0, 0x50, 0x40, kBigWinLoopArt},
    {"Graphics\\Video\\BigWin\\bigwin_out.bik", "BIG WIN", 400, 300, 25, 0xF0, 0x50, 0x40, kBigWinOutArt},
    {"Graphics\\Video\\BigWin\\superwin_in.bik", "SUPER WIN", 400, 300, 25, 0x50, 0x90, 0xFF, kBigWinInArt},
    {"Graphics\\Video\\BigWin\\superwin_loop.bik", "SUPER WIN", 400, 300, 25, 0x50, 0x90, 0xFF,
     kBigWinLoopArt},
    {"Graphics\\Video\\BigWin\\superwin_out.bik", "SUPER WIN", 400, 300, 25, 0x50, 0x90, 0xFF, kBigWinOutArt},
    {"Graphics\\Video\\BigWin\\megawin_in.bik", "MEGA WIN", 400, 300, 25, 0xD0, 0x60, 0xFF, kBigWinInArt},
    {"Graphics\\Video\\BigWin\\megawin_loop.bik", "MEGA WIN", 400, 300, 25, 0xD0, 0x60, 0xFF, kBigWinLoopArt},
    {"Graphics\\Video\\BigWin\\megawin_out.bik", "MEGA WIN", 400, 300, 25, 0xD0, 0x60, 0xFF, kBigWinOutArt},
    // The video player's test fixtures.
    {"Graphics\\Video\\Test\\Marker.bik", "MARKER", 128, 92, 25, 0x30, 0x60, 0xC0, kTestPattern},
    {"Graphics\\Video\\Test\\Marker40.bik", "MARKER 40", 192, 192, 40, 0x90, 0x90, 0xE0, kTestPattern},
};

}  // namespace datagen
