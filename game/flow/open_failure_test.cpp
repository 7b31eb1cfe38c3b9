// The game's open when memory runs out: the open fails in order, says what
// failed and ends the program with a failure instead of aborting it.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "game/flow/main_game.h"
#include "game/testing/game_test_support.h"

namespace {

// While armed, every allocation of this size or more fails, as the packs'
// pictures are the first to fail when the address space runs out.
std::atomic<bool> failLarge{false};
constexpr std::size_t kLarge = 256 * 1024;

// Every unaligned form is replaced, so that each allocation is freed by its
// own kind.
void* Allocate(std::size_t size) noexcept {
  if (failLarge.load(std::memory_order_relaxed) && size >= kLarge) return nullptr;
  return std::malloc(size == 0 ? 1 : size);
}
void* AllocateOrThrow(std::size_t size) {
  if (void* p = Allocate(size)) return p;
  throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return AllocateOrThrow(size); }
void* operator new[](std::size_t size) { return AllocateOrThrow(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace {

class OpenFailure : public gametest::GameTest {};

TEST_F(OpenFailure, MemoryRunningOutWhileOpeningFailsTheOpenWithAMessageAndAFailureStatus) {
  host().SetStartWallet(500, 0);
  InitGlobalHWInterface("Velmorant.?", "1.0.15", gametest::TestSettings(host().Port()));
  ASSERT_TRUE(StartGameTestEngine(1));
  engineRunning_ = true;
  testing::internal::CaptureStdout();
  failLarge = true;
  Frames(1);
  failLarge = false;
  const std::string said = testing::internal::GetCapturedStdout();
  EXPECT_NE(said.find("Failed to open the game: out of memory"), std::string::npos) << said;
  EXPECT_TRUE(FramesUntil([] { return TestQuitSeen(); }, 20000)) << "the program ends";
  EXPECT_EQ(TestQuitCode(), 1) << "with a failure, for whoever restarts the game";
  EXPECT_TRUE(Sent("newp").empty()) << "no stake taken";
  // The close after the failed open releases what was left, once more.
  Close();
}

}  // namespace
