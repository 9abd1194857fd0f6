// What the player sees, rendered offscreen and written as PNGs to $DUCKRAIL_SHOT_DIR (or a
// temporary directory): the gun at the four limits of the look, and level 1's boss fight with
// the eggs landing: the damage flash, a clear view after one and two lost hearts, a boss's
// wind-up and the main boss's bar from its arrival.
#include <gtest/gtest.h>

#include "autoplay/hunter_bot.h"
#include "engine/core/scene.h"
#include "engine/core/screen.h"
#include "engine/core/transform.h"
#include "engine/render/camera.h"
#include "game/boss/boss_controller.h"
#include "game/level/game_manager.h"
#include "game/player/first_person_controller.h"
#include "game/player/simple_gun.h"
#include "game/spawning/platform.h"
#include "game/ui/damage_flash.h"
#include "game/ui/ui_manager.h"
#include "tests/e2e/e2e_fixture.h"

namespace duckrail {
namespace {

using ViewScreenshots = ScreenshotFixture;

TEST_F(ViewScreenshots, TheGunAtTheFourLimitsOfTheLook) {
  ASSERT_TRUE(LoadScene(1));
  Step(kFrame, 3);
  Click(glm::vec2(Screen::Size()) * 0.5f);
  Step(kFrame, 30);
  FirstPersonController& hunter = *ActiveScene().FindFirst<FirstPersonController>();
  const float perPixel = hunter.playerSesitivity * kFrame;
  auto drag = [&](glm::vec2 degrees) {
    glm::vec2 p = HunterBot::kDragStart;
    Script().MouseMove(p);
    Script().MouseDown(p);
    Step(kFrame);
    for (int i = 0; i < 10; ++i) {
      p += degrees / perPixel / 10.0f;
      Script().MouseMove(p);
      Step(kFrame);
    }
    Script().MouseUp(p);
    Step(kFrame);
  };
  const Transform& eye = Camera::Main()->GetTransform();
  const struct {
    glm::vec2 turn;
    const char* name;
  } limits[] = {{{-60, 0}, "gun-full-left.png"},
                {{120, 0}, "gun-full-right.png"},
                {{-60, -90}, "gun-full-down.png"},
                {{0, 180}, "gun-full-up.png"}};
  for (const auto& limit : limits) {
    drag(limit.turn);
    Shot(limit.name);
    EXPECT_NEAR(eye.Right().y, 0.0f, 1e-4f) << limit.name;
  }
}

TEST_F(ViewScreenshots, TheBossFightStaysClearAsTheEggsLand) {
  DrawOnlyShots();  // a long stretch of play for a few pictures
  ASSERT_TRUE(LoadScene(1));
  Step(kFrame);
  Click(glm::vec2(Screen::Size()) * 0.5f);
  StepSeconds(1.1f, kFrame);
  GameManager& gm = *GameManager::instance;
  // The hunter stands at the end of the platform before the last, whose bosses come; it does
  // not shoot, so the first mini boss's eggs land.
  FirstPersonController& hunter = *ActiveScene().FindFirst<FirstPersonController>();
  hunter.platformIndex = static_cast<int>(gm.platforms->size()) - 2;
  hunter.SetMovementParams();
  hunter.GetTransform().SetPosition(hunter.EndPoint);
  for (int frame = 0; frame < 600 && gm.bosses.size() < 3; ++frame) Step(kFrame);
  ASSERT_EQ(gm.bosses.size(), 3u);
  StepSeconds(0.5f, kFrame);
  BossController& mini = *gm.bosses[0];
  bool woundUp = false;
  const Transform& eye = Camera::Main()->GetTransform();
  auto eggsNearTheEye = [&] {
    int n = 0;
    ActiveScene().ForEachObject([&](SceneObject& o) {
      n +=
          o.Name() == "Bullet" && glm::distance(o.GetTransform().Position(), eye.Position()) < 1.5f;
    });
    return n;
  };
  for (int lost = 1; lost <= 2; ++lost) {
    const int hearts = gm.PlayerHealth;
    for (int frame = 0; frame < 60 * 20 && gm.PlayerHealth == hearts; ++frame) {
      if (!woundUp && mini.isWindingUp && !mini.isFired) {
        StepSeconds(0.3f, kFrame);
        Shot("boss-wind-up.png");
        woundUp = true;
      }
      Step(kFrame);
    }
    ASSERT_EQ(gm.PlayerHealth, hearts - 1);
    Step(kFrame, 4);
    EXPECT_TRUE(UIManager::instance->damageFlash->Showing());
    if (lost == 1) Shot("damage-flash.png");
    StepSeconds(0.8f, kFrame);
    EXPECT_EQ(eggsNearTheEye(), 0);
    Shot("boss-after-" + std::to_string(lost) + "-hits.png");
  }
  EXPECT_TRUE(woundUp);
  // The main boss's bar shows from its arrival, before any hit.
  mini.GotHit();
  Step(kFrame, 2);
  gm.bosses[1]->GotHit();
  Step(kFrame, 2);
  BossController& main = *gm.bosses[2];
  StepSeconds(0.9f, kFrame);
  ASSERT_TRUE(main.healthCanvas);
  EXPECT_TRUE(main.healthCanvas->ActiveInHierarchy());
  EXPECT_EQ(main.Health, 3.0f);
  Shot("main-boss-arrives.png");
}

}  // namespace
}  // namespace duckrail
