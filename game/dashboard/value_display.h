// Money texts: a value in pence formatted with the currency's prefix and
// unit symbols and drawn centred in a box with a bitmap or texture font.
// The dashboard, the pots and the feature screens each own some. Main
// thread only.
#pragma once

#include <cstdint>

#include "game/common/money_text.h"

class BitmapFont;
class TextureFont;

// Format modes: 0 pence below 100 ("5p", "25p"), else pounds and pence;
// 1 the same below 100 ("%2d") but whole pounds without pence ("\xA3" "1");
// 2 always pounds and pence; any other mode the bare number. OR
// kNoSymbols into the mode given to the constructor for texts without the
// currency's symbols.
inline constexpr int32_t kNoSymbols = 0x8000;

class ValueDisplay {
 public:
  // `unused` is kept for the callers' argument lists.
  ValueDisplay(BitmapFont* font, int32_t x, int32_t y, int32_t width, int32_t unused, int32_t format);

  void Format(int32_t pence);
  void Draw();
  void SetSymbols(CurrencySymbols symbols);
  void SetPosition(int32_t px, int32_t py);
  void Move(int32_t dx, int32_t dy);
  void SetVisible(bool on) { visible = on ? 1 : 0; }
  bool IsVisible() const { return visible != 0; }
  // Clears the texture font.
  void SetFont(BitmapFont* font);
  BitmapFont* GetBitmapFont() const { return bitmapFont; }
  const char* Text() const { return text; }
  int32_t CentringOffset() const { return centring; }
  int32_t X() const { return x; }
  int32_t Y() const { return y; }

 private:
  int32_t x;
  int32_t y;
  int32_t width;
  int32_t centring = 0;
  int32_t format;
  uint8_t visible = 1;
  // Kept with the display's other settings; nothing turns it on.
  [[maybe_unused]] uint8_t outline = 0;
  char unit[2] = {'p', 0};
  char prefix[2] = {'\xA3', 0};
  char text[34] = {};
  TextureFont* textureFont = nullptr;
  BitmapFont* bitmapFont;
};
