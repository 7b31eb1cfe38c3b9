/*
 * Runs the celebration of a large win as a small state machine over the global BigWin. StartBigWin
 * sorts the win into a level, then starts the first clip sequence and the two coin fountains as
 * the level asks. UpdateBigWin moves the current sequence and the count-up every frame but calls
 * Step only when the step timer runs out. The coin callbacks are run as effects and share
 * BigWin.ending with the state machine: while it is 0 a dead coin starts again. OpenBigWin must
 * come first, because it creates the sequences, the font and the sound.
 */
#include "game/features/big_win.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/audio/sound.h"
#include "engine/core/game_hooks.h"
#include "engine/files/log_file.h"
#include "engine/graphics/buttons.h"
#include "engine/graphics/effects.h"
#include "engine/graphics/sprites.h"
#include "engine/graphics/texture_font.h"
#include "engine/render/screen.h"
#include "engine/video/video_player.h"
#include "game/common/button_ids.h"
#include "game/common/money_text.h"
#include "game/common/stake_index.h"
#include "game/screens/info_pages.h"
#include "gamemath/category.h"
#include "gamemath/random.h"
#include "hostlink/cabinet_interface.h"

BigWinCelebration BigWin;

namespace {

constexpr const char* kSuperWinSound = "Sounds\\SuperWin.wav";
constexpr const char* kBigWinFont = "Graphics\\Fonts\\BigWinFont.fnt";
constexpr float kStepSeconds = 0.05f;
constexpr float kFinalPauseSeconds = 1.2f;
constexpr float kCountUpSeconds = 12.8f;
constexpr int32_t kBigWinLamp = 6;
// The fountains stand 352 pixels either side of the window's centre.
constexpr float kFountainSpread = 352.0f;
constexpr float kFountainInset = 35.0f;

// Thresholds by stake index.
constexpr int32_t kThresholdsB3[4][kBigWinThresholdCount] = {
    {250, 500, 750, 1000, 2000, 3000, 50000},
    {250, 500, 750, 1000, 2000, 3000, 50000},
    {500, 1000, 1500, 2000, 4000, 5000, 50000},
    {500, 1000, 1500, 2500, 5000, 7500, 50000},
};
// Categories C and B4; the 200-pence row (B4 only) doubles the 100-pence
// row's steps.
constexpr int32_t kThresholdsCB4[4][kBigWinThresholdCount] = {
    {250, 500, 750, 1000, 2000, 3000, 10000},
    {500, 1000, 1500, 2000, 3500, 5000, 10000},
    {500, 1000, 1500, 2500, 5000, 7500, 10000},
    {1000, 2000, 3000, 5000, 10000, 15000, 20000},
};

// The celebration's sound and the amount's font.
struct BigWinMedia {
  SoundHandle superWin = 0;
  std::unique_ptr<TextureFont> font;
};
BigWinMedia media;
std::unique_ptr<BigWinSequence> sequences[3];

constexpr const char* kClipNames[3][3] = {
    {"Graphics\\Video\\BigWin\\bigwin_in.bik", "Graphics\\Video\\BigWin\\bigwin_loop.bik",
     "Graphics\\Video\\BigWin\\bigwin_out.bik"},
    {"Graphics\\Video\\BigWin\\superwin_in.bik", "Graphics\\Video\\BigWin\\superwin_loop.bik",
     "Graphics\\Video\\BigWin\\superwin_out.bik"},
    {"Graphics\\Video\\BigWin\\megawin_in.bik", "Graphics\\Video\\BigWin\\megawin_loop.bik",
     "Graphics\\Video\\BigWin\\megawin_out.bik"},
};

int CoinWidth() { return GetSpriteWidth(kFirstCoinSprite); }
int CoinHeight() { return GetSpriteHeight(kFirstCoinSprite); }

// No sequence counts as a finished one, so a celebration without clips is not held up waiting for
// one.
bool CurrentDone() { return BigWin.current == nullptr || BigWin.current->IsDone(); }

void StartSequence(int32_t i, float loopTime) {
  BigWinSequence* s = sequences[i].get();
  BigWin.current = s;
  if (s) s->Start(loopTime);
}

void RemoveCoins() {
  // An id of 0 (a fountain that could not be made) would remove every effect.
  for (uint64_t& id : BigWin.coinEffects) {
    if (id != 0) RemoveEffects(id);
    id = 0;
  }
}

// Goes to the final step only when both the count-up and the current sequence are over, whichever
// takes longer. The result is false because the celebration itself ends in BW_FINAL, at a later
// step.
bool FinishTest() {
  if (BigWin.countUpTimer.Expired() && CurrentDone()) {
    BigWin.shownAmount = BigWin.amount;
    BigWin.step = BW_FINAL;
  }
  return false;
}

// The fraction of a penny is cut off: half way through, a win of 3001 shows 1500. FinishTest and
// the final step set the exact amount.
int32_t CountedAmount() {
  return static_cast<int32_t>(static_cast<float>(BigWin.amount) * BigWin.countUpTimer.Progress());
}

// One step of the sub-state; true when the celebration has ended.
bool Step() {
  switch (BigWin.step) {
    case BW_START:
      // Below level 2 there are no coins, and the celebration ends here at its first step.
      if (!BigWin.coinsOn) return true;
      BigWin.step = BW_BIGWIN;
      return false;
    case BW_BIGWIN:
      BigWin.shownAmount = CountedAmount();
      // The next sequence starts before FinishTest looks at the current one. The fresh sequence is
      // not done, so FinishTest cannot jump to the final step although the count-up may already
      // have expired.
      if (BigWin.level >= 4 && CurrentDone()) {
        StartSequence(1, BigWin.level == 5 ? 4.0f : 6.0f);
        BigWin.step = BW_SUPERWIN;
      }
      return FinishTest();
    case BW_SUPERWIN:
      BigWin.shownAmount = CountedAmount();
      if (BigWin.level == 5 && CurrentDone()) {
        StartSequence(2, 4.0f);
        BigWin.step = BW_MEGAWIN;
      }
      return FinishTest();
    case BW_MEGAWIN:
      BigWin.shownAmount = CountedAmount();
      return FinishTest();
    case BW_FINAL:
    default:
      BigWin.shownAmount = BigWin.amount;
      // The final step is run twice. The first run sets ending and stretches the step timer to 1.2
      // seconds, and the second clears up. SkipBigWin sets ending beforehand, so after a skip the
      // first run already clears up.
      if (!BigWin.ending) {
        BigWin.ending = 1;
        BigWin.stepTimer.Start(kFinalPauseSeconds);
        return false;
      }
      RemoveCoins();
      StopSoundClip(media.superWin);
      // A skipped sequence would keep its clip open until the next start.
      for (auto& s : sequences)
        if (s) s->Stop();
      return true;
  }
}

}  // namespace

