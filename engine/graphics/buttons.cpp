// The screen button table: row registration, lamp setters, hit tests, press highlights
// and lamp reports.
#include "engine/graphics/buttons.h"

#include "engine/base/blink.h"
#include "engine/render/render_target.h"
#include "engine/render/screen.h"

namespace {

// Plain zero-initialised storage: rows are global objects of the game built during static
// construction, so the table must be usable before any constructor of ours has run.
Button* g_rows[kButtonTableRows];
// One past the last used slot, not the number of live buttons: slots below it may be null after a
// button was destroyed, so loops must test each entry.
int g_rowCount;

constexpr float kAreaHighlightSeconds = 0.25f;

// Truncates towards zero: 141 x 0.7111 = 100.3 gives 100. Without scaling the value passes through
// untouched.
int ScaledX(int v) {
  return ScreenMetrics.scaling ? static_cast<int>(static_cast<float>(v) * ScreenMetrics.scaleX) : v;
}
int ScaledY(int v) {
  return ScreenMetrics.scaling ? static_cast<int>(static_cast<float>(v) * ScreenMetrics.scaleY) : v;
}

// Returns -1 when the table is full. Such a button still exists but is never drawn or clicked, and
// GetButton(-1) gives null, so row calls with its index do nothing.
int Register(Button* b) {
  if (g_rowCount >= kButtonTableRows) return -1;
  g_rows[g_rowCount] = b;
  return g_rowCount++;
}

// Calls fn for one row, or for every row when row is kAllButtons.
template <typename Fn>
void ForRows(int row, Fn fn) {
  if (row == kAllButtons) {
    for (int i = 0; i < g_rowCount; ++i) {
      if (g_rows[i] != nullptr) fn(*g_rows[i]);
    }
    return;
  }
  if (Button* b = GetButton(row)) fn(*b);
}

}  // namespace

// The position is scaled once, here, so a later change of ScreenMetrics does not move the button.
// The clickable rectangle waits for LoadButtonSprites, which knows the sprite's size.
Button::Button(int x_, int y_, ButtonHandler handler_, int32_t on, int32_t off, int32_t alt,
               float highlightSeconds, int screen_)
    : handler(handler_),
      onSprite(on),
      offSprite(off),
      altSprite(alt),
      x(ScaledX(x_)),
      y(ScaledY(y_)),
      screen(screen_),
      highlightTimer(highlightSeconds) {
  rowIndex = Register(this);
}

Button::Button(int x_, int y_, int width, int height, ButtonHandler handler_, int screen_)
    : handler(handler_), screen(screen_), highlightTimer(kAreaHighlightSeconds) {
  SetRect(x_, y_, width, height);
  rowIndex = Register(this);
}

// Other rows keep their indices. Of rows 0, 1 and 2, destroying 1 leaves a hole and a count of 3;
// destroying 2 after that drops the count to 1.
Button::~Button() {
  // Rows live for the whole run in the game; a row that goes away early (a test's rows)
  // leaves the table, and trailing empty slots are given back.
  if (rowIndex >= 0 && rowIndex < kButtonTableRows && g_rows[rowIndex] == this) g_rows[rowIndex] = nullptr;
  while (g_rowCount > 0 && g_rows[g_rowCount - 1] == nullptr) --g_rowCount;
}

void Button::SetRect(int x_, int y_, int width, int height) {
  x = ScaledX(x_);
  y = ScaledY(y_);
  // A width or height of zero or less keeps the old rectangle, though x and y have already moved.
  if (width > 0 && height > 0) rect = {x, y, x + ScaledX(width), y + ScaledY(height)};
}

void Button::SetSprites(int32_t on, int32_t off, int32_t alt) {
  onSprite = on;
  offSprite = off;
  altSprite = alt;
}

// Both edges count, so a rectangle from 100 to 200 is hit at 100 and at 200. alwaysActive
// overrides both the enabled flag and a lamp that is off.
bool Button::HitTest(int px, int py) const {
  return ((enabled != 0 && lamp != LAMP_OFF) || alwaysActive != 0) && rect.x0 <= px && px <= rect.x1 &&
         rect.y0 <= py && py <= rect.y1;
}

void Button::SetEnabled(bool on) {
  enabled = on ? 1 : 0;
  // No lamp setter here produces -1, so the next DrawButtons sees a difference and reports the
  // lamp again.
  reportedLamp = -1;
}

void Button::SetInputSource(int index, ButtonInputPoll poll) {
  inputIndex = index;
  inputPoll = poll;
}

void Button::SetLampCallback(int index, ButtonLampCallback fn) {
  lampIndex = index;
  lampCallback = fn;
}

int GetButtonCount() { return g_rowCount; }

Button* GetButton(int row) {
  if (row < 0 || row >= g_rowCount) return nullptr;
  return g_rows[row];
}

