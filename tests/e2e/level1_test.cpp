// Level 1 played headless through the real input path: scripted mouse drags to aim and presses
// of the shoot button, as a player would.
#include <gtest/gtest.h>

#include "autoplay/hunter_bot.h"
#include "engine/core/engine.h"
#include "engine/core/scene.h"
#include "engine/physics/rigid_body.h"
#include "engine/storage/prefs.h"
#include "engine/ui/text.h"
#include "game/ducks/duck_controller.h"
#include "game/level/game_manager.h"
#include "game/player/first_person_controller.h"
#include "game/spawning/platform.h"
#include "game/ui/ui_manager.h"
#include "tests/e2e/e2e_fixture.h"

namespace duckrail {
namespace {

class LevelOneTest : public E2eFixture {
 protected:
  /// Plays until the rail's end is reached (or `seconds` of frames have run).
  void PlayUntilTheEnd(HunterBot* bot, float seconds) {
    for (int frame = 0; frame < static_cast<int>(seconds / kFrame); ++frame) {
      if (bot) bot->Think();
      Step(kFrame);
      if (log.Contains("End of the last platform")) break;
    }
  }
  static Platform& LastPlatform() { return *GameManager::instance->platforms->back(); }
};

TEST_F(LevelOneTest, HuntsEveryDuckAndReachesTheEndOfTheLastPlatform) {
  ASSERT_TRUE(LoadScene(1));
  Step(kFrame);
  const int total = UIManager::instance->ducksCount;
  EXPECT_EQ(total, 16);
  Click(*HunterBot::ShootButton());  // starts the level; the gun swallows this first press
  HunterBot bot(Script(), BotKind::Perfect, kFrame);
  PlayUntilTheEnd(&bot, 120.0f);

  GameManager& gm = *GameManager::instance;
  EXPECT_TRUE(log.Contains("End of the last platform"));
  EXPECT_EQ(gm.HuntedDuckAmount, total);
  EXPECT_EQ(gm.Score, 10 * total);
  EXPECT_EQ(gm.DucksNumber, total);
  EXPECT_GE(gm.UsedBulletAmount, total);
  EXPECT_EQ(UIManager::instance->duckCountsText->text, "16 / 16");
  EXPECT_TRUE(ActiveScene().FindAll<DuckController>().empty());
  auto* hunter = ActiveScene().FindFirst<FirstPersonController>();
  ASSERT_NE(hunter, nullptr);
  EXPECT_LT(glm::length(hunter->GetTransform().Position() - LastPlatform().endPoint->Position()),
            0.5f);
  // The level ends there honestly: no win panel, no gems.
  EXPECT_FALSE(UIManager::instance->winPanel->ActiveSelf());
  EXPECT_EQ(Game().GetPrefs().GetInt("GEM", 0), 0);
  // A clean run of the level warns of nothing.
  for (const std::string& line : log.Lines()) {
    EXPECT_FALSE(line.starts_with("warning: ") || line.starts_with("error: ")) << line;
  }
}

TEST_F(LevelOneTest, WithNoShotEveryDuckEscapesAndTheHunterStillMovesOnToTheEnd) {
  ASSERT_TRUE(LoadScene(1));
  Step(kFrame);
  Click(HunterBot::kEmptyPoint);
  PlayUntilTheEnd(nullptr, 150.0f);

  GameManager& gm = *GameManager::instance;
  EXPECT_TRUE(log.Contains("End of the last platform"));
  EXPECT_EQ(gm.HuntedDuckAmount, 0);
  EXPECT_EQ(gm.UsedBulletAmount, 0);
  EXPECT_EQ(gm.DucksNumber, 16);
  EXPECT_TRUE(ActiveScene().FindAll<DuckController>().empty());  // all escaped and gone
  // Each platform moved the hunter on at its last escape: 3, 4, 4 and 5 ducks.
  for (const char* line : {"3 | 3", "4 | 4", "5 | 5"}) EXPECT_TRUE(log.Contains(line)) << line;
  EXPECT_EQ(UIManager::instance->duckCountsText->text, "0 / 16");
}

TEST_F(LevelOneTest, LosingTheThreeHeartsShowsTheLosePanelAndRetryReloadsTheLevel) {
  Game().GetPrefs().SetInt("LEVEL", 1);
  ASSERT_TRUE(LoadScene(1));
  Step(kFrame);
  Click(HunterBot::kEmptyPoint);
  StepSeconds(2.0f, kFrame);
  Ref<GameManager> first = GameManager::instance;
  SceneObject& hunter = *FindByName("Hunter");
  const glm::vec3 standing = hunter.GetTransform().Position();
  // What the shooting ducks' bullets will call, one hit at a time.
  for (int hit = 0; hit < 3; ++hit) {
    EXPECT_FALSE(UIManager::instance->losePanel->ActiveSelf()) << hit;
    first->PlayerGotDamaged();
    first->ShakeCamera();
    StepSeconds(0.5f, kFrame);
  }
  UIManager& ui = *UIManager::instance;
  EXPECT_TRUE(ui.losePanel->ActiveSelf());
  EXPECT_FALSE(hunter.GetComponent<RigidBody>()->IsKinematic());
  EXPECT_LT(hunter.GetTransform().Position().z, standing.z);  // pushed back as it falls
  EXPECT_EQ(hunter.GetComponent<FirstPersonController>(), nullptr);

  SceneObject* retry = FindByName("UI/Lose Panel/Retry Button");
  ASSERT_NE(retry, nullptr);
  Click(retry->GetComponent<UiRect>()->ScreenPivot());
  EXPECT_FALSE(first.IsLive());  // the scene was loaded again
  Step(kFrame);
  ASSERT_TRUE(GameManager::instance);
  EXPECT_EQ(SceneManager::ActiveSceneBuildIndex(), 1);
  EXPECT_EQ(GameManager::instance->PlayerHealth, 3);
  EXPECT_FALSE(UIManager::instance->losePanel->ActiveSelf());
  EXPECT_EQ(Game().GetPrefs().GetInt("LEVEL", 0), 1);
}

}  // namespace
}  // namespace duckrail
