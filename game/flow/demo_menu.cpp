/*
 * Runs the demo-options panel: its open flag, the layout of its rows, and the options that force a
 * result and start a game. OpenDemoMenu binds label and function to each item once the picture is
 * loaded; after that OnDemoMenuButton opens or closes the panel and OnDemoMenuClick hands a click
 * to the items. Each option ends in RunOption, which checks the test mode again on its own. Three
 * tables share the slot number as index and must be kept in the same order.
 */
#include "game/flow/demo_menu.h"

#include "engine/core/engine.h"
#include "engine/files/log_file.h"
#include "engine/files/trace.h"
#include "engine/graphics/bitmap_font.h"
#include "engine/graphics/buttons.h"
#include "engine/graphics/sprites.h"
#include "game/common/button_ids.h"
#include "game/common/game_fonts.h"
#include "game/common/game_state.h"
#include "game/flow/credit.h"
#include "gamemath/outcome.h"
#include "hostlink/cabinet_interface.h"

namespace {

// Counts the items as they are constructed, which gives each array element its own index.
int32_t itemsBuilt = 0;
uint8_t menuOpen = 0;

struct OptionText {
  const char* label;
  const char* trace;
  const char* log;
};

constexpr OptionText kOptionTexts[kDemoMenuOptions] = {
    {"3 WILDS", "3 WILDS (Random)\n", "3 WILDS DEMO OPTION\n"},
    {"3 X SHAMROCK", "3 X SHAMROCK\n", "3 x SHAMROCK DEMO OPTION\n"},
    {"3 X SHAMROCK WITH WIN", "3 X SHAMROCK AND WIN\n", "3 x SHAMROCK WITH WIN DEMO OPTION\n"},
    {"3 X STAR", "3 x STAR\n", "3 x STAR DEMO OPTION\n"},
    {"4 X STAR", "4 x STAR\n", "4 x STAR  DEMO OPTION\n"},
    {"5 X STAR", "5 X STAR\n", "5 x STAR DEMO OPTION\n"},
    {"BIG WIN", "BIG WIN\n", "BIG WIN DEMO OPTION\n"},
    {"BUG FORCE", "BUG FORCE\n", "BUG FORCE DEMO OPTION\n"},
};

bool InTestMode() {
  CabinetInterface* cabinet = GetCabinetInterface();
  return cabinet && cabinet->IsTestMode();
}

// Forcing a result and adding credit are for demonstrations on a cabinet in
// its test mode only; on a live wallet an option does nothing.
void RunOption(int32_t slot) {
  CabinetInterface* cabinet = GetCabinetInterface();
  // Checked here as well as when the menu opens, because the option functions are public and can
  // be called without the menu.
  if (slot < 0 || slot >= kDemoMenuOptions || !cabinet || !cabinet->IsTestMode()) return;
  const OptionText& t = kOptionTexts[slot];
  TraceLog("%s", t.trace);
  int32_t* stops = GetDemoStops();
  for (int i = 0; i < 3; ++i) stops[i] = kDemoOptionStops[slot].stops[i];
  // Stops, forced spin and credit must all be in place before the state is set, since
  // MG_TAKECREDIT takes the stake and starts the game from them.
  GetForcedSpins() = 1;
  // Adds one stake only when the credit falls short: with 100 of credit and a stake of 200 it adds
  // 200, and MG_TAKECREDIT can then take the stake.
  if (!cabinet->CanAffordStake()) cabinet->AddCredit(cabinet->GetStake());
  GameState.Set(MG_TAKECREDIT);
  GameLog.Printf("%s", t.log);
}

void (*const kOptions[kDemoMenuOptions])(int32_t) = {
    DemoThreeWilds, DemoThreeShamrock, DemoShamrockWithWin, DemoThreeStar,
    DemoFourStar,   DemoFiveStar,      DemoBigWin,          DemoBugForce,
};

}  // namespace

const DemoOptionStops kDemoOptionStops[kDemoMenuOptions] = {
    {{-1, 18, 11}}, {{18, -1, 19}}, {{18, 18, 3}}, {{27, 28, 14}},
    {{27, 28, 14}}, {{27, 28, 14}}, {{8, 17, 10}}, {{26, 18, 33}},
};

// Ten slots for eight options; the last two are never set, stay invisible and so ignore clicks and
// drawing.
DemoMenuItem DemoMenuItems[kDemoMenuSlots];

// y is declared before index, so it reads the counter before the increment: the third item gets y
// = 42 * 2 + 106 = 190 and index 2.
DemoMenuItem::DemoMenuItem()
    : x(kDemoMenuLeft), y(kDemoMenuRowHeight * itemsBuilt + kDemoMenuTop), index(itemsBuilt++) {}

