// The MT19937 code follows the published reference generator step for step,
// so that a seed gives the reference sequence bit for bit.
#include "gamemath/random.h"

#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>
#include <limits>
#include <utility>

#include "engine/files/log_file.h"
#include "engine/files/trace.h"
#include "engine/sys/system.h"
#include "gamemath/crt_rand.h"

namespace {

constexpr int kStateWords = 624;
constexpr int kShift = 397;
constexpr uint32_t kMatrix = 0x9908b0dfu;
constexpr uint32_t kUpperMask = 0x80000000u;
constexpr uint32_t kLowerMask = 0x7fffffffu;

// One state for the whole program. Constant-initialised, so it exists before
// any static RandomSource is constructed, whatever the order of files.
static_assert(kStateWords == mt_state::kWords);
uint32_t (&stateWords)[kStateWords] = mt_state::words;
int32_t& statePosition = mt_state::position;
constinit bool stateSeeded = false;

uint32_t SystemSeconds() { return static_cast<uint32_t>(std::time(nullptr)); }

uint32_t SystemTicks() {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now().time_since_epoch());
  return static_cast<uint32_t>(ms.count());
}

constinit SeedClock seedClock = {nullptr, nullptr};

// The clock values alone are a few guessable bits for a game that moves
// money, so every key word is mixed with entropy from the operating system.
// A fixed clock (tests) fixes the entropy too.
void SeedEntropy(uint32_t words[4]) {
  if (seedClock.seconds || seedClock.ticks) {
    if (seedClock.entropy) {
      seedClock.entropy(words);
    } else {
      for (int i = 0; i < 4; ++i) words[i] = 0;
    }
    return;
  }
  if (!ReadSystemEntropy(words, 4 * sizeof(uint32_t)))
    TraceLog("No entropy from the system: the random seed comes from the clock alone\n");
}

uint32_t SeedSeconds() { return seedClock.seconds ? seedClock.seconds() : SystemSeconds(); }
uint32_t SeedTicks() { return seedClock.ticks ? seedClock.ticks() : SystemTicks(); }

// Truncation toward zero, kept inside int32 where a real lies at the very edge
// of the range (a cast outside it would be undefined).
}  // namespace

constinit uint32_t mt_state::words[mt_state::kWords] = {};
constinit int32_t mt_state::position = mt_state::kWords;

void SeedState(uint32_t seed) {
  stateWords[0] = seed;
  for (int i = 1; i < kStateWords; ++i) {
    const uint32_t prev = stateWords[i - 1];
    stateWords[i] = 1812433253u * (prev ^ (prev >> 30)) + static_cast<uint32_t>(i);
  }
  statePosition = kStateWords;
}

void SeedStateByArray(const uint32_t key[4]) {
  constexpr int kKeyLength = 4;
  SeedState(19650218u);
  int i = 1, j = 0;
  for (int k = kStateWords; k > 0; --k) {
    const uint32_t prev = stateWords[i - 1];
    stateWords[i] = (stateWords[i] ^ ((prev ^ (prev >> 30)) * 1664525u)) + key[j] + static_cast<uint32_t>(j);
    ++i;
    ++j;
    if (i >= kStateWords) {
      stateWords[0] = stateWords[kStateWords - 1];
      i = 1;
    }
    if (j >= kKeyLength) j = 0;
  }
  for (int k = kStateWords - 1; k > 0; --k) {
    const uint32_t prev = stateWords[i - 1];
    stateWords[i] = (stateWords[i] ^ ((prev ^ (prev >> 30)) * 1566083941u)) - static_cast<uint32_t>(i);
    ++i;
    if (i >= kStateWords) {
      stateWords[0] = stateWords[kStateWords - 1];
      i = 1;
    }
  }
  stateWords[0] = 0x80000000u;
  statePosition = kStateWords;
}

void GenerateState() {
  int k = 0;
  for (; k < kStateWords - kShift; ++k) {
    const uint32_t y = (stateWords[k] & kUpperMask) | (stateWords[k + 1] & kLowerMask);
    stateWords[k] = stateWords[k + kShift] ^ (y >> 1) ^ ((y & 1u) ? kMatrix : 0u);
  }
  for (; k < kStateWords - 1; ++k) {
    const uint32_t y = (stateWords[k] & kUpperMask) | (stateWords[k + 1] & kLowerMask);
    stateWords[k] = stateWords[k + (kShift - kStateWords)] ^ (y >> 1) ^ ((y & 1u) ? kMatrix : 0u);
  }
  const uint32_t y = (stateWords[kStateWords - 1] & kUpperMask) | (stateWords[0] & kLowerMask);
  stateWords[kStateWords - 1] = stateWords[kShift - 1] ^ (y >> 1) ^ ((y & 1u) ? kMatrix : 0u);
  statePosition = 0;
}