BigWinThresholds LoadBigWinThresholds() {
  BigWinThresholds out;
  // The index is clamped to the four rows of the tables. Every category other than B3 reads the
  // second table.
  const int32_t index = std::clamp(GetStakeIndex(), 0, 3);
  const int32_t* row = GetMachineCategory() == CATEGORY_B3 ? kThresholdsB3[index] : kThresholdsCB4[index];
  std::copy(row, row + kBigWinThresholdCount, out.t);
  return out;
}

BigWinSequence::BigWinSequence(const char* in, const char* loop, const char* out) : clips{in, loop, out} {}
BigWinSequence::~BigWinSequence() { Stop(); }

// One player serves all three clips of a sequence. The previous clip is closed before the next is
// opened, so a sequence has at most one clip open.
void BigWinSequence::Play(int32_t clip, bool loop) {
  if (player) {
    player->Pause();
    player->Close();
  } else {
    player = std::make_unique<FFMPegPlayer>();
  }
  player->Open(clips[clip]);
  player->SetPositionF(x, y);
  player->Resume();
  player->SetLoop(loop ? 1 : 0);
}

void BigWinSequence::Start(float loopTime) {
  phase = SEQ_IN;
  loopTimer.Start(loopTime);
  Play(0, false);
}

void BigWinSequence::Update(float t) {
  if (phase == SEQ_DONE || !player) return;
  // The player is asked again after its update, so a clip that ends in this frame is followed by
  // the next one in the same call.
  if (player->IsPlaying()) player->Update(t);
  switch (phase) {
    case SEQ_IN:
      if (!player->IsPlaying()) {
        phase = SEQ_LOOP;
        // The loop time counts from here. The timer was given its duration in Start but is not
        // advanced during the in clip.
        loopTimer.Reset();
        Play(1, true);
      }
      break;
    case SEQ_LOOP:
      // The loop clip is cut off when the time is up, wherever it stands, and the out clip
      // follows.
      if (!loopTimer.Advance(t)) {
        phase = SEQ_OUT;
        Play(2, false);
      }
      break;
    case SEQ_OUT:
      if (!player->IsPlaying()) {
        phase = SEQ_DONE;
        Stop();
      }
      break;
    default:
      break;
  }
}

