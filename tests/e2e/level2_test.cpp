// Level 2 played headless through the real input path, with one press to start and never a
// shot: the swimming ducks fly off and escape, and the distance ducks' eggs take the hunter's
// three hearts until the lose panel shows; its retry button loads the level again.
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/engine.h"
#include "engine/core/scene.h"
#include "engine/storage/prefs.h"
#include "engine/ui/ui_rect.h"
#include "game/ducks/distance_duck_controller.h"
#include "game/ducks/water_duck_controller.h"
#include "game/level/game_manager.h"
#include "game/ui/ui_manager.h"
#include "tests/e2e/e2e_fixture.h"

namespace duckrail {
namespace {

constexpr glm::vec2 kEmptyPoint{270.0f, 700.0f};  // over no widget

class LevelTwoTest : public E2eFixture {
 protected:
  int Bullets() {
    int n = 0;
    ActiveScene().ForEachObject([&](SceneObject& o) { n += o.Name() == "Bullet" ? 1 : 0; });
    return n;
  }
};

TEST_F(LevelTwoTest, WithoutAShotSwimmersEscapeAndTheEggsTakeTheThreeHeartsThenRetryReloads) {
  Game().GetPrefs().SetInt("LEVEL", 2);
  ASSERT_TRUE(LoadScene(2));
  Step(kFrame);
  Click(kEmptyPoint);  // the press that starts the level; no other press follows
  Ref<GameManager> gm = GameManager::instance;
  UIManager& ui = *UIManager::instance;

  Ref<WaterDuckController> swimmer;
  Ref<Transform> swimmerGoal;
  glm::vec3 swimmerLast{0.0f};
  bool swimmerEscaped = false;
  std::vector<float> thrown, hits;  // game times of eggs thrown and hearts lost
  int health = gm->PlayerHealth;
  int bullets = 0;
  float time = 0.0f;
  for (; time < 150.0f && !ui.losePanel->ActiveSelf(); time += kFrame) {
    const int missedBefore = gm->MissedDucks;
    Step(kFrame);
    if (!swimmerGoal) {
      if (auto* found = ActiveScene().FindFirst<WaterDuckController>()) {
        swimmer = found;
        swimmerGoal = found->highPoint;
      }
    } else if (swimmer) {
      swimmerLast = swimmer->GetTransform().Position();
    } else if (!swimmerEscaped) {
      // Gone without a shot: it reached its high point and counts as missed.
      swimmerEscaped = true;
      EXPECT_LT(glm::distance(swimmerLast, swimmerGoal->Position()), 0.5f);
      EXPECT_EQ(gm->MissedDucks, missedBefore + 1);
      EXPECT_EQ(gm->HuntedDuckAmount, 0);
    }
    if (Bullets() > bullets) thrown.push_back(time);
    bullets = Bullets();
    if (gm->PlayerHealth < health) hits.push_back(time);
    health = gm->PlayerHealth;
  }
  EXPECT_TRUE(swimmerEscaped);
  ASSERT_TRUE(ui.losePanel->ActiveSelf()) << "still alive after " << time << " s";
  EXPECT_EQ(gm->PlayerHealth, 0);
  EXPECT_EQ(gm->UsedBulletAmount, 0);
  ASSERT_EQ(hits.size(), 3u);
  // Every heart went to an egg thrown one second before; all three hearts are hidden.
  for (float hit : hits) {
    bool telegraphed = false;
    for (float t : thrown) telegraphed = telegraphed || std::abs(hit - t - 1.0f) < 3 * kFrame;
    EXPECT_TRUE(telegraphed) << hit;
  }
  for (const Ref<SceneObject>& heart : ui.hearts) EXPECT_FALSE(heart->ActiveSelf());
  EXPECT_GE(log.Count("Delay: 2"), 1);

  SceneObject* retry = FindByName("UI/Lose Panel/Retry Button");
  ASSERT_NE(retry, nullptr);
  Click(retry->GetComponent<UiRect>()->ScreenPivot());
  EXPECT_FALSE(gm.IsLive());  // the scene was loaded again
  Step(kFrame);
  ASSERT_TRUE(GameManager::instance);
  EXPECT_EQ(SceneManager::ActiveSceneBuildIndex(), 2);
  EXPECT_EQ(GameManager::instance->PlayerHealth, 3);
  EXPECT_FALSE(UIManager::instance->losePanel->ActiveSelf());
  EXPECT_TRUE(ActiveScene().FindAll<DistanceDuckController>().empty());
  EXPECT_EQ(Game().GetPrefs().GetInt("LEVEL", 0), 2);
}

}  // namespace
}  // namespace duckrail
