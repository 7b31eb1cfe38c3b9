/*
 * Turns an amount in pence into text and prints it centred in a box. Format builds the text and
 * measures it with the current font, and Draw only prints the stored text at the stored offset.
 * New symbols or a new font therefore reach the text and its centring only at the next Format.
 * When both fonts are set, the texture font is used for measuring and printing.
 */
#include "game/dashboard/value_display.h"

#include <cstdio>

#include "engine/graphics/bitmap_font.h"
#include "engine/graphics/texture_font.h"

namespace {

constexpr float kValueColour[4] = {0.2f, 1.0f, 0.0f, 1.0f};
// At most 31 characters and the NUL.
constexpr size_t kTextLimit = 32;

}  // namespace

ValueDisplay::ValueDisplay(BitmapFont* font, int32_t px, int32_t py, int32_t boxWidth, int32_t, int32_t mode)
    : x(px), y(py), width(boxWidth), format(mode & ~kNoSymbols), bitmapFont(font) {
  // With the first character zeroed the %s parts print nothing: mode 0x8002 keeps format 2 and
  // shows 125 as "1.25". A later SetSymbols brings symbols back.
  if (mode & kNoSymbols) {
    unit[0] = 0;
    prefix[0] = 0;
  }
}

void ValueDisplay::Format(int32_t v) {
  const int32_t whole = v / 100;
  const int32_t pence = v % 100;
  switch (format) {
    case 0:
      if (v < 10)
        std::snprintf(text, kTextLimit, "%d%s", v, unit);
      else if (v < 100)
        std::snprintf(text, kTextLimit, "%02d%s", v, unit);
      else
        std::snprintf(text, kTextLimit, "%s%d.%02d", prefix, whole, pence);
      break;
    case 1:
      if (v < 10)
        std::snprintf(text, kTextLimit, "%d%s", v, unit);
      else if (v < 100)
        std::snprintf(text, kTextLimit, "%2d%s", v, unit);
      else if (pence != 0)
        std::snprintf(text, kTextLimit, "%s%d.%02d", prefix, whole, pence);
      else
        std::snprintf(text, kTextLimit, "%s%d", prefix, whole);
      break;
    case 2:
      std::snprintf(text, kTextLimit, "%s%d.%02d", prefix, whole, pence);
      break;
    default:
      std::snprintf(text, kTextLimit, "%d", v);
      break;
  }
  // A text 60 pixels wide in a box of 100 starts 20 pixels in; one wider than the box gets a
  // negative offset and sticks out on both sides.
  if (textureFont)
    centring = (width - textureFont->TextWidth(text)) / 2;
  else if (bitmapFont)
    centring = (width - bitmapFont->TextWidth(text)) / 2;
  else
    centring = 0;
}

void ValueDisplay::Draw() {
  if (!visible) return;
  if (textureFont) {
    for (int i = 0; i < 4; ++i) textureFont->colour[i] = kValueColour[i];
    textureFont->Print(x + centring, y, "%s", text);
  } else if (bitmapFont) {
    bitmapFont->SetColour(kValueColour[0], kValueColour[1], kValueColour[2], kValueColour[3]);
    bitmapFont->Print(text, x + centring, y);
  }
}

void ValueDisplay::SetSymbols(CurrencySymbols symbols) {
  prefix[0] = symbols.prefix;
  unit[0] = symbols.unit;
}

void ValueDisplay::SetPosition(int32_t px, int32_t py) {
  x = px;
  y = py;
}

void ValueDisplay::Move(int32_t dx, int32_t dy) {
  x += dx;
  y += dy;
}

void ValueDisplay::SetFont(BitmapFont* font) {
  bitmapFont = font;
  textureFont = nullptr;
}
