/*
 * Turns the prizes of the category and stake in force into texts at window positions and prints
 * them. Layout computes the positions and then calls Reset, which fills the prizes and texts; Draw
 * only reads what Reset left. Layout has to run first, because Reset copies the positions into the
 * texts. UpdatePaytable compares the stored category and stake index with the current ones and
 * rebuilds when either differs.
 */
#include "game/screens/paytable_display.h"

#include <cstring>

#include "engine/files/log_file.h"
#include "engine/graphics/bitmap_font.h"
#include "engine/render/screen.h"
#include "game/common/game_fonts.h"
#include "game/common/game_state.h"
#include "game/common/money_text.h"
#include "game/common/stake_index.h"
#include "gamemath/category.h"

PaytableDisplay Paytable;

namespace {

// Design-screen y of each symbol's count 1 place; higher counts go upwards from it. The first four
// symbols stand in the right column, the other three in the left.
constexpr int32_t kRowBase[kPaytableSymbols] = {927, 866, 780, 703, 944, 827, 725};
constexpr int32_t kRightColumnX = 804 - 170;
constexpr int32_t kLeftColumnX = 472 - 170;

// The rows of a category and stake index: the table the game pays there
// (gamemath/category.h), so that a stake's prizes have one home; category B3
// and a stake beyond a category's own show what is paid there. An index
// outside the per-stake tables (the host's category changing under a stake)
// shows nothing.
const PaytableRow* RowsFor(int32_t category, int32_t stakeIndex) {
  if (stakeIndex < 0 || stakeIndex >= kMaxStakeCount) return nullptr;
  return PaytableFor(category, stakeIndex);
}

// Counts start at 1, so symbol 6 with count 3 gives 18 + 2 = 20, the last of the 21 entries.
int32_t Index(int32_t symbol, int32_t count) { return symbol * kPaytableCounts + count - 1; }

}  // namespace

void PaytableDisplay::Layout() {
  for (int32_t i = 0; i < kPaytableSymbols; ++i) {
    const int32_t step = i == 0 ? 50 : 61;
    for (int32_t j = 0; j < kPaytableCounts; ++j) {
      float* p = positions[Index(i, j + 1)];
      p[0] = static_cast<float>(i < 4 ? kRightColumnX : kLeftColumnX);
      // Count 3 of symbol 0 lies at 927 - 2 * 50 = 827 before scaling, that of symbol 1 at 866 - 2
      // * 61 = 744. The scaled value is cut to a whole pixel.
      p[1] = static_cast<float>(
          static_cast<int32_t>(static_cast<float>(kRowBase[i] - j * step) * kDesignToWindow));
    }
  }
  Reset();
}

void PaytableDisplay::Reset() {
  GameLog.Printf("PAYTABLE RESET\n");
  // Cleared first, so a prize the new table lacks becomes 0 and is not drawn, instead of staying
  // from the previous stake.
  std::memset(prizes, 0, sizeof prizes);
  category = GetMachineCategory();
  stakeIndex = GetStakeIndex();
  if (const PaytableRow* rows = RowsFor(category, stakeIndex)) {
    for (int32_t r = 0; r < kPaytableRows; ++r) {
      const PaytableRow& row = rows[r];
      // A row outside these ranges is skipped, as it would land on another symbol's entry or
      // outside the array.
      if (row.symbol >= 0 && row.symbol < kPaytableSymbols && row.count >= 1 && row.count <= kPaytableCounts)
        prizes[Index(row.symbol, row.count)] = row.prize;
    }
  }
  for (int32_t s = 0; s < kPaytableSymbols; ++s) {
    // Texts start at two of a kind; a prize for a single symbol is stored but neither formatted
    // nor drawn.
    for (int32_t count = 2; count <= kPaytableCounts; ++count) {
      const int32_t i = Index(s, count);
      PaytableText& t = texts[i];
      // A text without a prize is not drawn; it keeps what it held.
      if (prizes[i] == 0) continue;
      FormatMoneyText(t.text, sizeof t.text, prizes[i]);
      t.x = static_cast<int32_t>(positions[i][0]);
      t.y = static_cast<int32_t>(positions[i][1]);
    }
  }
}

void PaytableDisplay::Draw(BitmapFont& font) const {
  font.SetColour(0.22f, 0.22f, 0.2f, 1.0f);
  for (int32_t s = 0; s < kPaytableSymbols; ++s) {
    const float scale = s < 4 ? 1.0f : 1.2f;
    font.SetScale(scale, scale);
    for (int32_t count = 2; count <= kPaytableCounts; ++count) {
      const int32_t i = Index(s, count);
      if (prizes[i] == 0) continue;
      const PaytableText& t = texts[i];
      // The shift is added at drawing time, so a change of it shows without a Reset.
      font.Print(
          t.text,
          static_cast<int>(static_cast<float>(t.x) + static_cast<float>(InfoTextOffset.x) * kDesignToWindow),
          static_cast<int>(static_cast<float>(t.y) + static_cast<float>(InfoTextOffset.y) * kDesignToWindow));
    }
  }
}

void OpenPaytable() {
  Paytable.Layout();
  GameLog.Printf("PAYTABLE OPEN DONE\n");
}

void UpdatePaytable(float) {
  // Reset stores both values, so a change costs one rebuild and not one per frame.
  if (Paytable.category != GetMachineCategory() || Paytable.stakeIndex != GetStakeIndex()) Paytable.Reset();
}

void ResetPaytableDisplay() { Paytable.Reset(); }

void DrawPaytable() {
  if (BitmapFont* font = GetPaytableFont()) Paytable.Draw(*font);
}

// Reads the table directly and leaves the display untouched, so any category and stake can be
// asked for.
int32_t PaytablePrize(int32_t category, int32_t stakeIndex, int32_t symbol) {
  const PaytableRow* rows = RowsFor(category, stakeIndex);
  if (!rows) return 0;
  for (int32_t r = 0; r < kPaytableRows; ++r)
    if (rows[r].symbol == symbol && rows[r].count == kPaytableCounts) return rows[r].prize;
  return 0;
}