void BigWinSequence::Draw() {
  if (phase == SEQ_DONE || !player) return;
  player->Draw();
}

// The phase is left as it is. A sequence stopped half way is not done, but without a player Update
// and Draw do nothing until the next Start. A second call has no effect.
void BigWinSequence::Stop() {
  if (!player) return;
  player->Pause();
  player->Close();
  player.reset();
}

// Items lie kEffectItemBytes apart, not sizeof(WinCoin), so indexing a WinCoin pointer would land
// inside the wrong item.
WinCoin& CoinAt(void* items, uint32_t i) {
  return *reinterpret_cast<WinCoin*>(static_cast<uint8_t*>(items) +
                                     static_cast<size_t>(i) * kEffectItemBytes);
}

static_assert(sizeof(WinCoin) <= kEffectItemObjectOffset, "a coin must leave the item's owned object alone");

void ResetWinCoin(WinCoin& coin, float x, float y) {
  coin.active = 1;
  coin.life = 10.0f * CosmeticRandom.RandomRange(3.0f, 5.0f);
  coin.startX = x;
  coin.startY = y;
  coin.x = x;
  coin.y = y;
  coin.frame = CosmeticRandom.RandomRange(kFirstCoinSprite, kLastCoinSprite);
  coin.delay = 0.0f;
  coin.spinDown = CosmeticRandom.Random(100) < 50 ? 1 : 0;
  coin.frameTimer = CosmeticRandom.RandomRange(0.0f, 0.5f);
  // The angle is straight up give or take 0.25 radians. At speed 100 and no tilt vx is 0 and vy is
  // -40, upwards because y grows downwards. With ay at 9.8 the coin rises for about 4.1 tenths of
  // a second, some 82 pixels.
  const float a = CosmeticRandom.RandomRange(-0.25f, 0.25f) + 1.5707964f;
  const float s = 10.0f * CosmeticRandom.RandomRange(7.5f, 10.0f);
  coin.vx = std::cos(a) * s;
  coin.vy = std::sin(a) * s * -0.4f;
  coin.ax = 0.0f;
  coin.ay = 9.8f;
}

void InitWinCoins(void* items, uint32_t count, float x, float y, float) {
  BigWin.ending = 0;
  for (uint32_t i = 0; i < count; ++i) {
    WinCoin& coin = CoinAt(items, i);
    ResetWinCoin(coin, x, y);
    if (i == 0) continue;
    // ResetWinCoin has just made the coin active with no delay, so both are overwritten after it.
    // Coin 10 waits 3 to 8 tenths of a second, and the stagger turns the burst into a stream.
    coin.active = 0;
    coin.delay = 0.3f * static_cast<float>(i) + 10.0f * CosmeticRandom.RandomRange(0.0f, 0.5f);
  }
}

