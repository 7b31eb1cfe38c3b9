// The screens and game modules that the main game state machine, the game's
// open and close and the credit steps call, in the form they have until each
// module exists: the reels, the win-line show and idle line cycling, the
// dashboard's value displays and messages, the help pages, the paytable
// display, the demo menu, the wild teaser and feature screens, the pots, the
// big-win celebration, the repeat feature and the simulation. Each stands in
// by the shortest path its caller allows: opens and closes do nothing, a
// screen that runs until it ends ends at once, no feature is triggered, the
// spin shows the decided grid as soon as it starts. A module that lands
// replaces its lines here. Main thread only.
#pragma once

#include <cstdint>

// Reels: the spin of the decided grid. Until the reels are drawn, the spin
// ends in the step it starts in: the decided grid becomes the shown grid and
// the state machine moves to the line show.
void OpenReels();
void CloseReels();
void SetReelsVisible(bool on);
void UpdateReelSpin(float t);
void UpdateWildExpand(float t);
// The nine symbols on screen after the last spin, cell = row x 3 + reel.
const int32_t* GetShownGrid();

// Win-line show: ends at once (true), so the game win is the grid's win.
void OpenWinShow();
void CloseWinShow();
bool ShowWinningLines(float t);
void ClearWinShow();
void HideLineBadge();
void CycleIdleLines(float t);

// Dashboard values: kept, not drawn yet.
void OpenDashboard();
void CloseDashboard();
void SetWinDisplayValue(int32_t pence);
void SetBankDisplayOverride(bool on, int32_t pence);
void SetBankDisplayVisible(bool on);
struct DashboardValues {
  int32_t win = 0;
  bool bankOverride = false;
  int32_t bank = 0;
  bool bankVisible = true;
};
const DashboardValues& GetDashboardValues();
void OpenDashboardMessages();
void CloseDashboardMessages();
void UpdateDashboardMessages(float t);

// Help pages and the second screen's display mode: never open.
void InitInfoPages();
void SetSecondScreenMode(int32_t mode);
void ResetSecondScreenMode();
bool UpdateInfoPages(float t);

// Paytable display.
void OpenPaytable();
void UpdatePaytable(float t);
void ResetPaytableDisplay();

// Demo-options menu.
void OpenDemoMenu();

// Wild teaser, feature choice and feature screens: no teaser, so no feature.
void LoadFeatureSelect();
void FreeFeatureSelect();
void DecideWildTeaser();
bool IsFeatureTriggered();
bool UpdateFeatureIntro(float t);
int32_t GetFeatureType();
void OpenGlintrockBonus();
void CloseGlintrockBonus();
bool RunGlintrockBonus(float t);
void OpenPickAReel();
void ClosePickAReel();
bool RunPickAReel(float t);
void OpenPlanetPotsBonus();
void ClosePlanetPotsBonus();
bool RunPlanetPotsBonus(float t);

// Pots: no contribution and no growth.
void OpenPots();
void ClosePots();
void UpdatePots(float t);
void ContributeToPots();

// Big-win celebration: no win counts as big.
void OpenBigWin();
void CloseBigWin();
bool IsBigWin(int32_t win);
void StartBigWin(int32_t win);
bool UpdateBigWin(float t);

// Repeat feature: never offered.
void OpenRepeatFeature();
void CloseRepeatFeature();
bool& OfferRepeat();
bool RunRepeatFeature(float t);

// Simulation: ends at once.
void StartSimulation();
bool RunSimulationBatch();
