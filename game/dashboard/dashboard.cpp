/*
 * Shows the player's money along the dashboard and draws its buttons. OpenDashboard loads the
 * fonts, builds the value displays on them, picks the currency and places everything; after that
 * each frame goes through DrawDashboard, which draws the buttons first and the values over them.
 * Amounts are mostly read from the cabinet at drawing time, while the win value and the bank
 * override are kept here and set by the game. Bank-play changes the layout and which display shows
 * the bank.
 */
#include "game/dashboard/dashboard.h"

#include <strings.h>

#include <memory>

#include "engine/audio/sound.h"
#include "engine/core/engine.h"
#include "engine/files/log_file.h"
#include "engine/graphics/bitmap_font.h"
#include "engine/graphics/buttons.h"
#include "engine/graphics/sprites.h"
#include "game/common/button_ids.h"
#include "game/common/game_state.h"
#include "game/common/media_names.h"
#include "game/common/sprite_ids.h"
#include "game/common/stake_index.h"
#include "hostlink/cabinet_interface.h"

namespace {

enum FontIndex { kTransistor30, kTransistor40, kSmallDashboard, kWinMeter, kButtonLegends, kFontCount };
// In the order of FontIndex, since OpenDashboard loads entry i into media.fonts[i]; a new font
// needs its place in both.
constexpr const char* kFontFiles[kFontCount] = {
    kTransistor30FontName,   kTransistor40FontName,
    kSmallDashboardFontName, "Graphics\\Fonts\\WinMeterFont.bff",
    kButtonLegendsFontName,
};

// The layout is 170 pixels wider than the window, centred on it.
constexpr int32_t kLayoutShift = -170;

// The dashboard's fonts, its rows' click and spin sounds and the COLLECT
// legend's font (bank-play only).
struct DashboardMedia {
  std::unique_ptr<BitmapFont> fonts[kFontCount];
  SoundHandle click = 0;
  SoundHandle spin = 0;
  std::unique_ptr<BitmapFont> legendFont;
};
DashboardMedia media;
std::unique_ptr<ValueDisplay> displays[kDashboardDisplays];
int32_t winDisplayValue = 0;
bool bankOverrideOn = false;
int32_t bankOverrideValue = 0;
bool euro = false;
constexpr const char* kClickSound = "Sounds\\button.wav";
constexpr const char* kSpinSound = "Sounds\\ButtonSpin.wav";
uint8_t gambleEnabled = 0;

CabinetInterface* Cabinet() { return GetCabinetInterface(); }

ValueDisplay* Display(int32_t index) { return displays[index].get(); }

// The display gets a raw pointer to the font, so the font must be loaded before and outlive the
// display.
void MakeDisplay(int32_t index, FontIndex font, int32_t x, int32_t y, int32_t width, int32_t format) {
  displays[index] = std::make_unique<ValueDisplay>(media.fonts[font].get(), x, y, width, 0, format);
}

}  // namespace

