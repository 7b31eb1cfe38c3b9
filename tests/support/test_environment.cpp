// Every test program finds the generated data folder, the sources and the
// build tree when run by hand, outside ctest: the tree it was built in gives
// the defaults, and an environment variable of the same name, as ctest sets
// them, still wins. Set before main, so that every test and fixture reads
// them with getenv as before.
#include <cstdlib>

namespace {

const bool kDefaultsSet = [] {
  setenv("GAME_DATA_DIR", GAME_DEFAULT_DATA_DIR, 0);
  setenv("GAME_SOURCE_DIR", GAME_DEFAULT_SOURCE_DIR, 0);
  setenv("GAME_BUILD_DIR", GAME_DEFAULT_BUILD_DIR, 0);
  return true;
}();

}  // namespace
