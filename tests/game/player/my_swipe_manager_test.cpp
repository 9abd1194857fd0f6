/*
 * Drives the swipe manager with scripted touch and mouse input, one frame per step, and reads back
 * its state. Both inputs need more than 10 pixels to swipe, but a touch is measured from its
 * previous frame and the mouse from its press point. Releasing either one clears the delta.
 */
#include <gtest/gtest.h>

#include "engine/core/scene.h"
#include "game/player/my_swipe_manager.h"
#include "tests/support/scene_fixture.h"

namespace duckrail {
namespace {

constexpr float kFrame = 1.0f / 60.0f;

class MySwipeManagerTest : public SceneFixture {
 protected:
  MySwipeManager& Make() {
    Game();
    GetEngine().ResetScene();
    return CreateObject("Swipe").AddComponent<MySwipeManager>();
  }
};

TEST_F(MySwipeManagerTest, ATouchSwipesOnItsOwnMovementOfTheFrame) {
  MySwipeManager& swipe = Make();
  EXPECT_TRUE(swipe.Tap());  // held before any input
  Script().TouchDown(1, {100, 100});
  Step(kFrame);
  // This differs from the mouse, whose press already counts as holding in its first frame.
  EXPECT_FALSE(swipe.Holding());  // a touch in its first frame changes nothing
  EXPECT_FALSE(swipe.IsSwiping());

  struct Case {
    glm::vec2 move;
    bool left, right, up, down;
  };
  glm::vec2 at{100, 100};
  for (const Case c :
       {Case{{10, 0}, false, false, false, false},  // exactly 10: no swipe
        Case{{-11, 0}, true, false, false, false},  // any longer drag is
        Case{{0, 12}, false, false, true, false}, Case{{0, -12}, false, false, false, true},
        Case{{12, 12}, false, false, true, false},  // a tie counts as vertical
        Case{{12, -12}, false, false, false, true}}) {
    // Moves add up, so each case starts where the last one ended: after +10, the -11 leaves the
    // finger 1 pixel left of its start, yet it swipes because only the frame's own movement
    // counts.
    at += c.move;
    // Cleared for each case so that the line count below covers one frame: one line for a swipe,
    // none otherwise.
    log.Clear();
    Script().TouchMove(1, at);
    Step(kFrame);
    EXPECT_TRUE(swipe.Holding());
    EXPECT_EQ(swipe.SwipeDelta(), c.move);
    EXPECT_EQ(swipe.SwipeLeft(), c.left) << c.move.x << "," << c.move.y;
    EXPECT_EQ(swipe.SwipeRight(), c.right);
    EXPECT_EQ(swipe.SwipeUp(), c.up);
    EXPECT_EQ(swipe.SwipeDown(), c.down);
    EXPECT_EQ(swipe.IsSwiping(), c.left || c.right || c.up || c.down);
    EXPECT_EQ(log.Lines().size(), swipe.IsSwiping() ? 1u : 0u);
  }
  log.Clear();
  Script().TouchUp(1, at);
  Step(kFrame);
  EXPECT_EQ(log.Count("Touch End"), 1);
  EXPECT_EQ(swipe.SwipeDelta(), glm::vec2(0.0f));
  EXPECT_EQ(swipe.startTouch, glm::vec2(0.0f));
  EXPECT_FALSE(swipe.Tap());
}

TEST_F(MySwipeManagerTest, TheMouseSwipesOnTheDistanceFromThePressPoint) {
  MySwipeManager& swipe = Make();
  Script().MouseMove({200, 200});
  Script().MouseDown({200, 200});
  Step(kFrame);
  EXPECT_TRUE(swipe.Holding());
  EXPECT_EQ(swipe.startTouch, glm::vec2(200, 200));
  for (int frame = 0; frame < 3; ++frame) {
    // The x values are 194, 191 and 188, so 6, 9 and 12 pixels from the press. No single frame
    // moves more than 6, so only the total distance can pass the threshold.
    Script().MouseMove({194.0f - 3.0f * frame, 201});
    Step(kFrame);
  }
  EXPECT_TRUE(swipe.SwipeLeft());  // 12 pixels left of the press point
  Step(kFrame);
  EXPECT_TRUE(swipe.SwipeLeft());  // and again while the button stays down
  Script().MouseUp({188, 201});
  Step(kFrame);
  EXPECT_FALSE(swipe.IsSwiping());
  EXPECT_EQ(swipe.SwipeDelta(), glm::vec2(0.0f));
  EXPECT_FALSE(swipe.Tap());
}

}  // namespace
}  // namespace duckrail
