/*
 * Holds the help pages' state (page number, time-out and exit flag) at file level and draws the
 * picture it selects. OpenInfoPages prepares the state, clicks change the page or raise the exit
 * flag, and UpdateInfoPages turns the flag or an expired time-out into the closing steps.
 * InitInfoPages makes the two fonts and CloseInfoPages drops them; texts are skipped while their
 * font is absent. The second screen's mode is a separate number, only stored and handed back here.
 */
#include "game/screens/info_pages.h"

#include <cstdio>
#include <memory>

#include "engine/base/timers.h"
#include "engine/files/log_file.h"
#include "engine/graphics/bitmap_font.h"
#include "engine/graphics/buttons.h"
#include "engine/graphics/sprites.h"
#include "game/common/button_ids.h"
#include "game/common/game_state.h"
#include "game/common/media_names.h"
#include "game/common/money_text.h"
#include "game/common/sprite_ids.h"
#include "game/reels/game_reels.h"
#include "gamemath/category.h"
#include "hostlink/cabinet_interface.h"

namespace {

// The dashboard's stake display, which stays in view over the pages.
constexpr int32_t kStakeX = 636 - 170;
constexpr int32_t kStakeY = 718;
// The stake text is centred from x = 466 to 558: a text 40 pixels wide starts at 466 + (92 - 40) /
// 2 = 492.
constexpr int32_t kStakeWidth = 92;
constexpr float kValueScale = 0.85f;
constexpr int32_t kLastPage = kInfoPageCount - 1;

int32_t page = 0;
uint8_t exitRequested = 0;
GameTimer timeout(kInfoPageTimeout);
int32_t secondScreenMode = 0;
// The pages' fonts.
struct InfoPagesMedia {
  std::unique_ptr<BitmapFont> font;
  std::unique_ptr<BitmapFont> stakeFont;
};
InfoPagesMedia media;

// The target is not range-checked, so the caller must already have wrapped it into 0..kLastPage.
// Restarting the time-out here is what gives every page change its full 20 seconds.
void ChangePage(int32_t to, int row) {
  page = to;
  timeout.Start(kInfoPageTimeout);
  SetButtonHighlight(row, true);
}

}  // namespace

void InitInfoPages() {
  page = 0;
  exitRequested = 0;
  // A font that already exists is kept, so a repeated call resets only the page and the flag.
  if (!media.font) media.font = std::make_unique<BitmapFont>(kTransistor30FontName);
  if (!media.stakeFont) media.stakeFont = std::make_unique<BitmapFont>(kTransistor40FontName);
}

void CloseInfoPages() {
  media.font.reset();
  media.stakeFont.reset();
}

void DrawHelpStakeValue() {
  CabinetInterface* cabinet = GetCabinetInterface();
  if (!media.stakeFont || !cabinet) return;
  char text[32];
  FormatStakeText(text, sizeof text, cabinet->GetStake());
  media.stakeFont->SetColour(0.2f, 1.0f, 0.0f, 1.0f);
  media.stakeFont->Print(text, kStakeX + (kStakeWidth - media.stakeFont->TextWidth(text)) / 2, kStakeY);
  media.stakeFont->SetColour(1.0f, 1.0f, 1.0f, 1.0f);
}

void OpenInfoPages() {
  exitRequested = 0;
  timeout.Start(kInfoPageTimeout);
  // All rows go off before the three page areas come back; in the reverse order the areas would be
  // switched off too.
  DisableButton(kAllButtons);
  for (int row : {BTN_INFONEXT, BTN_INFOPREV, BTN_INFOEXIT}) {
    EnableButton(row);
    SetButtonOn(row);
  }
  GameLog.Printf("INFO PAGE - INIT COMPLETE\n");
  page = 0;
  SetReelsVisible(false);
}

bool UpdateInfoPages(float t) {
  // The time-out raises the same flag as the exit area, so both ways out share one set of closing
  // steps. The flag stays set until the pages are opened or initialised again.
  if (!timeout.Advance(t)) exitRequested = 1;
  if (exitRequested) {
    DisableButton(kAllButtons);
    IdleExitTimer.Reset();
    SetReelsVisible(true);
  }
  return exitRequested != 0;
}

// A click outside the three areas does nothing, and does not extend the time-out either.
void OnInfoPagesClick(int x, int y) {
  if (HitTestButtons(BTN_INFONEXT, x, y)) {
    ChangePage(page >= kLastPage ? 0 : page + 1, BTN_INFONEXT);
    GameLog.Printf("INFO PAGE - NEXT PAGE PRESSED, GOING TO PAGE %d\n", page);
  } else if (HitTestButtons(BTN_INFOPREV, x, y)) {
    ChangePage(page <= 0 ? kLastPage : page - 1, BTN_INFOPREV);
    GameLog.Printf("INFO PAGE - PREVIOUS PAGE PRESSED, GOING TO PAGE %d\n", page);
  } else if (HitTestButtons(BTN_INFOEXIT, x, y)) {
    GameLog.Printf("INFO PAGE - EXIT PRESSED\n");
    SetButtonHighlight(BTN_INFOEXIT, true);
    exitRequested = 1;
  }
}

const char* FormatMaxPrizeText(char* out, int size) {
  // The whole-number division drops any odd pence: 10000 gives "100".
  std::snprintf(out, static_cast<size_t>(size), "%d", MaxPrize() / 100);
  return out;
}

const char* FormatRtpText(char* out, int size) {
  std::snprintf(out, static_cast<size_t>(size), "%d%%", GetRtp());
  return out;
}

void DrawInfoPages() {
  // The page is added to the first sprite number, so the pictures must be numbered consecutively
  // in page order.
  DrawSpriteHome(kFirstInfoPageSprite + page);
  // Only the first page has room for the two values; on the others they
  // would be printed over the pictures' own texts.
  if (media.font && page == kInfoValuesPage) {
    char text[16];
    media.font->SetColour(1.0f, 1.0f, 1.0f, 1.0f);
    media.font->SetScale(kValueScale, kValueScale);
    // One buffer serves both values, so the prize has to be printed before the percentage
    // overwrites it.
    media.font->Print(FormatMaxPrizeText(text, sizeof text), InfoTextOffset.x + kMaxPrizeTextX,
                      InfoTextOffset.y + kMaxPrizeTextY);
    media.font->Print(FormatRtpText(text, sizeof text), InfoTextOffset.x + kRtpTextX,
                      InfoTextOffset.y + kRtpTextY);
    media.font->SetScale(1.0f, 1.0f);
  }
  // The buttons and the stake come after the full-screen picture, which would otherwise cover
  // them.
  DrawButtons();
  DrawHelpStakeValue();
}

int32_t GetInfoPage() { return page; }
bool IsInfoExitRequested() { return exitRequested != 0; }

void DrawSecondScreenBackground() { DrawSpriteHome(kSecondScreenBackgroundSprite); }
void SetSecondScreenMode(int32_t mode) { secondScreenMode = mode; }
void ResetSecondScreenMode() { secondScreenMode = 0; }
int32_t GetSecondScreenMode() { return secondScreenMode; }
