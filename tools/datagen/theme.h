// The look every generated picture shares: one palette (deep space blues and violets, gold
// trim, cyan glow), one bevelled plate, one button, one title style, and the game's
// symbols drawn as pictures (planets, aliens, an asteroid crystal, the saucer and the wild
// star) that the reels, the help pages, the paytable screen and the clips all use.
#pragma once

#include <string>

#include "tools/datagen/raster.h"

namespace datagen {

namespace palette {
constexpr Rgba kSpaceTop{6, 8, 30, 255};
constexpr Rgba kSpaceBottom{28, 10, 52, 255};
constexpr Rgba kGold{244, 200, 72, 255};
constexpr Rgba kGoldDeep{150, 98, 18, 255};
constexpr Rgba kCyan{96, 220, 255, 255};
constexpr Rgba kInk{246, 246, 255, 255};
constexpr Rgba kMuted{150, 156, 182, 255};
constexpr Rgba kPlateTop{30, 36, 86, 255};
constexpr Rgba kPlateBottom{10, 12, 36, 255};
constexpr Rgba kInset{4, 6, 18, 255};
constexpr Rgba kShadow{0, 0, 0, 170};
}  // namespace palette

Rgba Mix(Rgba a, Rgba b, float f);
Rgba Alpha(Rgba c, uint8_t a);

// A starfield with soft nebulae over a vertical gradient.
void SpaceBackdrop(Canvas& c, unsigned seed, Rgba top = palette::kSpaceTop,
                   Rgba bottom = palette::kSpaceBottom);

// The bevelled plate every panel, box and badge is made of: a dark edge, a gold rim lit
// from above and a fill that darkens downwards.
// How far a plate's face lies inside its outer edge (the dark edge and the rim).
float PlateInset(float w, float h);
void Plate(Canvas& c, float x, float y, float w, float h, float radius, Rgba rim = palette::kGold,
           Rgba top = palette::kPlateTop, Rgba bottom = palette::kPlateBottom);
// A recessed window for a value the game prints.
void Inset(Canvas& c, float x, float y, float w, float h, float radius);

// Text with a soft drop shadow; the arguments are those of Canvas::Text.
void Title(Canvas& c, const std::string& text, int x, int y, int w, int h, Rgba colour, int maxSize = 0,
           int align = 0);

// A dashboard button over the whole canvas. Unlit it keeps its legend, dimmed, on a dark
// body with no glow.
void Button(Canvas& c, bool lit, const std::string& legend, Rgba colour);

// The reel cell every symbol stands on.
void CellBackdrop(Canvas& c);

// Each symbol's colour key: a jewel in the two top corners of its cell, flat in the middle so that it
// reads the same on every screen (the reel tests tell the symbols apart by it).
void SymbolKey(Canvas& c, int symbol);

// Symbol `symbol` (0 Q ... 6 KZW, 7 wild) centred at (cx, cy) at `scale` of its reel size
// (a reel cell is 356 x 260). `phase` (0 to 1) turns its animation: the reel picture is 0.
void Symbol(Canvas& c, int symbol, float cx, float cy, float scale, float phase = 0.f);

// A win line's number badge centred at (cx, cy).
void LineBadge(Canvas& c, int number, float cx, float cy, float radius, Rgba colour);
// The colour of win line 1 to 5.
Rgba LineColour(int line);

// A planet pot (0 bronze, 1 silver, 2 gold) as a ringed planet with its name.
void PotPlanet(Canvas& c, int pot, float cx, float cy, float r);

// The asteroid bonus's rock and its alien.
void Asteroid(Canvas& c, float cx, float cy, float r, unsigned seed);
void AlienFace(Canvas& c, float cx, float cy, float r, Rgba skin, int eyes, float phase = 0.f);

}  // namespace datagen
