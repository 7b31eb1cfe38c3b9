/*
 * Runs the effects list with callbacks that log what they see, so a test can compare the whole
 * order of init, update and draw calls with a list of strings. A small number stands for each
 * effect: it goes in as x, init copies it into the items, and update and draw read it back from
 * the first one. KeepAlive, indexed by that number, decides whether the effect goes on. Timers
 * that count themselves show whether the items' objects are deleted along with their effect.
 */
#include "engine/graphics/effects.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/base/timers.h"
#include "engine/render/render_target.h"
#include "engine/testing/standin/test_game.h"
#include "engine/testing/test_engine.h"

namespace {

// What the callbacks saw, in order: "u<value>", "d<value>", "i<value>".
std::vector<std::string> Log;
// What each effect's update answers, by its value; and a hook run inside it.
bool KeepAlive[8];
// Runs before Update returns its answer, so a removal made here happens while the pass stands on
// that effect.
void (*DuringUpdate)(int value) = nullptr;
int ObjectsAlive = 0;

// The list deletes these through a GameTimer pointer; the virtual destructor is what brings the
// count down again.
struct CountedTimer : GameTimer {
  CountedTimer() { ++ObjectsAlive; }
  ~CountedTimer() override { --ObjectsAlive; }
};

// The item of these test effects: its value first, the owned object last.
struct Item {
  int value;
  float frameTime;
  // Fills the gap after the two 4-byte fields so that the pointer lands exactly at
  // kEffectItemObjectOffset.
  uint8_t pad[kEffectItemObjectOffset - 8];
  GameTimer* object;
};
static_assert(sizeof(Item) == kEffectItemBytes);

int ValueOf(void* items) { return static_cast<Item*>(items)->value; }

void Init(void* items, uint32_t count, float x, float, float) {
  auto* it = static_cast<Item*>(items);
  for (uint32_t i = 0; i < count; ++i) {
    it[i].value = static_cast<int>(x);
    // Items with an odd index keep null, so deletion meets both cases. The usual three items own
    // two timers, at 0 and 2.
    it[i].object = i % 2 == 0 ? new CountedTimer : nullptr;
  }
  Log.push_back("i" + std::to_string(static_cast<int>(x)));
}

bool Update(void* items, uint32_t, float frameTime) {
  const int v = ValueOf(items);
  static_cast<Item*>(items)->frameTime = frameTime;
  Log.push_back("u" + std::to_string(v));
  if (DuringUpdate) DuringUpdate(v);
  return KeepAlive[v];
}

void Draw(void* items, uint32_t) { Log.push_back("d" + std::to_string(ValueOf(items))); }

// v indexes KeepAlive, so it must be below 8. The effect's value is ten times v, which tells it
// apart from x.
uint64_t Make(int v, uint32_t count = 3) {
  KeepAlive[v] = true;
  return CreateEffect(Init, Update, Draw, count, static_cast<float>(v), 0.0f, 0.0f, v * 10);
}

int Count() {
  int n = 0;
  for (Effect* e = FirstEffect(); e; e = e->next) ++n;
  return n;
}

class EffectsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log.clear();
    DuringUpdate = nullptr;
  }
  void TearDown() override {
    DuringUpdate = nullptr;
    RemoveEffects(0);
    EXPECT_EQ(ObjectsAlive, 0) << "item objects go with their effects";
  }
};

TEST_F(EffectsTest, NewestFirstAndIdsCountUp) {
  const uint64_t a = Make(1);
  const uint64_t b = Make(2);
  // The id counter runs on from test to test, so only the difference between two ids can be relied
  // on.
  EXPECT_EQ(b, a + 1);
  ASSERT_NE(FirstEffect(), nullptr);
  EXPECT_EQ(FirstEffect()->id, b);
  EXPECT_EQ(FirstEffect()->value, 20);
  EXPECT_EQ(FirstEffect()->count, 3u);
  UpdateEffects(0.02f);
  DrawEffects();
  EXPECT_EQ(Log, (std::vector<std::string>{"i1", "i2", "u2", "u1", "d2", "d1"}));
  EXPECT_FLOAT_EQ(reinterpret_cast<Item*>(FirstEffect()->items)->frameTime, 0.02f);
}

