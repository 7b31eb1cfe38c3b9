// Screen buttons: the rows of one global table. Each row is a clickable rectangle on one
// screen with a click handler, up to three sprites (on, off, press highlight), a lamp state
// and optional links to a cabinet input and a cabinet lamp, which the owner installs as
// callbacks (the engine knows nothing of the cabinet).
#pragma once

#include <cstdint>

#include "engine/base/lamp_state.h"
#include "engine/base/timers.h"
#include "engine/platform/platform_window.h"

using ButtonHandler = void (*)(int row, int x, int y);
using ButtonDrawCallback = void (*)(int row, int x, int y);
// Reads cabinet input `inputIndex`; true while it is pressed.
using ButtonInputPoll = bool (*)(int inputIndex);
// Told of every lamp change: report 0 off, 1 on, 2 to 6 blinking or fading on channel
// report - 2.
using ButtonLampCallback = void (*)(int lampIndex, int report);

// Sprite ids of a row: -1 none; these two stand for the on sprite drawn dimmed.
constexpr int32_t kButtonSpriteNone = -1;
constexpr int32_t kButtonOnSpriteFaded = -2;   // alpha 0.4
constexpr int32_t kButtonOnSpriteDarker = -3;  // colour 0.4

// Every row at once, where a function says so.
constexpr int kAllButtons = 0xffff;
// Rows the table holds.
constexpr int kButtonTableRows = 19;

struct ButtonRect {
  int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // window pixels, edges included
};

class Button {
 public:
  // A button drawn with sprites; (x, y) is scaled to the window when the engine scales.
  Button(int x, int y, ButtonHandler handler, int32_t onSprite, int32_t offSprite, int32_t altSprite,
         float highlightSeconds, int screen);
  // A plain clickable area without sprites (highlight time 0.25 s).
  Button(int x, int y, int width, int height, ButtonHandler handler, int screen);
  ~Button();
  Button(const Button&) = delete;
  Button& operator=(const Button&) = delete;

  void GetRect(ButtonRect& out) const { out = rect; }
  // Position, and when width and height are positive the hit rectangle, scaled to the
  // window when the engine scales.
  void SetRect(int x, int y, int width, int height);
  void SetSprites(int32_t on, int32_t off, int32_t alt);
  // ((enabled and lit at all) or always active) and the point inside the rectangle.
  bool HitTest(int x, int y) const;
  void SetEnabled(bool on);
  void SetAlwaysActive(bool on) { alwaysActive = on; }
  void SetDrawCallback(ButtonDrawCallback fn) { drawCallback = fn; }
  void SetInputSource(int index, ButtonInputPoll poll);
  void SetLampCallback(int index, ButtonLampCallback fn);

  uint8_t enabled = 0;
  uint8_t alwaysActive = 0;
  ButtonHandler handler = nullptr;
  LampState lamp = LAMP_OFF;
  int32_t reportedLamp = 0;  // -1 forces the next report
  int32_t onSprite = kButtonSpriteNone;
  int32_t offSprite = kButtonSpriteNone;
  int32_t altSprite = kButtonSpriteNone;
  float fadeMinimum = 0.4f;
  uint8_t highlight = 0;
  int32_t x = 0;
  int32_t y = 0;
  int32_t screen = 0;
  int32_t lampIndex = 0;
  int32_t inputIndex = 0;
  ButtonRect rect;
  ButtonDrawCallback drawCallback = nullptr;
  int32_t rowIndex = -1;  // -1 when the table was already full
  GameTimer highlightTimer;
  ButtonHandler savedHandler = nullptr;
  ButtonInputPoll inputPoll = nullptr;
  ButtonLampCallback lampCallback = nullptr;
};

// The table: rows register themselves in construction order.
int GetButtonCount();
// The row, or null outside the table.
Button* GetButton(int row);

void DisableButton(int row);  // or kAllButtons
void EnableButton(int row);
bool IsButtonEnabled(int row);
void SetButtonOn(int row);                     // or kAllButtons
void SetButtonOff(int row);                    // or kAllButtons
void SetButtonBlink(int row, uint16_t phase);  // or kAllButtons
bool IsButtonLit(int row);
bool HitTestButtons(int row, int x, int y);  // or kAllButtons: any row
bool PollButtonInput(int row);
void SwapButtonCallback(int row, ButtonHandler handler);
void RestoreButtonCallback(int row);
void StartButtonHighlight(int row, float seconds);
void SetButtonHighlight(int row, bool on);

// Loads every row's sprites and sets the sprite buttons' rectangles from their on sprites.
void LoadButtonSprites();
void FreeButtonSprites();
// Draws every row by its lamp and reports each lamp change to the row's lamp callback.
void DrawButtons();

// The value DrawButtons reports for a row's lamp.
int ButtonLampReport(const Button& b);

// Frame update: advances running press highlights by the frame time and ends those whose
// time is up.
void UpdateButtonHighlights(float frameTime);

// The window procedure's click dispatch: the first row (in table order) that has a handler,
// sits in the pressed window (a row whose screen has no render target belongs to the first
// window), is enabled, has its lamp not off or is always active, and whose rectangle holds
// the point, gets the click. True when a row took it.
bool ClickButtons(WindowHandle window, int x, int y);