bool UpdateWinCoins(void* items, uint32_t count, float t) {
  // Lives, delays and speeds are in tenths of a second, so a frame of 0.02 seconds counts as 0.2.
  const float c = 10.0f * t;
  const float w = static_cast<float>(CoinWidth());
  const float h = static_cast<float>(CoinHeight());
  bool anyActive = false;
  for (uint32_t i = 0; i < count; ++i) {
    WinCoin& coin = CoinAt(items, i);
    if (!coin.active) {
      if (coin.delay > 0.0f) {
        coin.delay -= c;
        if (coin.delay <= 0.0f) {
          coin.delay = 0.0f;
          coin.active = 1;
        }
      }
      // A waiting coin does not count as active for the result. One that died during the ending
      // has no delay left and stays inactive, which is how the fountain runs dry.
      continue;
    }
    anyActive = true;
    coin.x += coin.vx * c;
    coin.y += coin.vy * c;
    coin.vx += coin.ax * c;
    coin.vy += coin.ay * c;
    // The speed is turned only while the coin moves outwards. Without that test a coin still
    // beyond the edge in the next frame would be turned back out again.
    if ((coin.x < 0.0f && coin.vx < 0.0f) ||
        (coin.x > static_cast<float>(kWindowWidth) - w && coin.vx > 0.0f))
      coin.vx = -0.8f * coin.vx;
    if ((coin.y > static_cast<float>(kWindowHeight) - h && coin.vy > 0.0f) ||
        (coin.y < 0.0f && coin.vy < 0.0f))
      coin.vy = -0.7f * coin.vy;
    coin.life -= c;
    if (coin.life < 0.0f) {
      if (BigWin.ending)
        coin.active = 0;
      else
        ResetWinCoin(coin, coin.startX, coin.startY);
      continue;
    }
    coin.frameTimer -= c;
    // A long frame may step through several sprites. Each lasts half a tenth of a second, and the
    // sprite wraps round at either end of the range.
    while (coin.frameTimer <= 0.0f) {
      coin.frameTimer += 0.5f;
      if (coin.spinDown)
        coin.frame = coin.frame <= kFirstCoinSprite ? kLastCoinSprite : coin.frame - 1;
      else
        coin.frame = coin.frame >= kLastCoinSprite ? kFirstCoinSprite : coin.frame + 1;
    }
  }
  return anyActive;
}

void DrawWinCoins(void* items, uint32_t count) {
  const int w = CoinWidth();
  for (uint32_t i = 0; i < count; ++i) {
    const WinCoin& coin = CoinAt(items, i);
    if (!coin.active) continue;
    const int frame = std::clamp(coin.frame, kFirstCoinSprite, kLastCoinSprite);
    // Narrower frames of the spin are centred in the first sprite's width, so the coin turns about
    // its middle: 40 against 10 gives 15 pixels.
    const int dx = (w - GetSpriteWidth(frame)) / 2;
    // The alpha follows the life once it is below 1, so a coin fades out over its last tenth of a
    // second.
    DrawSpriteTinted(frame, static_cast<int>(coin.x) + dx, static_cast<int>(coin.y), 1.0f, 1.0f, 1.0f,
                     std::min(coin.life, 1.0f));
  }
}

BigWinSequence* GetBigWinSequence(int32_t i) { return i >= 0 && i < 3 ? sequences[i].get() : nullptr; }

void OpenBigWin() {
  media.superWin = LoadSoundClip(kSuperWinSound);
  media.font = std::make_unique<TextureFont>(kBigWinFont, true);
  for (int i = 0; i < 3; ++i)
    sequences[i] = std::make_unique<BigWinSequence>(kClipNames[i][0], kClipNames[i][1], kClipNames[i][2]);
  BigWin = BigWinCelebration{};
  GameLog.Printf("BIG WIN OPEN COMPLETE\n");
}

void CloseBigWin() {
  // Effects outlive the game's close; the fountains are the game's own.
  RemoveCoins();
  ReleaseSoundClip(media.superWin);
  media.superWin = 0;
  media.font.reset();
  // BigWin.current only points into sequences, so it is cleared before they are destroyed.
  BigWin.current = nullptr;
  for (auto& s : sequences) s.reset();
}

// Strictly above the threshold, while the level in StartBigWin includes it: with a t[3] of 1000, a
// win of 1000 would reach level 3 but is not big.
bool IsBigWin(int32_t win) { return win > LoadBigWinThresholds().t[3]; }

