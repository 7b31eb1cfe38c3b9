// The two message lines above the dashboard, one at the left and one at
// the right. Each holds two texts shown steadily, blinking or alternating,
// and may hide itself after a time; nothing gives them a text yet, so they
// stay empty and draw nothing. Main thread only.
#pragma once

#include <cstdint>

#include "engine/base/timers.h"

class BitmapFont;

enum DashboardMessageMode : int32_t {
  MSG_STEADY = 1,
  MSG_BLINK = 2,
  MSG_ALTERNATE = 4,
};

class DashboardMessage {
 public:
  // (x, y) print position, truncated; alignment 0 left, 1 right.
  DashboardMessage(float px, float py, int32_t align);
  ~DashboardMessage();
  DashboardMessage(const DashboardMessage&) = delete;
  DashboardMessage& operator=(const DashboardMessage&) = delete;

  void Update(float dt);
  void Draw();
  // Empty, steady, untimed and hidden.
  void Reset();
  // Frees the font.
  void Destroy();

  char texts[2][64] = {};
  int32_t x = 0;
  int32_t y = 0;
  int32_t currentText = 0;
  int32_t mode = MSG_STEADY;
  int32_t xOffset = 0;
  int32_t alignment = 0;
  uint8_t blinkPhase = 1;
  uint8_t timed = 0;
  uint8_t visible = 0;
  GameTimer blinkTimer;
  GameTimer alternateTimer;
  GameTimer hideTimer;
  BitmapFont* font = nullptr;
};

// Game open and close: both lines.
void OpenDashboardMessages();
void CloseDashboardMessages();
// From the dashboard's per-state rule.
void UpdateDashboardMessages(float dt);
void DrawDashboardMessageLines();
// The line (0 left, 1 right); null outside open.
DashboardMessage* GetDashboardMessage(int32_t line);
