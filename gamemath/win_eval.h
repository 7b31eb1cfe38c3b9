// Win evaluation: a 3 x 3 grid of reel symbols (cell = row x 3 + reel) on the
// five win lines with the paytable in force. WinCheck leaves its results in
// the globals below; CurrentWin is the figure the searches, the teaser, the
// free spins, the simulation and the game flow judge a grid by. Main thread.
#pragma once

#include <cstdint>

#include "engine/base/lamp_state.h"

inline constexpr int32_t kGridCells = 9;

// Results of the latest WinCheck.
extern int32_t TotalLineWin;              // pence, before any cap
extern int32_t NumLineWins;               // lines that won
extern int32_t LineWinSymbol[5];          // the symbol that won each line; -1 when it lost
extern int32_t LineWinCount[5];           // the cells it matched; 0 when the line lost
extern uint8_t WinCellFlags[kGridCells];  // set in mark mode for cells of winning lines

// Lines evaluated: 5, or the override when it lies in 1 to 5 (nothing sets it).
extern int32_t LineCountOverride;
int32_t LineCount();

void WinCheck(const int32_t* grid, bool mark);
// TotalLineWin capped at the cabinet's maximum prize.
int32_t CurrentWin();

// The leading cells of the line that show the symbol or the wild (0 to 3).
int32_t SymbolsOnLine(int32_t line, int32_t symbol, const int32_t* grid);
// The prize, symbol and count of the line's first matching paytable row; 0
// when none matches (0 is also SYM_Q: ask GetLineWin whether it wins).
int32_t GetLineWin(int32_t line, const int32_t* grid);
int32_t GetFruitLineWin(int32_t line, const int32_t* grid);
int32_t NumFruitsInLineWin(int32_t line, const int32_t* grid);
// The first line after `line` with a matching row; LineCount() when none.
int32_t NextWinningLine(int32_t line, const int32_t* grid);
// Lights the matched cells of the line (every matching row) with a fade on
// channel 2 through the installed cell lamp setter.
void HighlightLineWin(int32_t line, const int32_t* grid);

// Cells of the reel's column (0 to 2) showing the symbol; 0 for another reel.
int32_t CountSymbolInColumn(int32_t reel, int32_t symbol, const int32_t* grid);
// The first of cells start, start + 3, start + 6 (below 9) showing the
// symbol; 0 when none.
int32_t FindSymbolInColumn(int32_t start, int32_t symbol, const int32_t* grid);
bool ColumnHasSymbol(int32_t reel, int32_t symbol, const int32_t* grid);

// Game open: clears WinCellFlags.
void OpenFindPay();
// Makes the columns of reels 2 and 3 that hold a wild all wild, then
// WinCheck without marking; returns true.
bool ExpandWilds(int32_t* grid);

// How HighlightLineWin lights a visible cell of the active reel set; the
// game's reels install it. Without one nothing is lit.
using CellLampSetter = void (*)(int32_t cell, LampState lamp);
void SetCellLampSetter(CellLampSetter setter);
