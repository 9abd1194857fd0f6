// Level 1 on screen: the shoot tutorial (at rest and mid-tap), ducks in flight under the HUD, a
// hit with its feedback, and the shot duck's ragdoll falling, rendered offscreen and written as
// PNGs to $DUCKRAIL_SHOT_DIR (or a temporary directory).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "autoplay/hunter_bot.h"
#include "engine/core/scene.h"
#include "engine/core/screen.h"
#include "engine/render/camera.h"
#include "engine/render/render_module.h"
#include "game/ducks/duck_controller.h"
#include "game/level/game_manager.h"
#include "tests/e2e/e2e_fixture.h"

namespace duckrail {
namespace {

using LevelOneScreenshots = ScreenshotFixture;

TEST_F(LevelOneScreenshots, TutorialDucksInFlightAndARagdollFalling) {
  ASSERT_TRUE(LoadScene(1));
  Step(kFrame, 3);
  Shot("1-shoot-tutorial.png");
  Step(kFrame, 30);  // the hand comes down on the button
  Shot("1b-shoot-tutorial-tap.png");

  const glm::vec2 button = *HunterBot::ShootButton();
  Script().MouseMove(button);
  Step(kFrame);
  Script().MouseDown(button);
  Step(kFrame);
  Script().MouseUp(button);
  // Platform 1's ducks are on their way 1.5 s after the hunter's first segment is set up;
  // wait until two of them are on the screen.
  auto onScreen = [] {
    int n = 0;
    const Camera* camera = Camera::Main();
    for (DuckController* duck : ActiveScene().FindAll<DuckController>()) {
      const glm::vec3 p = camera->WorldToScreen(duck->GetTransform().Position());
      const glm::vec2 size = Screen::Size();
      n += p.z > 0 && p.z < 45 && p.x > 30 && p.x < size.x - 30 && p.y > 300 && p.y < size.y - 200;
    }
    return n;
  };
  for (int frame = 0; frame < 900 && onScreen() < 2; ++frame) Step(kFrame);
  EXPECT_GE(onScreen(), 2);
  Shot("2-ducks-in-flight.png");

  HunterBot bot(Script(), BotKind::Perfect, kFrame);
  const int hunted = GameManager::instance->HuntedDuckAmount;
  for (int frame = 0; frame < 600 && GameManager::instance->HuntedDuckAmount == hunted; ++frame) {
    bot.Think();
    Step(kFrame);
  }
  ASSERT_GT(GameManager::instance->HuntedDuckAmount, hunted);
  StepSeconds(0.1f, kFrame);
  Shot("3-hit-feedback.png");  // the marker on the crosshair, the feathers, the recoil
  StepSeconds(0.35f, kFrame);
  Shot("4-ragdoll-falling.png");
}

}  // namespace
}  // namespace duckrail
