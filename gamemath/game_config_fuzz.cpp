// Feeds arbitrary documents to the "GameConfig.xml" reader; every setting
// must stay within its documented values.
#include <cstdlib>

#include "gamemath/game_config.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ApplyGameConfig(reinterpret_cast<const char*>(data), size);
  if (AutoplayMode != AUTOPLAY_UNLIMITED && AutoplayMode != AUTOPLAY_COUNTER) std::abort();
  if (MaxStakeShown < 100) std::abort();
  return 0;
}
