// The paytable display: the prize of each symbol at the stake in force,
// written over the paytable artwork of the second screen. Laid out once at
// game open; its texts are rebuilt by Reset, which the game calls at the end
// of its open, on every stake change and whenever the category may have
// changed. Main thread only.
#pragma once

#include <cstdint>

class BitmapFont;

inline constexpr int32_t kPaytableSymbols = 7;
inline constexpr int32_t kPaytableCounts = 3;
inline constexpr int32_t kPaytableEntries = kPaytableSymbols * kPaytableCounts;
// Room for "£99999.99" and its NUL.
inline constexpr int32_t kPaytableTextSize = 12;

struct PaytableText {
  int32_t x = 0;
  int32_t y = 0;
  char text[kPaytableTextSize] = {};
};

// Index of every table below: symbol x 3 + count - 1.
class PaytableDisplay {
 public:
  // The 21 positions, then Reset.
  void Layout();
  // The prizes and texts of the category and stake index in force.
  void Reset();
  void Draw(BitmapFont& font) const;

  int32_t prizes[kPaytableEntries] = {};
  float positions[kPaytableEntries][2] = {};
  PaytableText texts[kPaytableEntries];
  // The category and stake index the texts were built for.
  int32_t category = -1;
  int32_t stakeIndex = -1;
};

extern PaytableDisplay Paytable;

// Game open: Layout (and so Reset).
void OpenPaytable();
// Every frame: the texts follow a category or stake that changed without a
// Reset (the host's category arriving between games); nothing otherwise.
void UpdatePaytable(float t);
void ResetPaytableDisplay();
// The second screen's drawing, with its target current.
void DrawPaytable();
// The prize the display shows for a symbol's three of a kind at a stake
// index of a category (0 when it has none).
int32_t PaytablePrize(int32_t category, int32_t stakeIndex, int32_t symbol);
