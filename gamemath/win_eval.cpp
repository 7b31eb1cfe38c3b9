#include "gamemath/win_eval.h"

#include <cstring>

#include "engine/files/log_file.h"
#include "gamemath/category.h"
#include "gamemath/reel_bands.h"

int32_t TotalLineWin = 0;
int32_t NumLineWins = 0;
int32_t LineWinSymbol[5] = {-1, -1, -1, -1, -1};
int32_t LineWinCount[5] = {};
uint8_t WinCellFlags[kGridCells] = {};
int32_t LineCountOverride = 0;

namespace {

constexpr LampState kHighlightLamp = LAMP_FADE | 2;

constinit CellLampSetter cellLampSetter = nullptr;

inline bool Shows(int32_t cell, int32_t symbol) { return cell == symbol || cell == SYM_WILD; }

// SymbolsOnLine without its log line: the count of leading cells that show
// the symbol or the wild.
inline int32_t LeadingMatches(int32_t a, int32_t b, int32_t c, int32_t symbol) {
  if (!Shows(a, symbol)) return 0;
  if (!Shows(b, symbol)) return 1;
  if (!Shows(c, symbol)) return 2;
  return 3;
}

inline int32_t LeadingMatches(const int32_t* cells, int32_t symbol, const int32_t* grid) {
  return LeadingMatches(grid[cells[0]], grid[cells[1]], grid[cells[2]], symbol);
}

void LogFullLine(int32_t line, int32_t symbol) {
  GameLog.Printf("SymbolsOnLine - %d OF SYMBOL %d FOUND ON LINE %d\n", 3, symbol, line);
}

bool ValidLine(int32_t line) { return line >= 0 && line < LineCount(); }

// The line's first matching row of the paytable in force, or null.
const PaytableRow* FirstMatchingRow(int32_t line, const int32_t* grid) {
  if (!ValidLine(line)) return nullptr;
  const PaytableRow* rows = GetPaytable();
  for (int32_t r = 0; r < kPaytableRows; ++r) {
    if (SymbolsOnLine(line, rows[r].symbol, grid) == rows[r].count) return &rows[r];
  }
  return nullptr;
}

// The three cells of a line, each a symbol 0 to 7, as one index.
constexpr int32_t kTripleCount = kSymbolCount * kSymbolCount * kSymbolCount;
inline int32_t Triple(int32_t a, int32_t b, int32_t c) { return (a * kSymbolCount + b) * kSymbolCount + c; }

// What a line books: its paying row's prize, symbol and count, or nothing.
struct LineResult {
  int32_t prize = 0;
  int32_t symbol = -1;
  int32_t count = 0;
};

// For each paytable of PaytableC_B4, the first matching row of every triple
// of cells, made when the table is first evaluated: what the rows-by-line
// loop finds, looked up. Result 0 is the line that pays nothing and row r
// is result r + 1, so that a line is booked without a branch on whether it
// won, which no predictor can guess.
struct TripleRows {
  bool made = false;
  LineResult results[kPaytableRows + 1];
  uint8_t result[kTripleCount];
};
TripleRows tripleRows[kMaxStakeCount];
// A search evaluates grid after grid under one paytable: the table found
// last is kept rather than found again.
const PaytableRow* lastRows = nullptr;
const TripleRows* lastTable = nullptr;

const TripleRows* TripleRowsFor(const PaytableRow* rows) {
  if (rows == lastRows && lastTable) return lastTable;
  const PaytableRow* first = PaytableC_B4[0];
  if (rows < first || rows >= first + kMaxStakeCount * kPaytableRows) return nullptr;
  const std::ptrdiff_t offset = rows - first;
  if (offset % kPaytableRows != 0) return nullptr;
  TripleRows& t = tripleRows[offset / kPaytableRows];
  lastRows = rows;
  lastTable = &t;
  if (!t.made) {
    for (int32_t r = 0; r < kPaytableRows; ++r)
      t.results[r + 1] = {rows[r].prize, rows[r].symbol, rows[r].count};
    for (int32_t a = 0; a < kSymbolCount; ++a) {
      for (int32_t b = 0; b < kSymbolCount; ++b) {
        for (int32_t c = 0; c < kSymbolCount; ++c) {
          uint8_t found = 0;
          for (int32_t r = 0; r < kPaytableRows && found == 0; ++r) {
            if (LeadingMatches(a, b, c, rows[r].symbol) == rows[r].count) found = static_cast<uint8_t>(r + 1);
          }
          t.result[Triple(a, b, c)] = found;
        }
      }
    }
    t.made = true;
  }
  return &t;
}

// Every cell holds a symbol 0 to 7.
bool SymbolsOnly(const int32_t* grid) {
  uint32_t bits = 0;
#pragma GCC unroll 9
  for (int32_t i = 0; i < kGridCells; ++i) bits |= static_cast<uint32_t>(grid[i]);
  return bits < static_cast<uint32_t>(kSymbolCount);
}

}  // namespace

