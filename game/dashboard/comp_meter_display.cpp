/*
 * Prints one line per compensation meter, 20 pixels apart, so meter 3 lands at y 95.
 */
#include "game/dashboard/comp_meter_display.h"

#include "engine/graphics/bitmap_font.h"
#include "gamemath/compensation.h"

void DrawCompMeters(BitmapFont* font) {
  if (!GetCompMeterDisplay() || !font) return;
  char line[96];
  for (int32_t i = 0; i < COMP_METER_COUNT; ++i) {
    FormatCompMeterLine(i, line, sizeof(line));
    font->Print(line, 550, 35 + 20 * i);
  }
}
