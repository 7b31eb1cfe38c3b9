// The big-win celebration: full-screen clip sequences (big win, then super
// win and mega win for larger wins), two fountains of spinning coins and the
// amount counting up in a large font. A win is big above the fourth of seven
// thresholds of the category and stake; the level it reaches (3, 4 or 5)
// decides how many sequences play. The state machine reaches it only from
// the gamble check, which nothing enters, so only tests and the demo start
// it. Main thread only, with the main screen's GL context current.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/base/timers.h"
#include "game/common/sprite_ids.h"

class VideoPlayer;

enum BigWinStep : uint16_t {
  BW_START = 0,
  BW_BIGWIN = 1,
  BW_SUPERWIN = 5,
  BW_MEGAWIN = 6,
  BW_FINAL = 7,
};

inline constexpr int32_t kBigWinThresholdCount = 7;
struct BigWinThresholds {
  int32_t t[kBigWinThresholdCount] = {};
};
// The thresholds of the category and stake index in force.
BigWinThresholds LoadBigWinThresholds();

// One clip sequence: its in clip once, its loop clip for the loop time, its
// out clip once.
class BigWinSequence {
 public:
  enum Phase : int32_t { SEQ_IN = 0, SEQ_LOOP = 1, SEQ_OUT = 2, SEQ_DONE = 3 };
  BigWinSequence(const char* in, const char* loop, const char* out);
  ~BigWinSequence();
  BigWinSequence(const BigWinSequence&) = delete;
  BigWinSequence& operator=(const BigWinSequence&) = delete;

  void Start(float loopTime);
  void Update(float t);
  void Draw();
  bool IsDone() const { return phase == SEQ_DONE; }
  // Stops and releases the player (the celebration's end, the close).
  void Stop();

  int32_t phase = SEQ_DONE;
  float x = 113.0f, y = 0.0f;
  GameTimer loopTimer;
  std::unique_ptr<VideoPlayer> player;
  const char* clips[3];

 private:
  void Play(int32_t clip, bool loop);
};

// One coin of a fountain, the layout of an effect item.
struct WinCoin {
  uint8_t active;
  float life;  // tenths of a second
  float startX, startY;
  float x, y;
  int32_t spinDown;
  float vx, vy;
  float ax, ay;
  int32_t frame;  // sprite 167 to 177
  float delay;    // tenths of a second before an inactive coin starts
  float frameTimer;
};
inline constexpr int32_t kCoinsPerFountain = 30;
// The coin effect's callbacks.
void InitWinCoins(void* items, uint32_t count, float x, float y, float z);
bool UpdateWinCoins(void* items, uint32_t count, float t);
void DrawWinCoins(void* items, uint32_t count);
void ResetWinCoin(WinCoin& coin, float x, float y);
// The coin at index i of an effect's items.
WinCoin& CoinAt(void* items, uint32_t i);

struct BigWinCelebration {
  uint16_t step = BW_START;
  int32_t level = 0;
  int32_t amount = 0;
  int32_t shownAmount = 0;
  uint8_t coinsOn = 0;
  // The coins stop coming back; the final pause has begun.
  uint8_t ending = 0;
  uint8_t drawAmount = 0;
  BigWinSequence* current = nullptr;
  uint64_t coinEffects[2] = {};
  GameTimer stepTimer;
  GameTimer countUpTimer;
};
extern BigWinCelebration BigWin;
// The three sequences (big, super, mega win), null before the open.
BigWinSequence* GetBigWinSequence(int32_t i);

// Where the fountains start and where the amount is centred, inside the
// 1024-pixel window.
inline constexpr float kFountainY = 142.0f;
inline constexpr int32_t kBigWinAmountY = 512;

void OpenBigWin();
void CloseBigWin();
// The win is above t3.
bool IsBigWin(int32_t win);
// The win capped at the maximum prize, classified, and its celebration begun.
void StartBigWin(int32_t win);
// MG_BIGWINANIM, every frame: true once, when the celebration has ended.
bool UpdateBigWin(float t);
// The start button or a click: the full amount, and the end at the next step.
void SkipBigWin();
// The game's drawing in MG_BIGWINANIM: the clip, lamp 6, the amount's turn.
void DrawBigWin();
// The amount as the render prints it.
const char* FormatBigWinAmount(char* out, int size);