void OpenDashboard() {
  *GetGameWin() = 0;
  CabinetInterface* cabinet = Cabinet();
  const bool bankPlay = cabinet && cabinet->IsBankPlay();
  if (bankPlay) {
    // In bank-play the COLLECT row is drawn by DrawButtonLegend, and the TRANSFER row is given an
    // empty rectangle.
    if (Button* collect = GetButton(BTN_COLLECT)) collect->SetDrawCallback(DrawButtonLegend);
    if (Button* transfer = GetButton(BTN_TRANSFER)) transfer->SetRect(0, 0, 0, 0);
  }
  LoadDashboardSounds();
  for (int i = 0; i < kFontCount; ++i) media.fonts[i] = std::make_unique<BitmapFont>(kFontFiles[i]);
  MakeDisplay(DISPLAY_STAKE, kTransistor40, 636, 725, 92, 1);
  MakeDisplay(DISPLAY_WIN, kTransistor30, 366, 42, 85, 0);
  MakeDisplay(DISPLAY_CREDIT, kTransistor30, 1005, 53, 85, 0);
  MakeDisplay(DISPLAY_BANK, kTransistor30, 268, 53, 85, 0);
  MakeDisplay(DISPLAY_WINCHOICE, kWinMeter, 590, 359, 213, kNoSymbols | 0);
  // Has to come before the symbols are set, as it decides euro. The loop below stops at
  // DISPLAY_BANK because the offer's display is made with kNoSymbols.
  SelectCurrency();
  if (euro)
    for (int i = DISPLAY_STAKE; i <= DISPLAY_BANK; ++i) Display(i)->SetSymbols(kEuroSymbols);
  if (!bankPlay) {
    Display(DISPLAY_BANK)->SetPosition(261, 42);
    Display(DISPLAY_CREDIT)->SetPosition(1012, 42);
    Display(DISPLAY_STAKE)->SetPosition(636, 718);
  }
  // Follows the SetPosition calls so that the shift applies to the final places: a stake display
  // at x 636 ends up at 466.
  for (auto& d : displays) d->Move(kLayoutShift, 0);
  winDisplayValue = 0;
  bankOverrideOn = false;
  bankOverrideValue = 0;
  GameLog.Printf("DASHBOARD OPEN COMPLETE\n");
}

void CloseDashboard() {
  // The displays go before the fonts they point to.
  for (auto& d : displays) d.reset();
  for (auto& f : media.fonts) f.reset();
  ReleaseDashboardSounds();
}

void DrawDashboard() {
  // A missing first display means the dashboard is not open.
  if (!displays[0] || GameState.current == MG_OPENDONE) return;
  DrawDashboardButtons(0);
  DrawDashboardValues();
  if (GameState.current == MG_OFFERCOLLECT) DrawWinChoiceValue();
}

void DrawDashboardValues() {
  CabinetInterface* cabinet = Cabinet();
  if (!cabinet || !displays[0]) return;
  ValueDisplay* win = Display(DISPLAY_WIN);
  // A win held by the cabinet takes precedence over the value from SetWinDisplayValue, and is
  // formatted here at each draw.
  if (const int32_t under = cabinet->GetWinUnderLimit(); under != 0) {
    DrawSpriteHome(kWinPanelSprite);
    win->Format(under);
    win->Draw();
  } else if (winDisplayValue != 0) {
    DrawSpriteHome(kWinPanelSprite);
    win->Draw();
  }
  if (!cabinet->IsBankPlay()) {
    DrawStakeValue();
    DrawSpriteHome(kCreditPanelSprite);
    if (const int32_t balance = cabinet->GetBalance(); balance > 0) {
      Display(DISPLAY_CREDIT)->Format(balance);
      Display(DISPLAY_CREDIT)->Draw();
    }
    // The override is drawn even while the bank is empty, so a count-up can start from nothing.
    if (cabinet->GetBank() > 0 || bankOverrideOn) {
      Display(DISPLAY_BANK)->Format(bankOverrideOn ? bankOverrideValue : cabinet->GetBank());
      Display(DISPLAY_BANK)->Draw();
    }
    return;
  }
  if (BitmapFont* small = media.fonts[kSmallDashboard].get()) {
    // Printed at these positions as they stand; kLayoutShift moves the displays only.
    small->Print("BET", 881, 757);
    small->Print("CREDIT", 451, 757);
  }
  Display(DISPLAY_STAKE)->Format(cabinet->GetStake());
  Display(DISPLAY_STAKE)->Draw();
  // In bank-play the credit display shows the bank, and the balance is not drawn.
  if (cabinet->GetBank() >= 1) {
    Display(DISPLAY_CREDIT)->Format(bankOverrideOn ? bankOverrideValue : cabinet->GetBank());
    Display(DISPLAY_CREDIT)->Draw();
  }
}

