/*
 * Feeds scripted mouse, touch and key events into the input module and checks what the Input and
 * Gestures calls report after each engine step. Events queued on the script take effect at the
 * next Step, which turns them into the state for that frame. Pressed, released, Began and Ended
 * therefore hold for one frame, while held states last until the matching release.
 */
#include <gtest/gtest.h>

#include "engine/input/input.h"

namespace duckrail {
namespace {

class InputTest : public ::testing::Test {
 protected:
  // The module is installed into engine, so engine must stay declared before module: members are
  // built in declaration order, whatever this list says.
  InputTest() : module(InstallInput(engine, std::make_unique<ScriptedInputSource>())) {}
  ScriptedInputSource& Script() { return *module.Scripted(); }
  Engine engine;
  InputModule& module;
};

TEST_F(InputTest, MouseIsThePrimaryPointerAndASimulatedFinger) {
  std::vector<glm::vec2> deltas;
  // The callback writes to the local deltas by reference, so it has to be unsubscribed before the
  // test returns.
  const int token = Gestures::Subscribe([&](const std::vector<GestureFinger>& fingers) {
    ASSERT_EQ(fingers.size(), 1u);
    EXPECT_TRUE(fingers[0].isMouse);
    deltas.push_back(fingers[0].screenDelta);
  });
  Script().MouseDown({100, 200});
  engine.Step(0.016f);
  EXPECT_TRUE(Input::PrimaryPressed());
  EXPECT_TRUE(Input::PrimaryHeld());
  EXPECT_EQ(Input::PointerPosition(), glm::vec2(100, 200));
  Script().MouseMove({110, 190});
  engine.Step(0.016f);
  EXPECT_FALSE(Input::PrimaryPressed());
  EXPECT_TRUE(Input::PrimaryHeld());
  Script().MouseUp({110, 190});
  engine.Step(0.016f);
  EXPECT_TRUE(Input::PrimaryReleased());
  EXPECT_FALSE(Input::PrimaryHeld());
  engine.Step(0.016f);  // no finger down: no event
  // The press gives a zero delta and the move gives 110 - 100 = 10 and 190 - 200 = -10. The
  // release frame adds no entry.
  EXPECT_EQ(deltas, (std::vector<glm::vec2>{{0, 0}, {10, -10}}));
  Gestures::Unsubscribe(token);
}

TEST_F(InputTest, TouchPhasesDeltasAndTheFirstTouchAsPrimary) {
  Script().TouchDown(7, {10, 10});
  engine.Step(0.016f);
  ASSERT_EQ(Input::TouchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
  EXPECT_TRUE(Input::PrimaryPressed());
  Script().TouchMove(7, {15, 30});
  Script().TouchDown(8, {300, 300});
  engine.Step(0.016f);
  ASSERT_EQ(Input::TouchCount(), 2);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Moved);
  // The delta is taken from the previous frame's position: 15 - 10 = 5 and 30 - 10 = 20.
  EXPECT_EQ(Input::GetTouch(0).deltaPosition, glm::vec2(5, 20));
  EXPECT_EQ(Input::GetTouch(1).phase, TouchPhase::Began);
  EXPECT_FALSE(Input::PrimaryPressed());  // the second finger is not the primary pointer
  EXPECT_EQ(Input::PointerPosition(), glm::vec2(15, 30));
  engine.Step(0.016f);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Stationary);
  Script().TouchUp(7, {15, 30});
  engine.Step(0.016f);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
  EXPECT_TRUE(Input::PrimaryReleased());
  engine.Step(0.016f);
  // An ended touch stays listed for the frame of its lift, so that Ended can be read, and is gone
  // one frame later. Finger 8 is the one left.
  EXPECT_EQ(Input::TouchCount(), 1);
}

TEST_F(InputTest, TouchesKeepTheOrderTheyWentDownInThoughIdsComeBack) {
  auto ids = [] {
    std::vector<int> out;
    for (int i = 0; i < Input::TouchCount(); ++i) out.push_back(Input::GetTouch(i).fingerId);
    return out;
  };
  Script().TouchDown(3, {1, 1});
  Script().TouchDown(1, {2, 2});
  Script().TouchDown(2, {3, 3});
  engine.Step(0.016f);
  EXPECT_EQ(ids(), (std::vector<int>{3, 1, 2}));
  // Finger 3 lifts and comes down again within one frame: a new touch, now the last one.
  Script().TouchUp(3, {1, 1});
  // The old touch of finger 3 gives way to the new one instead of being listed beside it as Ended,
  // so an id appears once in the list.
  Script().TouchDown(3, {9, 9});
  Script().TouchUp(1, {2, 2});
  engine.Step(0.016f);
  EXPECT_EQ(ids(), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
  EXPECT_EQ(Input::GetTouch(2).phase, TouchPhase::Began);
  Script().TouchDown(1, {4, 4});
  engine.Step(0.016f);
  // Finger 1's ended entry has been dropped before its new touch is added, so it joins at the back
  // rather than taking its old place.
  EXPECT_EQ(ids(), (std::vector<int>{2, 3, 1}));
}

TEST_F(InputTest, KeysAndTimedScriptEvents) {
  // The event is held back until the third step from here, so the first two must leave the key up.
  Script().PushAt(3, {InputEvent::Kind::KeyDown, keys::kSpace, {}});
  engine.Step(0.016f);
  engine.Step(0.016f);
  EXPECT_FALSE(Input::GetKey(keys::kSpace));
  engine.Step(0.016f);
  EXPECT_TRUE(Input::GetKeyDown(keys::kSpace));
  engine.Step(0.016f);
  EXPECT_FALSE(Input::GetKeyDown(keys::kSpace));
  EXPECT_TRUE(Input::GetKey(keys::kSpace));
  Script().KeyUp(keys::kSpace);
  engine.Step(0.016f);
  EXPECT_TRUE(Input::GetKeyUp(keys::kSpace));
  EXPECT_FALSE(Input::GetKey(keys::kSpace));
}

}  // namespace
}  // namespace duckrail
