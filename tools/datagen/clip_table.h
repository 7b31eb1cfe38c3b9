// The video clips the generator writes under the game's ".bik" names. Nothing
// here can encode that format, so each clip is a Matroska file of PNG pictures
// with alpha, which the player's decoder finds by probing the content.
//
// Every picture is the clip's colour with its label drawn on it, a fully
// transparent band over the right eighth, and a marker block in the top-left
// corner whose colour tells the picture's number n (0 for the first):
// red = kMarkerStep * n, green = 255 - kMarkerStep * n, blue = 0. Tests
// include this table to know what to expect.
#pragma once

#include <cstdint>

namespace datagen {

struct ClipSpec {
  const char* name;  // the game's path, exact case
  const char* label;
  int width, height;
  int frames;       // at kClipRate pictures per second
  uint8_t r, g, b;  // background colour (opaque)
};

inline constexpr int kClipRate = 25;
inline constexpr int kMarkerSize = 12;  // the marker block is kMarkerSize square
inline constexpr int kMarkerStep = 5;   // so up to 52 pictures have distinct markers

inline constexpr ClipSpec kClips[] = {
    // Win-show symbol clips: drawn at the symbol picture's size, so small frames do.
    {"Graphics\\Video\\Q_0000.bik", "Q", 128, 92, 25, 0x30, 0x60, 0xC0},
    {"Graphics\\Video\\K_0000.bik", "K", 128, 92, 25, 0x30, 0xA0, 0x40},
    {"Graphics\\Video\\A_0000.bik", "A", 128, 92, 25, 0xC0, 0x40, 0x40},
    {"Graphics\\Video\\alien_blue_0000.bik", "ALIEN BLUE", 128, 92, 25, 0x20, 0x40, 0xF0},
    {"Graphics\\Video\\alien3_0000.bik", "ALIEN 3", 128, 92, 25, 0x80, 0x30, 0xA0},
    {"Graphics\\Video\\alien5_0000.bik", "ALIEN 5", 128, 92, 25, 0xA0, 0x80, 0x20},
    {"Graphics\\Video\\KZW_0000.bik", "KZW", 128, 92, 25, 0x20, 0x90, 0x90},
    {"Graphics\\Video\\wild_0000.bik", "WILD", 128, 92, 25, 0xE0, 0xB0, 0x10},
    // Asteroid bonus: the looping alien and the shock wave, whose state waits
    // for picture 26, so it runs longer than that.
    {"Graphics\\Video\\Alien.bik", "ALIEN", 128, 128, 25, 0x40, 0xB0, 0x60},
    {"Graphics\\Video\\Shock_.bik", "SHOCK", 192, 192, 40, 0x90, 0x90, 0xE0},
    // Big-win sequences: in, loop and out clip of each level.
    {"Graphics\\Video\\BigWin\\bigwin_in.bik", "BIG WIN IN", 400, 300, 25, 0xB0, 0x20, 0x20},
    {"Graphics\\Video\\BigWin\\bigwin_loop.bik", "BIG WIN", 400, 300, 25, 0xC0, 0x30, 0x30},
    {"Graphics\\Video\\BigWin\\bigwin_out.bik", "BIG WIN OUT", 400, 300, 25, 0xD0, 0x40, 0x40},
    {"Graphics\\Video\\BigWin\\superwin_in.bik", "SUPER WIN IN", 400, 300, 25, 0x20, 0x20, 0xB0},
    {"Graphics\\Video\\BigWin\\superwin_loop.bik", "SUPER WIN", 400, 300, 25, 0x30, 0x30, 0xC0},
    {"Graphics\\Video\\BigWin\\superwin_out.bik", "SUPER WIN OUT", 400, 300, 25, 0x40, 0x40, 0xD0},
    {"Graphics\\Video\\BigWin\\megawin_in.bik", "MEGA WIN IN", 400, 300, 25, 0x20, 0x90, 0x20},
    {"Graphics\\Video\\BigWin\\megawin_loop.bik", "MEGA WIN", 400, 300, 25, 0x30, 0xA0, 0x30},
    {"Graphics\\Video\\BigWin\\megawin_out.bik", "MEGA WIN OUT", 400, 300, 25, 0x40, 0xB0, 0x40},
};

}  // namespace datagen