TEST_F(EffectsTest, EndedEffectIsNotDrawnAndGoesInTheNextPass) {
  Make(1);
  Make(2);
  KeepAlive[2] = false;
  UpdateEffects(0.02f);
  DrawEffects();
  // Effect 2 is updated once more and answers false, so u2 is there but d2 is not.
  EXPECT_EQ(Log, (std::vector<std::string>{"i1", "i2", "u2", "u1", "d1"}));
  EXPECT_EQ(Count(), 2) << "still listed until the next update pass";
  EXPECT_EQ(ObjectsAlive, 4);
  // This pass finds effect 2 no longer alive and destroys it without calling its update.
  UpdateEffects(0.02f);
  EXPECT_EQ(Count(), 1);
  EXPECT_EQ(ObjectsAlive, 2) << "its items' objects were deleted";
}

TEST_F(EffectsTest, RemoveById) {
  const uint64_t a = Make(1);
  const uint64_t b = Make(2);
  RemoveEffects(b + 100);
  EXPECT_EQ(Count(), 2) << "an unknown id changes nothing";
  RemoveEffects(a);
  EXPECT_EQ(Count(), 1);
  EXPECT_EQ(FirstEffect()->id, b);
  // Ids are not given out again, so a second removal finds nothing.
  RemoveEffects(a);
  EXPECT_EQ(Count(), 1);
  Make(3);
  RemoveEffects(0);
  EXPECT_EQ(Count(), 0) << "0 empties the list";
  EXPECT_EQ(FirstEffect(), nullptr);
}

TEST_F(EffectsTest, ItemsAreZeroFilled) {
  // Without an init nothing writes to the items before they are checked.
  CreateEffect(nullptr, Update, Draw, 4, 0, 0, 0, 0);
  const uint8_t* items = FirstEffect()->items;
  for (size_t i = 0; i < 4 * kEffectItemBytes; ++i) ASSERT_EQ(items[i], 0) << "byte " << i;
}

TEST_F(EffectsTest, CallbacksMayRemoveEffectsDuringThePass) {
  // The update of effect 2 removes itself, effect 1 (next in the walk) and
  // creates effect 3: nothing freed under the walk, the removed ones are not
  // drawn, and the new one waits for the next pass.
  const uint64_t one = Make(1);
  const uint64_t two = Make(2);
  // Static because a lambda must capture nothing to become a plain function pointer.
  static uint64_t toRemove[2];
  toRemove[0] = two;
  toRemove[1] = one;
  DuringUpdate = [](int v) {
    if (v != 2) return;
    RemoveEffects(toRemove[0]);
    RemoveEffects(toRemove[1]);
    Make(3);
  };
  UpdateEffects(0.02f);
  DrawEffects();
  // Effect 1 was marked before the walk reached it, so u1 is missing. Effect 3 went in at the
  // head, behind the walk: it has no u3, but the draw pass that follows starts at the head and
  // shows it.
  EXPECT_EQ(Log, (std::vector<std::string>{"i1", "i2", "u2", "i3", "d3"}));
  EXPECT_EQ(Count(), 1);
  EXPECT_EQ(ObjectsAlive, 2);

  // Removing everything from inside a pass.
  Log.clear();
  Make(4);
  DuringUpdate = [](int v) {
    if (v == 4) RemoveEffects(0);
  };
  UpdateEffects(0.02f);
  // Effect 3 is still listed behind 4, and the missing u3 shows that it stopped at once.
  EXPECT_EQ(Log, (std::vector<std::string>{"i4", "u4"}));
  EXPECT_EQ(Count(), 0);
}

TEST(EffectsInEngine, FrameLoopUpdatesAfterTheGameAndDrawsOnScreenZero) {
  ScopedTestEngine engine(2);
  ASSERT_TRUE(engine.ok());
  Log.clear();
  static int drawTarget = -1;
  CreateEffect(
      Init, Update,
      [](void* items, uint32_t count) {
        drawTarget = CurrentTarget;
        Draw(items, count);
      },
      1, 6, 0, 0, 0);
  // Set by hand, since this effect is not created through Make; otherwise it would end after its
  // first update.
  KeepAlive[6] = true;
  TestGame.onDraw = [] { SelectRenderTarget(1); };  // the game may leave another screen current
  TestGame.onUpdate = [](WindowHandle, float, float) { Log.push_back("game"); };
  RunTestFrames(2);
  // The hooks sit in a global object and would otherwise stay set for later tests.
  TestGame.onDraw = nullptr;
  TestGame.onUpdate = nullptr;
  EXPECT_EQ(Log, (std::vector<std::string>{"i6", "game", "u6", "d6", "game", "u6", "d6"}));
  EXPECT_EQ(drawTarget, 0);
  // This test has no fixture to empty the list for it.
  RemoveEffects(0);
  EXPECT_EQ(ObjectsAlive, 0);
}

}  // namespace