void SetSeedClock(SeedClock clock) { seedClock = clock; }

double MTRand53::NextNoted() {
  if (playback_) {
    if (readIndex_ < recorded_.size()) return recorded_[readIndex_++];
    // The recorded reals are used up: draw from the generator again rather
    // than read past the list.
    playback_ = false;
  }
  const uint32_t a = NextStateWord() >> 5;
  const uint32_t b = NextStateWord() >> 6;
  const double x = (a * 67108864.0 + b) * (1.0 / 9007199254740992.0);
  if (recording_) recorded_.push_back(x);
  return x;
}

RandomSource::RandomSource() {
  if (!stateSeeded) {
    SeedState(5489u);
    stateSeeded = true;
  }
  const uint32_t t = SeedSeconds();
  CrtSrand(t);
  // The key's parts are taken in this order: the two C-generator values
  // follow the srand just above.
  uint32_t key[4];
  key[0] = SeedSeconds();
  key[1] = static_cast<uint32_t>(CrtRand());
  key[2] = SeedTicks();
  key[3] = static_cast<uint32_t>(CrtRand());
  uint32_t entropy[4];
  SeedEntropy(entropy);
  for (int i = 0; i < 4; ++i) key[i] ^= entropy[i];
  SeedStateByArray(key);
}

RandomSource::~RandomSource() = default;

double RandomSource::Unit() {
  if (cRandMode_) return CrtRand() / 32768.0;
  return generator_.Next();
}

void RandomSource::Record(int32_t value) { recorded_.push_back(value); }

int32_t RandomSource::PlayBack() {
  if (recorded_.empty()) {
    // Kept from the design: playback without a list still consumes one value
    // of the C generator.
    CrtRand();
    return 0;
  }
  const int32_t value = recorded_[readIndex_++];
  if (readIndex_ >= recorded_.size()) {
    recording_ = false;
    playback_ = false;
    NoteMode();
  }
  return value;
}

int32_t RandomSource::RandomNoted(int32_t n) {
  int32_t result;
  if (cRandMode_) {
    result = TruncToInt32(Unit() * n);
  } else if (playback_) {
    result = PlayBack();
  } else {
    result = TruncToInt32(Unit() * n);
    if (recording_) Record(result);
  }
  if (trace_) trace_->push_back({0, static_cast<double>(n), static_cast<double>(result)});
  if (logging_) log_->Printf("(%d)->%d\n", n, result);
  return result;
}

void RandomSource::SetLog(std::unique_ptr<LogFile> log) {
  log_ = std::move(log);
  logging_ = log_ != nullptr;
  NoteMode();
}

int32_t RandomSource::RandomRangeNoted(int32_t lo, int32_t hi) {
  // The width in double: hi - lo + 1 overflows int32 for the widest ranges.
  const double n = static_cast<double>(hi) - lo + 1.0;
  int32_t result;
  if (cRandMode_) {
    result = TruncToInt32(Unit() * n + lo);
    if (trace_) trace_->push_back({static_cast<double>(lo), n, static_cast<double>(result)});
    return result;
  }
  if (playback_) {
    result = PlayBack();
  } else {
    result = TruncToInt32(Unit() * n + lo);
    if (recording_) Record(result);
  }
  if (trace_) trace_->push_back({static_cast<double>(lo), n, static_cast<double>(result)});
  if (logging_) log_->Printf("RandomRange(%d,%d)->%d\n", lo, hi, result);
  return result;
}

double RandomSource::RandomReal(double x) {
  const double result = Unit() * x;
  if (trace_) trace_->push_back({0, x, result});
  if (logging_) log_->Printf("(%f)->%f\n", x, result);
  return result;
}

float RandomSource::RandomRange(float lo, float hi) {
  float result;
  if (cRandMode_) {
    result = static_cast<float>(Unit() * static_cast<double>(hi - lo) + lo);
  } else if (playback_) {
    const int32_t bits = PlayBack();
    std::memcpy(&result, &bits, sizeof result);
  } else {
    result = static_cast<float>(Unit() * static_cast<double>(hi - lo) + lo);
    if (recording_) {
      int32_t bits;
      std::memcpy(&bits, &result, sizeof bits);
      Record(bits);
    }
  }
  if (trace_) trace_->push_back({lo, static_cast<double>(hi - lo), result});
  if (logging_) log_->Printf("RandomRange(%f,%f)->%f\n", lo, hi, result);
  return result;
}

// Built in this order, so the state at the entry point is the one GameRandom's
// construction seeded.
RandomSource CosmeticRandom;
RandomSource GameRandom;