int32_t LineCount() {
  // An override beyond the five lines would read past the line table.
  return LineCountOverride > 0 && LineCountOverride < kWinLineCount ? LineCountOverride : kWinLineCount;
}

int32_t SymbolsOnLine(int32_t line, int32_t symbol, const int32_t* grid) {
  if (line < 0 || line >= kWinLineCount) return 0;
  const int32_t n = LeadingMatches(WinLines[line], symbol, grid);
  if (n == 3) LogFullLine(line, symbol);
  return n;
}

void WinCheck(const int32_t* grid, bool mark) {
  const bool logging = GameLog.Active();
  if (logging) GameLog.Printf("WinCheck...\n");
  TotalLineWin = 0;
  NumLineWins = 0;
  const PaytableRow* rows = GetPaytable();
  const int32_t lines = LineCount();
  // Without the log's lines to write, each line's row is looked up.
  const TripleRows* lookup = logging || !SymbolsOnly(grid) ? nullptr : TripleRowsFor(rows);
  if (lookup) {
    int32_t total = 0, wins = 0;
#pragma GCC unroll 5
    for (int32_t line = 0; line < lines; ++line) {
      const int32_t* cells = WinLines[line];
      const uint8_t k = lookup->result[Triple(grid[cells[0]], grid[cells[1]], grid[cells[2]])];
      const LineResult& result = lookup->results[k];
      total += result.prize;
      wins += k != 0;
      LineWinSymbol[line] = result.symbol;
      LineWinCount[line] = result.count;
    }
    TotalLineWin = total;
    NumLineWins = wins;
  }
  for (int32_t line = 0; !lookup && line < lines; ++line) {
    const int32_t* cells = WinLines[line];
    const int32_t a = grid[cells[0]], b = grid[cells[1]], c = grid[cells[2]];
    LineWinSymbol[line] = -1;
    LineWinCount[line] = 0;
    for (int32_t r = 0; r < kPaytableRows; ++r) {
      const PaytableRow& row = rows[r];
      const int32_t n = LeadingMatches(a, b, c, row.symbol);
      if (n == 3) LogFullLine(line, row.symbol);
      if (n != row.count) continue;
      TotalLineWin += row.prize;
      ++NumLineWins;
      LineWinSymbol[line] = row.symbol;
      LineWinCount[line] = n;
      GameLog.Printf(
          "Win found - Total win so far = \xA3%d.%02d, Line = %d, Line Win = \xA3%d.%02d, Number of line "
          "wins so "
          "far = %d, Fruit for this winline = %d, Num fruits on line = %d\n",
          TotalLineWin / 100, TotalLineWin % 100, line, row.prize / 100, row.prize % 100, NumLineWins,
          row.symbol, n);
      break;
    }
  }
  if (!mark) return;
  std::memset(WinCellFlags, 0, sizeof WinCellFlags);
  for (int32_t line = 0; line < lines; ++line) {
    if (LineWinCount[line] <= 0) continue;
    int32_t marked = 0;
    for (int32_t k = 0; k < 3 && marked < LineWinCount[line]; ++k) {
      const int32_t cell = WinLines[line][k];
      if (Shows(grid[cell], LineWinSymbol[line])) {
        WinCellFlags[cell] = 1;
        ++marked;
      }
    }
  }
}

