// Level 2 on screen, rendered offscreen and written as PNGs to $DUCKRAIL_SHOT_DIR (or a
// temporary directory): a water duck swimming, a distance duck with its egg in flight, a
// barricade taking a shot, and the lose panel after the third egg.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "engine/core/math.h"
#include "engine/core/scene.h"
#include "engine/render/render_module.h"
#include "engine/storage/prefs.h"
#include "engine/ui/ui_rect.h"
#include "game/ducks/distance_duck_controller.h"
#include "game/ducks/water_duck_controller.h"
#include "game/level/game_manager.h"
#include "game/player/first_person_controller.h"
#include "game/player/simple_gun.h"
#include "game/ui/ui_manager.h"
#include "tests/e2e/e2e_fixture.h"

namespace duckrail {
namespace {

constexpr float kWaitFrame = 0.25f;

class LevelTwoScreenshots : public ScreenshotFixture {
 protected:
  /// Turns the hunter's view onto `target`, as a drag would.
  void LookAt(const glm::vec3& target) {
    FirstPersonController& hunter = *ActiveScene().FindFirst<FirstPersonController>();
    const glm::vec3 d = target - ActiveScene().FindFirst<SimpleGun>()->viewPoint->Position();
    hunter.GetTransform().SetRotation(Euler(0.0f, glm::degrees(std::atan2(d.x, d.z)), 0.0f));
    const float pitch = -glm::degrees(std::atan2(d.y, std::hypot(d.x, d.z)));
    hunter.cameraPitch = hunter.hunterPitch = hunter.playerPitch = pitch;
    hunter.lookInput = hunter.hunterLookInput = hunter.playerLookInput = glm::vec2(0.0f);
    hunter.LookAround();
  }
  /// Steps until `done` holds or `seconds` have passed, in frames of 0.25 s: every frame is
  /// rendered, and the waits between the pictures need not be smooth.
  template <typename F>
  bool StepUntil(F done, float seconds) {
    for (float t = 0.0f; t < seconds; t += kWaitFrame) {
      if (done()) return true;
      Step(kWaitFrame);
    }
    return done();
  }
};

TEST_F(LevelTwoScreenshots, SwimmerEggInFlightBarricadeShotAndLosePanel) {
  Game().GetPrefs().SetInt("LEVEL", 2);
  ASSERT_TRUE(LoadScene(2));
  Step(kFrame, 3);
  const glm::vec2 button =
      FindByName("Hunter/Controls/Shoot Button")->GetComponent<UiRect>()->ScreenPivot();
  Click(button);  // starts the level (the first press never fires)

  // A water duck halfway across its pond.
  ASSERT_TRUE(
      StepUntil([] { return ActiveScene().FindFirst<WaterDuckController>() != nullptr; }, 10.0f));
  Ref<WaterDuckController> swimmer = ActiveScene().FindFirst<WaterDuckController>();
  StepSeconds(1.6f, kWaitFrame);
  ASSERT_TRUE(swimmer);
  LookAt(swimmer->GetTransform().Position() + glm::vec3(0, 1.5f, 0));
  Step(kFrame);
  Shot("2-1-water-duck-swimming.png");

  // A distance duck with its egg on the way, from the end of platform 1.
  auto eggThrown = [] {
    for (DistanceDuckController* d : ActiveScene().FindAll<DistanceDuckController>()) {
      if (d->isFired) return true;
    }
    return false;
  };
  ASSERT_TRUE(StepUntil(eggThrown, 60.0f));
  StepSeconds(0.35f, kWaitFrame);
  DistanceDuckController* thrower = nullptr;
  for (DistanceDuckController* d : ActiveScene().FindAll<DistanceDuckController>()) {
    if (d->isFired) thrower = d;
  }
  ASSERT_NE(thrower, nullptr);
  LookAt(thrower->GetTransform().Position() * 0.6f + thrower->destination * 0.4f);
  Step(kFrame);
  Shot("2-2-distance-duck-egg.png");

  // The barricade on the pond ahead takes a shot and shows its mark.
  StepSeconds(1.0f, kWaitFrame);
  SceneObject* barricade = nullptr;
  float nearest = 1e9f;
  const glm::vec3 eye = ActiveScene().FindFirst<SimpleGun>()->viewPoint->Position();
  ActiveScene().ForEachObject([&](SceneObject& o) {
    if (o.Name().rfind("Barricade", 0) != 0 || !o.CompareTag("Obstacle")) return;
    const float d = glm::distance(o.GetTransform().Position(), eye);
    if (o.GetTransform().Position().z > eye.z && d < nearest) {
      nearest = d;
      barricade = &o;
    }
  });
  ASSERT_NE(barricade, nullptr);
  for (int i = 0; i < 3; ++i) {
    LookAt(barricade->GetTransform().Position());
    Script().MouseMove(button);
    Script().MouseDown(button);
    Step(kFrame);
    Script().MouseUp(button);
    Step(kFrame, 2);
  }
  Step(kFrame, 4);
  Shot("2-3-barricade-decal.png");

  // No more shots: the eggs take the hearts and the lose panel shows.
  ASSERT_TRUE(StepUntil([] { return UIManager::instance->losePanel->ActiveSelf(); }, 120.0f));
  StepSeconds(0.6f, kWaitFrame);
  Shot("2-4-lose-panel.png");
}

}  // namespace
}  // namespace duckrail
