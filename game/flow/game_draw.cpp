/*
 * Draws one frame of the game from the current state: the reels first, then the state's own
 * layers, then the second screen or, with a single screen, the reel statistics on the main one.
 * Later calls paint over earlier ones, so the order within each case is the stacking order. The
 * statistics overlays compute their figures from GameMeters on each draw and keep nothing between
 * frames. They share one font, so the scale set on it has to be put back.
 */
#include "game/flow/game_draw.h"

#include <cstdio>

#include "engine/core/engine.h"
#include "engine/core/game_hooks.h"
#include "engine/files/meter_store.h"
#include "engine/graphics/bitmap_font.h"
#include "engine/render/render_target.h"
#include "game/common/game_fonts.h"
#include "game/common/game_state.h"
#include "game/dashboard/comp_meter_display.h"
#include "game/dashboard/dashboard.h"
#include "game/dashboard/dashboard_messages.h"
#include "game/dashboard/pots_display.h"
#include "game/features/big_win.h"
#include "game/features/feature_intro.h"
#include "game/features/glintrock_bonus.h"
#include "game/features/pick_a_reel.h"
#include "game/features/planet_pots_bonus.h"
#include "game/features/repeat_feature.h"
#include "game/flow/credit.h"
#include "game/flow/demo_menu.h"
#include "game/reels/game_reels.h"
#include "game/reels/reel_strip.h"
#include "game/screens/info_pages.h"
#include "game/screens/paytable_display.h"
#include "game/simulation/simulation.h"
#include "game/winshow/idle_lines.h"
#include "game/winshow/win_show.h"
#include "gamemath/outcome.h"
#include "hostlink/cabinet_interface.h"

namespace {

constexpr float kReelStatsScale = 1.40625f;

// A quotient of meters that have not counted anything yet shows 0.
float Ratio(double a, double b) { return b == 0.0 ? 0.0f : static_cast<float>(a / b); }

// Converted to double so that the quotients below keep their fractions.
double Meter(uint16_t m) { return static_cast<double>(GameMeters.Get(m)); }

int32_t StripPosition(int32_t reel) { return GetReelStrips()[reel].bandView.Position(); }

// What most states show: the teaser's marks, the dashboard with its
// messages and the insert-credit picture and the demo menu.
void DrawPlayScreen() {
  DrawWildTeaser();
  DrawDashboard();
  DrawDashboardMessages();
  DrawInsertCreditAnim();
  DrawDemoMenu();
}

// Either way target 0 is selected at the end, so whatever is drawn next lands on the main screen.
// With one screen the paytable, pots and meter overlay are left out.
void DrawSecondScreen() {
  if (GetScreenCount() > 1) {
    SelectRenderTarget(1);
    DrawSecondScreenBackground();
    DrawPaytable();
    DrawPots();
    DrawReelStatsOverlay();
    DrawMeterOverlay();
    SelectRenderTarget(0);
    return;
  }
  SelectRenderTarget(0);
  DrawReelStatsOverlay();
}

}  // namespace

void DrawMainGame() {
  DrawReels(1);
  const uint16_t state = GameState.current;
  switch (state) {
    case MG_SELECTMODE:
      DrawDashboard();
      DrawDashboardMessages();
      break;
    case MG_SIMULATION:
      DrawSimulationStats();
      // Returns instead of breaking, so the second screen is not drawn during a simulation.
      return;
    case MG_WAITSTART:
      DrawWildTeaser();
      DrawDashboard();
      // The badge goes between the dashboard and the messages, which is why this state does not
      // use DrawPlayScreen.
      DrawIdleLineBadge();
      DrawDashboardMessages();
      DrawInsertCreditAnim();
      DrawDemoMenu();
      break;
    case MG_REPEAT:
      DrawDashboard();
      DrawRepeatFeature();
      break;
    case MG_PICKAREEL:
      DrawDashboard();
      DrawPickAReel();
      break;
    case MG_SHOWLINES:
      DrawWildTeaser();
      DrawDashboard();
      DrawDashboardMessages();
      DrawLineBadge();
      break;
    case MG_GLINTROCKBONUS:
      DrawGlintrockBonus();
      break;
    case MG_POTSBONUS:
      DrawPlanetPotsBonus();
      break;
    case MG_HELP:
      DrawInfoPages();
      break;
    case MG_BIGWINANIM:
      DrawWildTeaser();
      // Drawn after the reels and the teaser but before the dashboard, so it covers only the first
      // two.
      DrawDimOverlay();
      DrawDashboard();
      DrawDashboardMessages();
      DrawDemoMenu();
      DrawBigWin();
      break;
    default:
      DrawPlayScreen();
      break;
  }
  DrawSecondScreen();
}