int32_t CurrentWin() {
  // Most grids a search reads lose: no maximum prize (never below 0) to ask
  // the cabinet for.
  if (TotalLineWin == 0) return 0;
  const int32_t maxPrize = MaxPrize();
  return TotalLineWin < maxPrize ? TotalLineWin : maxPrize;
}

int32_t GetLineWin(int32_t line, const int32_t* grid) {
  const PaytableRow* row = FirstMatchingRow(line, grid);
  if (!row) return 0;
  if (row->prize != 0) {
    GameLog.Printf("GetLineWin = Line = %d, Win = \xA3%d.%02d\n", line, row->prize / 100, row->prize % 100);
  }
  return row->prize;
}

int32_t GetFruitLineWin(int32_t line, const int32_t* grid) {
  const PaytableRow* row = FirstMatchingRow(line, grid);
  if (!row) return 0;
  GameLog.Printf("GetFruitLineWin = Line = %d, Fruit = %d\n", line, row->symbol);
  return row->symbol;
}

int32_t NumFruitsInLineWin(int32_t line, const int32_t* grid) {
  const PaytableRow* row = FirstMatchingRow(line, grid);
  if (!row) return 0;
  GameLog.Printf("NumFruitsInLineWin = Line = %d, Num Fruits = %d\n", line, row->count);
  return row->count;
}

int32_t NextWinningLine(int32_t line, const int32_t* grid) {
  const int32_t lines = LineCount();
  for (int32_t next = line < 0 ? 0 : line + 1; next < lines; ++next) {
    if (FirstMatchingRow(next, grid)) return next;
  }
  return lines;
}

void HighlightLineWin(int32_t line, const int32_t* grid) {
  if (!ValidLine(line)) return;
  const PaytableRow* rows = GetPaytable();
  for (int32_t r = 0; r < kPaytableRows; ++r) {
    if (SymbolsOnLine(line, rows[r].symbol, grid) != rows[r].count) continue;
    for (int32_t k = 0; k < rows[r].count && k < 3; ++k) {
      if (cellLampSetter) cellLampSetter(WinLines[line][k], kHighlightLamp);
    }
  }
}

int32_t CountSymbolInColumn(int32_t reel, int32_t symbol, const int32_t* grid) {
  if (reel < 0 || reel >= kReelCount) return 0;
  return (grid[reel] == symbol) + (grid[reel + 3] == symbol) + (grid[reel + 6] == symbol);
}

int32_t FindSymbolInColumn(int32_t start, int32_t symbol, const int32_t* grid) {
  for (int32_t cell = start; cell < kGridCells; cell += 3) {
    if (cell >= 0 && grid[cell] == symbol) return cell;
  }
  return 0;
}

bool ColumnHasSymbol(int32_t reel, int32_t symbol, const int32_t* grid) {
  return CountSymbolInColumn(reel, symbol, grid) > 0;
}

void OpenFindPay() {
  std::memset(WinCellFlags, 0, sizeof WinCellFlags);
  GameLog.Printf("FINDPAY OPEN DONE\n");
}

bool ExpandWilds(int32_t* grid) {
  for (int32_t column = 1; column < kReelCount; ++column) {
    if (!ColumnHasSymbol(column, SYM_WILD, grid)) continue;
    grid[column] = grid[column + 3] = grid[column + 6] = SYM_WILD;
  }
  WinCheck(grid, false);
  return true;
}

void SetCellLampSetter(CellLampSetter setter) { cellLampSetter = setter; }
