// The dashboard's values: the stake, the last win, the credit and the bank
// as money texts along the dashboard, the collect-or-transfer offer's win,
// the currency they are shown in, and the dashboard's drawing (buttons,
// then values). Lives from game open to game close. Main thread only.
#pragma once

#include <cstdint>

#include "game/dashboard/value_display.h"

enum DisplayIndex : int32_t {
  DISPLAY_STAKE = 0,
  DISPLAY_WIN = 1,
  DISPLAY_CREDIT = 2,
  DISPLAY_BANK = 3,
  DISPLAY_WINCHOICE = 4,
  kDashboardDisplays = 5,
};

// Game open: the button sounds, the fonts, the five displays in place and
// the currency chosen from the cabinet's currency code.
void OpenDashboard();
void CloseDashboard();
// Nothing in MG_OPENDONE; else the buttons, the values and in
// MG_OFFERCOLLECT the offer's win.
void DrawDashboard();
void DrawDashboardValues();
// Also drawn by the help pages; leaves that display's font white.
void DrawStakeValue();
void DrawWinChoiceValue();

// The win display's value (0 hides it while the cabinet holds no win).
void SetWinDisplayValue(int32_t pence);
int32_t GetWinDisplayValue();
// While on, the bank display shows `pence` instead of the bank (the win
// count-up).
void SetBankDisplayOverride(bool on, int32_t pence);
// The bank display's visibility (its flashing at the end of the count-up).
void SetBankDisplayVisible(bool on);

// Euros when the cabinet's currency code is "EUR" in any case, else pounds.
void SelectCurrency();
CurrencySymbols GetCurrencySymbols();
bool IsEuroCurrency();

// The display, for the help pages and the tests; null outside open.
ValueDisplay* GetDashboardDisplay(int32_t index);

// The dashboard rows' sounds and the COLLECT legend's font, loaded and
// released with the dashboard.
void LoadDashboardSounds();
void ReleaseDashboardSounds();
void PlayButtonClick();
void PlaySpinButtonSound();
// The button rows with their lamps; the lamp changes go to the cabinet.
void DrawDashboardButtons(uint8_t flag);
// The COLLECT row's picture and legend in bank-play.
void DrawButtonLegend(int32_t row, int32_t x, int32_t y);
// The gamble area's switch, off at each open; ToggleGamble gives the new one.
bool IsGambleEnabled();
bool ToggleGamble();