void DrawDashboardMessages() { DrawDashboardMessageLines(); }

// Draws nothing in kiosk mode or before the font exists.
void DrawMeterOverlay() {
  BitmapFont* font = GetMainGameFont();
  if (KioskMode || !font) return;
  font->SetColour(1.0f, 1.0f, 1.0f, 1.0f);
  char line[32];
  // The mask keeps the low 32 bits, so the value fits the %u it is printed with.
  std::snprintf(line, sizeof line, "NUM GAMES = %u", static_cast<unsigned>(GameMeters.Get(0) & 0xFFFFFFFFu));
  font->Print(line, 10, 35);
  std::snprintf(line, sizeof line, "CASH IN = %.02f", Meter(1));
  font->Print(line, 10, 55);
  std::snprintf(line, sizeof line, "CASH OUT = %.02f", Meter(2));
  font->Print(line, 10, 75);
  // Meter 2 as a percentage of meter 1: 1900 against 2000 shows 95.00%. While meter 1 is 0, Ratio
  // gives 0 and no division takes place.
  std::snprintf(line, sizeof line, "RTP = %.02f%%", static_cast<double>(Ratio(Meter(2), Meter(1)) * 100.0f));
  font->Print(line, 10, 95);
  DrawCompMeters(font);
}

void DrawReelStatsOverlay() {
  BitmapFont* font = GetMainGameFont();
  if (KioskMode || !font) return;
  CabinetInterface* cabinet = GetCabinetInterface();
  // Without a cabinet the stake is 0, and Ratio then shows the averages per stake as 0.
  const double stake = cabinet ? static_cast<double>(cabinet->GetStake()) : 0.0;
  font->SetScale(kReelStatsScale, kReelStatsScale);
  font->SetColour(1.0f, 1.0f, 1.0f, 1.0f);
  char line[64];
  // The reel set has three reels.
  std::snprintf(line, sizeof line, "R - %d,%d,%d", StripPosition(0), StripPosition(1), StripPosition(2));
  font->Print(line, 1180, 355);
  std::snprintf(line, sizeof line, "REEL SET %d", GetBandSetInUse());
  font->Print(line, 1180, 369);
  // With meter 134 at 5000 and meter 133 at 10 the average is 500, which at a stake of 100 is 5.00
  // times the stake; with meter 0 at 1500 the frequency reads 1 in 150.00. The lock figures work
  // the same way with meters 142 and 141.
  const float featureAverage = Ratio(Meter(134), Meter(133));
  const float lockAverage = Ratio(Meter(142), Meter(141));
  std::snprintf(line, sizeof line, "FEATURE FREQ = 1 IN %.02f",
                static_cast<double>(Ratio(Meter(0), Meter(133))));
  font->Print(line, 1180, 384);
  std::snprintf(line, sizeof line, "FEATURE AVG = %.02f", static_cast<double>(featureAverage));
  font->Print(line, 1180, 398);
  std::snprintf(line, sizeof line, "FEATURE AVG (X STAKE) = %.02f",
                static_cast<double>(Ratio(featureAverage, stake)));
  font->Print(line, 1180, 412);
  std::snprintf(line, sizeof line, "LOCK WIN FREQ = 1 IN %.02f",
                static_cast<double>(Ratio(Meter(0), Meter(141))));
  font->Print(line, 1180, 426);
  std::snprintf(line, sizeof line, "LOCK WIN AVG = %.02f", static_cast<double>(lockAverage));
  font->Print(line, 1180, 440);
  std::snprintf(line, sizeof line, "LOCK WIN AVG (X STAKE) = %.02f",
                static_cast<double>(Ratio(lockAverage, stake)));
  font->Print(line, 1180, 455);
  // DrawMeterOverlay uses the same font straight afterwards and sets no scale, so its lines would
  // come out enlarged without this.
  font->SetScale(1.0f, 1.0f);
}