void StartBigWin(int32_t win) {
  CabinetInterface* cabinet = GetCabinetInterface();
  if (cabinet) win = std::min(win, cabinet->GetMaxPrize());
  BigWin.shownAmount = 0;
  const BigWinThresholds th = LoadBigWinThresholds();
  BigWin.amount = win;
  const int32_t* t = th.t;
  // Tested from the top down, so the highest threshold reached wins. In the first row 1999 gives
  // level 3, 2000 level 4 and 3000 level 5.
  BigWin.level = win >= t[5] ? 5 : win >= t[4] ? 4 : win >= t[3] ? 3 : win >= t[2] ? 2 : win >= t[1] ? 1 : 0;
  BigWin.current = nullptr;
  if (BigWin.level >= 3) {
    StartSequence(0, BigWin.level == 5 ? 4.5f : BigWin.level == 4 ? 6.75f : 13.5f);
    PlaySoundClip(media.superWin);
    BigWin.countUpTimer.Start(kCountUpSeconds);
  }
  // Fountains still running from an earlier celebration go first, as their ids are overwritten
  // below.
  RemoveCoins();
  BigWin.ending = 0;
  if (BigWin.level >= 2) {
    BigWin.coinsOn = 1;
    const float w = static_cast<float>(CoinWidth());
    const float centre = static_cast<float>(kWindowWidth) / 2.0f;
    // The position is a coin's left edge, hence the half width. The inset moves both fountains
    // outwards: with coins 64 wide in a window of 1024 they start at 93 and 867.
    BigWin.coinEffects[0] =
        CreateEffect(InitWinCoins, UpdateWinCoins, DrawWinCoins, kCoinsPerFountain,
                     centre - kFountainSpread - w / 2.0f - kFountainInset, kFountainY, 0.0f, 0);
    BigWin.coinEffects[1] =
        CreateEffect(InitWinCoins, UpdateWinCoins, DrawWinCoins, kCoinsPerFountain,
                     centre + kFountainSpread - w / 2.0f + kFountainInset, kFountainY, 0.0f, 0);
  } else {
    BigWin.coinsOn = 0;
  }
  BigWin.stepTimer.Start(kStepSeconds);
  BigWin.step = BW_START;
  SetSecondScreenMode(2);
}

bool UpdateBigWin(float t) {
  if (BigWin.current) BigWin.current->Update(t);
  BigWin.countUpTimer.Advance(t);
  bool ended = false;
  if (!BigWin.stepTimer.Advance(t)) {
    BigWin.stepTimer.Reset();
    ended = Step();
  }
  // The start button is ignored once the final step is reached, so pressing it does not shorten
  // the pause.
  if (!ended && BigWin.step < BW_FINAL && PollButtonInput(BTN_START)) SkipBigWin();
  return ended;
}

void SkipBigWin() {
  BigWin.shownAmount = BigWin.amount;
  BigWin.step = BW_FINAL;
  // Set ahead of the final step, this drops the 1.2 second pause: the next run of Step clears up
  // and ends.
  BigWin.ending = 1;
  StopSoundClip(media.superWin);
}

void DrawBigWin() {
  if (BigWin.step >= BW_BIGWIN && BigWin.step <= BW_MEGAWIN && BigWin.current) BigWin.current->Draw();
  // Asks for the amount to be drawn in this frame. BigWinAmountPending reports the request and
  // DrawBigWinAmount clears it, even when there is no font.
  BigWin.drawAmount = 1;
  if (CabinetInterface* cabinet = GetCabinetInterface()) {
    if (BigWin.step < BW_FINAL)
      cabinet->LampOn(kBigWinLamp);
    else
      cabinet->LampOff(kBigWinLamp);
  }
}

const char* FormatBigWinAmount(char* out, int size) { return FormatMoneyText(out, size, BigWin.shownAmount); }

void DrawBigWinAmount() {
  if (media.font) {
    char text[24];
    FormatBigWinAmount(text, sizeof text);
    media.font->Print((kWindowWidth - media.font->TextWidth(text)) / 2, kBigWinAmountY, "%s", text);
  }
  BigWin.drawAmount = 0;
}

bool BigWinAmountPending() { return BigWin.drawAmount != 0; }
