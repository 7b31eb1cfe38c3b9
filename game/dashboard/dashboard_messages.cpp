/*
 * Two message lines live in static storage between OpenDashboardMessages and
 * CloseDashboardMessages. Update settles which text is current and whether it shows, and Draw only
 * reads that result. Outside the open span the slots are null, so updating and drawing skip them.
 */
#include "game/dashboard/dashboard_messages.h"

#include <memory>

#include "engine/graphics/bitmap_font.h"
#include "game/common/media_names.h"

namespace {

std::unique_ptr<DashboardMessage> lines[2];

}  // namespace

DashboardMessage::DashboardMessage(float px, float py, int32_t align)
    : x(static_cast<int32_t>(px)), y(static_cast<int32_t>(py)), alignment(align) {
  font = new BitmapFont(kSmallDashboardFontName);
  font->SetColour(1.0f, 1.0f, 1.0f, 1.0f);
}

DashboardMessage::~DashboardMessage() { Destroy(); }

void DashboardMessage::Update(float dt) {
  // After a timeout, Reset restores MSG_STEADY, so the next test sets visible to 1 again; the line
  // still draws nothing because texts[0] is empty.
  if (timed && hideTimer.AdvanceRemaining(dt) <= 0.0f) Reset();
  if (mode & MSG_STEADY) visible = 1;
  if (mode & MSG_BLINK) {
    if (!blinkTimer.Advance(dt)) {
      blinkTimer.Rewind();
      blinkPhase = blinkPhase ? 0 : 1;
    }
    visible = blinkPhase;
  }
  if (mode & MSG_ALTERNATE) {
    if (!alternateTimer.Advance(dt)) {
      alternateTimer.Rewind();
      currentText = currentText == 0 ? 1 : 0;
    }
  }
}

void DashboardMessage::Draw() {
  // The mask keeps the index at 0 or 1, whatever currentText holds.
  const char* text = texts[currentText & 1];
  if (!visible || text[0] == 0 || !font) return;
  font->Print(text, x - xOffset, y);
}

void DashboardMessage::Reset() {
  // Clearing the first text is enough to blank the line, since currentText also returns to 0.
  texts[0][0] = 0;
  timed = 0;
  mode = MSG_STEADY;
  currentText = 0;
  visible = 0;
}

void DashboardMessage::Destroy() {
  delete font;
  font = nullptr;
}

void OpenDashboardMessages() {
  lines[0] = std::make_unique<DashboardMessage>(364.0f, 700.0f, 0);
  lines[1] = std::make_unique<DashboardMessage>(1002.0f, 700.0f, 1);
}

void CloseDashboardMessages() {
  for (auto& line : lines) line.reset();
}

void UpdateDashboardMessages(float dt) {
  for (auto& line : lines)
    if (line) line->Update(dt);
}

void DrawDashboardMessageLines() {
  for (auto& line : lines)
    if (line) line->Draw();
}

DashboardMessage* GetDashboardMessage(int32_t line) {
  return line == 0 || line == 1 ? lines[line].get() : nullptr;
}
