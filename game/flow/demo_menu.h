// The demo-options menu: a panel of eight options for showing the game off.
// Each option stores three reel stops for a forced free spin, makes sure one
// stake is affordable and starts a game. The menu and every option act only
// while the cabinet reports its test mode: on a cabinet in play the menu
// never opens and no option adds credit. Nothing in the live flow enables
// its open button. Main thread only.
#pragma once

#include <cstdint>

#include "game/common/sprite_ids.h"

struct DemoMenuItem {
  DemoMenuItem();
  // Stores the label and option, lays the item out and makes it visible.
  void Set(const char* label, void (*run)(int32_t index));
  void Layout();
  // Visible and the point in the rectangle (edges included): runs the option.
  bool Click(int x, int y);
  void Draw() const;

  void (*option)(int32_t index) = nullptr;
  const char* text = nullptr;
  int32_t x = 0, y = 0;
  int32_t index = 0;
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  uint8_t visible = 0;
};

inline constexpr int32_t kDemoMenuSlots = 10;
inline constexpr int32_t kDemoMenuOptions = 8;
inline constexpr int32_t kDemoMenuLeft = 15;
inline constexpr int32_t kDemoMenuTop = 106;
inline constexpr int32_t kDemoMenuRowHeight = 42;
inline constexpr int32_t kDemoMenuWidth = 444;

extern DemoMenuItem DemoMenuItems[kDemoMenuSlots];

// Game open: closed, the eight items set, the panel's picture loaded.
void OpenDemoMenu();
bool IsDemoMenuOpen();
// Rows 13 (open) and 14 (close); only in test mode with the stake affordable.
void OnDemoMenuButton(int row, int x, int y);
// Clicks of the waiting states: the option under the point, then closed.
void OnDemoMenuClick(int x, int y);
void DrawDemoMenu();

// The options: each stores its stops and one forced spin and starts a game.
void DemoThreeWilds(int32_t index);
void DemoThreeShamrock(int32_t index);
void DemoShamrockWithWin(int32_t index);
void DemoThreeStar(int32_t index);
void DemoFourStar(int32_t index);
void DemoFiveStar(int32_t index);
void DemoBigWin(int32_t index);
void DemoBugForce(int32_t index);

// The stops an option stores, by slot.
struct DemoOptionStops {
  int32_t stops[3];
};
extern const DemoOptionStops kDemoOptionStops[kDemoMenuOptions];
