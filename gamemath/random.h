// Random sources: every random decision of the game is drawn through
// GameRandom (anything that touches a game's result) or CosmeticRandom
// (presentation only). Both draw from the one MT19937 state of the program;
// CosmeticRandom runs on the 15-bit C-library generator from game open on, so
// that presentation never consumes the game's sequence. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class LogFile;

// The shared MT19937 state (the published reference generator).
void SeedState(uint32_t seed);
void SeedStateByArray(const uint32_t key[4]);
void GenerateState();
// The next tempered 32-bit word; regenerates the state when it is used up.
// The shared state, for the inline draws below; only random.cpp writes it
// otherwise.
namespace mt_state {
inline constexpr int32_t kWords = 624;
extern uint32_t words[kWords];
extern int32_t position;
}  // namespace mt_state

// The next tempered word of the shared state.
inline uint32_t NextStateWord() {
  if (mt_state::position >= mt_state::kWords) GenerateState();
  uint32_t y = mt_state::words[mt_state::position++];
  y ^= y >> 11;
  y ^= (y << 7) & 0x9d2c5680u;
  y ^= (y << 15) & 0xefc60000u;
  y ^= y >> 18;
  return y;
}

// A draw's real turned into an integer, saturating at the ends of int32.
inline int32_t TruncToInt32(double x) {
  if (x >= 2147483647.0) return INT32_MAX;
  if (x <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(x);
}

// The time and tick counts a RandomSource construction seeds from: calendar
// seconds (low 32 bits) and milliseconds since system start, and the
// operating-system entropy mixed into the seed key. Tests fix them: while
// either clock is fixed, the entropy is the `entropy` function's words, or
// none (zeros) when it is null, so a fixed clock gives a fixed seed.
struct SeedClock {
  uint32_t (*seconds)();
  uint32_t (*ticks)();
  void (*entropy)(uint32_t words[4]) = nullptr;
};
// Null functions restore the system clocks and entropy.
void SetSeedClock(SeedClock clock);

// Draws 32-bit words from the shared state.
class MTRand_int32 {
 public:
  virtual ~MTRand_int32() = default;
  uint32_t NextWord() { return NextStateWord(); }
};

// Adds the 53-bit real in [0, 1), which it can record and play back.
class MTRand53 : public MTRand_int32 {
 public:
  // Every draw of the game comes through here: without recording or
  // playback it is two words of the state, inline.
  double Next() {
    if (recording_ || playback_) return NextNoted();
    const uint32_t a = NextStateWord() >> 5;
    const uint32_t b = NextStateWord() >> 6;
    return (a * 67108864.0 + b) * (1.0 / 9007199254740992.0);
  }

  // Recording appends every drawn real; playback returns the recorded reals
  // in order from the first and, once they are used up, switches itself off.
  void SetRecording(bool on) { recording_ = on; }
  void StartPlayback() {
    playback_ = !recorded_.empty();
    readIndex_ = 0;
  }
  const std::vector<double>& Recorded() const { return recorded_; }

 private:
  double NextNoted();

  std::vector<double> recorded_;
  size_t readIndex_ = 0;
  bool recording_ = false;
  bool playback_ = false;
};

// One draw as a trace records it: integer draws give [lo, lo + width) and
// their result; real draws give their range and value. Random(n) and
// RandomRange(0, n - 1) record alike, since they give the same value from
// the same generator step.
struct RandomDraw {
  double lo = 0;
  double width = 0;
  double value = 0;
  bool operator==(const RandomDraw&) const = default;
};

class RandomSource {
 public:
  // Seeds the shared state: with 5489 the first time, then by array from the
  // time, the C generator (srand'ed with the time) and the tick count, each
  // key word mixed with a word of operating-system entropy. Every
  // construction re-seeds, so the last source built decides the state.
  RandomSource();
  ~RandomSource();
  RandomSource(const RandomSource&) = delete;
  RandomSource& operator=(const RandomSource&) = delete;

  // Integer in [0, n); 0 for n of 0 or 1.
  int32_t Random(int32_t n) {
    if (Plain()) return TruncToInt32(generator_.Next() * n);
    return RandomNoted(n);
  }
  // Integer in [lo, hi], both ends included (truncated toward zero, so a
  // range below zero favours 0); the range 0 to -1 yields 0.
  int32_t RandomRange(int32_t lo, int32_t hi) {
    // The width in double: hi - lo + 1 overflows int32 for the widest ranges.
    if (Plain()) return TruncToInt32(generator_.Next() * (static_cast<double>(hi) - lo + 1.0) + lo);
    return RandomRangeNoted(lo, hi);
  }
  // Real in [0, x).
  double RandomReal(double x);
  // Real in [lo, hi).
  float RandomRange(float lo, float hi);

  // When on, every draw uses the 15-bit C generator instead of MT19937.
  void SetCRandMode(bool on) {
    cRandMode_ = on;
    NoteMode();
  }
  bool CRandMode() const { return cRandMode_; }

  // Recording appends every integer draw (and the bits of every float range
  // draw); playback returns them in order from the first, whatever the
  // bounds, and switches recording and playback off once they are used up.
  void Record(int32_t value);
  void SetRecording(bool on) {
    recording_ = on;
    NoteMode();
  }
  void StartPlayback() {
    playback_ = true;
    readIndex_ = 0;
    NoteMode();
  }
  bool Playback() const { return playback_; }
  const std::vector<int32_t>& Recorded() const { return recorded_; }
  // Forgets the recorded draws (tests script a fresh sequence with it).
  void ClearRecorded() {
    recorded_.clear();
    readIndex_ = 0;
    playback_ = false;
    NoteMode();
  }

  // Logs every draw to the given log, which the source then owns; null
  // switches logging off.
  void SetLog(std::unique_ptr<LogFile> log);

  // Appends every draw made from here on (its lower end, its width and what
  // it gave) to the given list; null stops. A check that two ways of playing
  // a game take the same draws in the same order compares these lists.
  void SetDrawTrace(std::vector<RandomDraw>* trace) {
    trace_ = trace;
    NoteMode();
  }

  MTRand53& Generator() { return generator_; }

 private:
  // No other generator, playback, recording, trace or log: a draw is the
  // generator's real and nothing else. Every draw asks, so the answer is
  // kept, made again whenever one of those modes changes.
  bool Plain() const { return plain_; }
  void NoteMode() { plain_ = !cRandMode_ && !playback_ && !recording_ && !trace_ && !logging_; }
  int32_t RandomNoted(int32_t n);
  int32_t RandomRangeNoted(int32_t lo, int32_t hi);
  double Unit();
  int32_t PlayBack();

  std::vector<int32_t> recorded_;
  size_t readIndex_ = 0;
  bool recording_ = false;
  bool playback_ = false;
  MTRand53 generator_;
  bool logging_ = false;
  bool cRandMode_ = false;
  std::unique_ptr<LogFile> log_;
  std::vector<RandomDraw>* trace_ = nullptr;
  bool plain_ = true;
};

// The game's outcomes, features, pots and bonus values.
extern RandomSource GameRandom;
// Presentation only; switched to the C generator at game open.
extern RandomSource CosmeticRandom;