// The label is stored before Layout, which measures it to centre it.
void DemoMenuItem::Set(const char* label, void (*run)(int32_t)) {
  text = label;
  option = run;
  Layout();
  visible = 1;
}

void DemoMenuItem::Layout() {
  const int32_t px = GetSpriteX(kDemoMenuSprite);
  BitmapFont* font = GetArialFont();
  const int32_t width = font && text ? font->TextWidth(text) : 0;
  const int32_t h = font ? ScaleDesignHeight(font->LineHeight(), 1) : 0;
  top = kDemoMenuRowHeight * index + kDemoMenuTop;
  // Centres the label in the panel: one 144 wide starts (444 - 144) / 2 + 15 = 165 to the right of
  // the sprite's x. Without a font the width counts as 0.
  x = (kDemoMenuWidth - width) / 2 + kDemoMenuLeft + px;
  // The font prints from the bottom of its cell: this centres the label on
  // its row.
  y = top + (kDemoMenuRowHeight + h) / 2;
  left = px + kDemoMenuLeft;
  right = left + kDemoMenuWidth;
  // The bottom equals the next row's top, so neighbouring rows share a line: row 0 spans 106 to
  // 148 and row 1 starts at 148.
  bottom = top + kDemoMenuRowHeight;
}

bool DemoMenuItem::Click(int px, int py) {
  if (!visible || !option || !PointInRect(ScreenRect{left, top, right, bottom}, px, py)) return false;
  option(index);
  return true;
}

void DemoMenuItem::Draw() const {
  if (!visible || !text) return;
  if (BitmapFont* font = GetArialFont()) font->Print(text, x, y);
  DrawRectOutline(ScreenRect{left, top, right, bottom}, 1.0f, 0.0f, 0.0f);
}

// The options ignore the index passed in and name their slot themselves, so a direct call with any
// argument runs the same option.
void DemoThreeWilds(int32_t) { RunOption(0); }
void DemoThreeShamrock(int32_t) { RunOption(1); }
void DemoShamrockWithWin(int32_t) { RunOption(2); }
void DemoThreeStar(int32_t) { RunOption(3); }
void DemoFourStar(int32_t) { RunOption(4); }
void DemoFiveStar(int32_t) { RunOption(5); }
void DemoBigWin(int32_t) { RunOption(6); }
void DemoBugForce(int32_t) { RunOption(7); }

void OpenDemoMenu() {
  menuOpen = 0;
  // Must come before the items are set, because their layout reads this sprite's position.
  LoadSpriteImage(kDemoMenuSprite);
  for (int32_t i = 0; i < kDemoMenuOptions; ++i) DemoMenuItems[i].Set(kOptionTexts[i].label, kOptions[i]);
  GameLog.Printf("MENU OPEN FUNCTION COMPLETE\n");
}

bool IsDemoMenuOpen() { return menuOpen != 0; }

void OnDemoMenuButton(int row, int, int) {
  CabinetInterface* cabinet = GetCabinetInterface();
  // InTestMode is false without a cabinet, so the pointer is used only when there is one.
  if (!InTestMode() || !cabinet->CanAffordStake()) return;
  Button* close = GetButton(BTN_DEMOCLOSE);
  if (row == BTN_DEMOOPEN) {
    menuOpen = 1;
    EnableButton(BTN_DEMOCLOSE);
    if (close) close->SetAlwaysActive(true);
    HideInsertCreditAnim();
    GameLog.Printf("DEMO OPTION MENU OPENED\n");
  } else {
    menuOpen = 0;
    DisableButton(BTN_DEMOCLOSE);
    if (close) close->SetAlwaysActive(false);
    GameLog.Printf("DEMO OPTION MENU CLOSED\n");
  }
}

void OnDemoMenuClick(int x, int y) {
  if (!menuOpen) return;
  // Stops at the first hit, so a click on the line two rows share runs the upper option only.
  for (DemoMenuItem& item : DemoMenuItems)
    if (item.Click(x, y)) break;
  // A click that hits no option closes the menu too, and ends autoplay either way, so a forced
  // game is not followed by automatic ones.
  menuOpen = 0;
  DisableButton(BTN_DEMOCLOSE);
  SetAutoplayGames(0);
  SetAutoplayOn(false);
  SetAutoplayStoppedSprites();
}

void DrawDemoMenu() {
  if (!menuOpen) return;
  DrawSpriteHome(kDemoMenuSprite);
  for (const DemoMenuItem& item : DemoMenuItems) item.Draw();
}