void DrawStakeValue() {
  CabinetInterface* cabinet = Cabinet();
  ValueDisplay* stake = displays[DISPLAY_STAKE].get();
  if (!cabinet || !stake) return;
  stake->Format(cabinet->GetStake());
  stake->Draw();
  if (BitmapFont* font = stake->GetBitmapFont()) font->SetColour(1.0f, 1.0f, 1.0f, 1.0f);
}

void DrawWinChoiceValue() {
  const int32_t win = *GetGameWin();
  // Without a win the panel is left out along with the value.
  if (win == 0 || !displays[DISPLAY_WINCHOICE]) return;
  SetSpritePosition(kWinChoicePanelSprite, 433, 142);
  DrawSpriteHome(kWinChoicePanelSprite);
  Display(DISPLAY_WINCHOICE)->Format(win);
  Display(DISPLAY_WINCHOICE)->Draw();
}

void SetWinDisplayValue(int32_t pence) {
  winDisplayValue = pence;
  // The value is kept even when no display exists, but OpenDashboard sets it back to 0.
  if (ValueDisplay* win = displays[DISPLAY_WIN].get()) win->Format(pence);
}

int32_t GetWinDisplayValue() { return winDisplayValue; }

void SetBankDisplayOverride(bool on, int32_t pence) {
  bankOverrideOn = on;
  bankOverrideValue = pence;
}

void SetBankDisplayVisible(bool on) {
  CabinetInterface* cabinet = Cabinet();
  // Picks the display that shows the bank in the current mode, matching DrawDashboardValues.
  const int32_t index = cabinet && cabinet->IsBankPlay() ? DISPLAY_CREDIT : DISPLAY_BANK;
  if (ValueDisplay* d = displays[index].get()) d->SetVisible(on);
}

void SelectCurrency() {
  CabinetInterface* cabinet = Cabinet();
  euro = CurrencyOfCode(cabinet ? cabinet->GetCurrencyCode() : nullptr).prefix == kEuroSign;
}

CurrencySymbols GetCurrencySymbols() { return euro ? kEuroSymbols : kPoundSymbols; }

bool IsEuroCurrency() { return euro; }

ValueDisplay* GetDashboardDisplay(int32_t index) {
  // The range is checked before the array is read; a valid index still gives null while the
  // dashboard is closed.
  return index >= 0 && index < kDashboardDisplays ? displays[index].get() : nullptr;
}

void PlayButtonClick() { PlaySoundClip(media.click); }
void PlaySpinButtonSound() { PlaySoundClip(media.spin); }

void DrawDashboardButtons(uint8_t flag) {
  // Any flag other than 0 suppresses the buttons.
  if (flag == 0) DrawButtons();
}

bool IsGambleEnabled() { return gambleEnabled != 0; }

bool ToggleGamble() {
  gambleEnabled = gambleEnabled ? 0 : 1;
  return gambleEnabled != 0;
}

void DrawButtonLegend(int32_t row, int32_t, int32_t) {
  if (row != BTN_COLLECT) return;
  // The lit picture has the base id and the unlit one the id after it.
  DrawSprite(IsButtonLit(row) ? kCollectButtonSprite : kCollectButtonSprite + 1, 220, 687);
  // Loaded at the first draw of the legend and kept until ReleaseDashboardSounds, apart from the
  // fonts in media.fonts.
  if (!media.legendFont) media.legendFont = std::make_unique<BitmapFont>(kButtonLegendsFontName);
  media.legendFont->Print("COLLECT", 246, 739);
}

void ReleaseDashboardSounds() {
  ReleaseSoundClip(media.click);
  ReleaseSoundClip(media.spin);
  // Cleared so that no released handle is left for the play functions or a second release.
  media.click = 0;
  media.spin = 0;
  media.legendFont.reset();
}

void LoadDashboardSounds() {
  media.click = LoadSoundClip(kClickSound);
  media.spin = LoadSoundClip(kSpinSound);
  // OpenDashboard relies on this to start with gamble off; it does not reset the switch itself.
  gambleEnabled = 0;
}