// Also turns the lamp off, and EnableButton does not bring it back: a row that is enabled again
// needs a lamp setter before it can be seen as lit.
void DisableButton(int row) {
  ForRows(row, [](Button& b) {
    b.enabled = 0;
    b.reportedLamp = -1;
    b.lamp = LAMP_OFF;
  });
}

void EnableButton(int row) {
  if (Button* b = GetButton(row)) {
    b->enabled = 1;
    b->reportedLamp = -1;
  }
}

bool IsButtonEnabled(int row) {
  const Button* b = GetButton(row);
  return b != nullptr && b->enabled != 0;
}

void SetButtonOn(int row) {
  ForRows(row, [](Button& b) { b.lamp = LAMP_ON; });
}

void SetButtonOff(int row) {
  ForRows(row, [](Button& b) { b.lamp = LAMP_OFF; });
}

// Replaces the whole lamp value, so an earlier dim or invert bit is lost.
void SetButtonBlink(int row, uint16_t phase) {
  ForRows(row, [phase](Button& b) { b.lamp = phase | LAMP_BLINK; });
}

bool IsButtonLit(int row) {
  const Button* b = GetButton(row);
  return b != nullptr && IsLampLit(b->lamp);
}

bool HitTestButtons(int row, int x, int y) {
  if (row == kAllButtons) {
    for (int i = 0; i < g_rowCount; ++i) {
      if (g_rows[i] != nullptr && g_rows[i]->HitTest(x, y)) return true;
    }
    return false;
  }
  const Button* b = GetButton(row);
  return b != nullptr && b->HitTest(x, y);
}

bool PollButtonInput(int row) {
  const Button* b = GetButton(row);
  return b != nullptr && b->inputPoll != nullptr && b->inputPoll(b->inputIndex);
}

// Only one handler is remembered. A second swap before the restore would save the first
// replacement in place of the original, so swaps must not be nested.
void SwapButtonCallback(int row, ButtonHandler handler) {
  if (Button* b = GetButton(row)) {
    b->savedHandler = b->handler;
    b->handler = handler;
  }
}

void RestoreButtonCallback(int row) {
  if (Button* b = GetButton(row)) {
    // Pair this with exactly one swap: savedHandler is cleared, so a second restore leaves the row
    // without a handler, and ClickButtons passes over it.
    b->handler = b->savedHandler;
    b->savedHandler = nullptr;
  }
}

void StartButtonHighlight(int row, float seconds) {
  if (Button* b = GetButton(row)) {
    b->highlightTimer.Start(seconds);
    b->highlight = 1;
  }
}

void SetButtonHighlight(int row, bool on) {
  if (Button* b = GetButton(row)) {
    // Starts the time over without giving a new length, unlike StartButtonHighlight, which takes
    // one.
    if (on) b->highlightTimer.Reset();
    b->highlight = on ? 1 : 0;
  }
}

void UpdateButtonHighlights(float frameTime) {
  for (int i = 0; i < g_rowCount; ++i) {
    Button* b = g_rows[i];
    if (b == nullptr || b->highlight == 0) continue;
    // A paused timer gains no time, so its highlight stays. With a length of 0.25 and frames of
    // 0.1, the highlight ends on the third frame.
    if (b->highlightTimer.paused == 0) b->highlightTimer.elapsed += frameTime;
    if (b->highlightTimer.elapsed >= b->highlightTimer.duration) {
      b->highlight = 0;
      b->highlightTimer.elapsed = 0.0f;
    }
  }
}

// The first matching row in table order takes the click and the rest are not asked, so of
// overlapping buttons the one registered earlier wins.
bool ClickButtons(WindowHandle window, int x, int y) {
  for (int i = 0; i < g_rowCount; ++i) {
    Button* b = g_rows[i];
    if (b == nullptr || b->handler == nullptr) continue;
    if (GetRenderTargetWindow(b->screen) != window) continue;
    // Here alwaysActive only excuses a lamp that is off; the row must still be enabled, which
    // HitTest does not demand.
    if (b->enabled == 0 || (b->lamp == LAMP_OFF && b->alwaysActive == 0)) continue;
    if (x < b->rect.x0 || x > b->rect.x1 || y < b->rect.y0 || y > b->rect.y1) continue;
    b->handler(i, x, y);
    return true;
  }
  return false;
}

// Codes the lamp as one number: 0 for disabled, off, dim or glow, 1 for on, and from 2 upwards the
// channel of a blink or fade.
int ButtonLampReport(const Button& b) {
  if (b.enabled == 0) return 0;
  if (b.lamp == LAMP_ON) return 1;
  if ((b.lamp & (LAMP_BLINK | LAMP_FADE)) != 0) {
    // A channel without a timer shows plainly on, so it reports on.
    if (!LampChannelValid(b.lamp)) return 1;
    return 2 + static_cast<int>(b.lamp & LAMP_CHANNEL_MASK);
  }
  return 0;
}
