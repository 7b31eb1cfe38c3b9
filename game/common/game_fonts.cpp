/*
 * Holds the game's fonts in file-level owners that start out null, and hands them out as raw
 * pointers. The four game fonts are made and freed as a group, the system font by a pair of its
 * own. Loading again or freeing destroys the old object, so a pointer kept from a getter has to be
 * fetched again afterwards.
 */
#include "game/common/game_fonts.h"

#include <memory>

#include "engine/graphics/bitmap_font.h"
#include "engine/graphics/texture_font.h"
#include "game/common/media_names.h"

namespace {

constexpr const char* kArialFont = "Graphics\\Fonts\\Arial.bff";
constexpr const char* kFranklinFont = "Graphics\\Fonts\\FranklinGothicHeavy42.bff";
constexpr const char* kNumbersFont = "Graphics\\Fonts\\Numbers.fnt";

std::unique_ptr<BitmapFont> mainFont;
std::unique_ptr<BitmapFont> arialFont;
std::unique_ptr<BitmapFont> franklinFont;
std::unique_ptr<BitmapFont> paytableFont;
std::unique_ptr<TextureFont> numbersFont;

}  // namespace

void LoadMainGameFonts() {
  arialFont = std::make_unique<BitmapFont>(kArialFont);
  franklinFont = std::make_unique<BitmapFont>(kFranklinFont);
  paytableFont = std::make_unique<BitmapFont>(kTransistor70FontName);
  numbersFont = std::make_unique<TextureFont>(kNumbersFont, true);
}

void FreeMainGameFonts() {
  arialFont.reset();
  franklinFont.reset();
  paytableFont.reset();
  numbersFont.reset();
}

void LoadSystemFont() { mainFont = std::make_unique<BitmapFont>(kSystemFontName); }
void FreeSystemFont() { mainFont.reset(); }

// The system font: null until LoadSystemFont runs, whatever LoadMainGameFonts has done.
BitmapFont* GetMainGameFont() { return mainFont.get(); }
BitmapFont* GetArialFont() { return arialFont.get(); }
BitmapFont* GetFranklinGothicFont() { return franklinFont.get(); }
BitmapFont* GetPaytableFont() { return paytableFont.get(); }
TextureFont* GetNumbersFont() { return numbersFont.get(); }
