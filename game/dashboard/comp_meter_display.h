// The compensation meter list of the statistics overlay, drawn on screen.
#pragma once

class BitmapFont;

// The meter list in the overlay's font: meter i at x 550, y 35 + 20 i in
// window pixels, when the display switch (SetCompMeterDisplay) is on.
void DrawCompMeters(BitmapFont* font);
