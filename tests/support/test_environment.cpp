// Every test program finds the generated data folder, the sources and the
// build tree when run by hand, outside ctest: the tree it was built in gives
// the defaults, and an environment variable of the same name, as ctest sets
// them, still wins. Set before main, so that every test and fixture reads
// them with getenv as before.
//
// A skipped GoogleTest case exits 0 like a passed one. At its end a program
// that skipped a case and failed none says so in one line, which ctest's skip
// rule reads; a program with a failure never prints it, so that a skip
// cannot hide a failure beside it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace {

class SkipNotice : public ::testing::EmptyTestEventListener {
  void OnTestProgramEnd(const ::testing::UnitTest& unit) override {
    if (unit.skipped_test_count() > 0 && unit.Passed())
      std::printf("TEST PROGRAM SKIPPED %d OF %d TESTS\n", unit.skipped_test_count(),
                  unit.test_to_run_count());
    std::fflush(stdout);
  }
};

const bool kDefaultsSet = [] {
  setenv("GAME_DATA_DIR", GAME_DEFAULT_DATA_DIR, 0);
  setenv("GAME_SOURCE_DIR", GAME_DEFAULT_SOURCE_DIR, 0);
  setenv("GAME_BUILD_DIR", GAME_DEFAULT_BUILD_DIR, 0);
  ::testing::UnitTest::GetInstance()->listeners().Append(new SkipNotice);
  return true;
}();

}  // namespace
