// Level 1 played headless through the real input path: scripted mouse drags to aim and presses
// of the shoot button, as a player would.
#include <gtest/gtest.h>

#include <algorithm>

#include "autoplay/hunter_bot.h"
#include "engine/audio/audio.h"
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
  /// Plays without a shot until the lose panel shows (or `seconds` of frames have run).
  void PlayUntilLost(float seconds) {
    for (int frame = 0; frame < static_cast<int>(seconds / kFrame); ++frame) {
      Step(kFrame);
      if (UIManager::instance && UIManager::instance->losePanel->ActiveSelf()) break;
    }
  }
};

// The whole level hunted to its win panel is the boss level run (boss_level_test.cpp).

TEST_F(LevelOneTest, WithNoShotTheDucksEscapeAndTheBossesTakeTheHearts) {
  ASSERT_TRUE(LoadScene(1));
  SoundCapture sounds;  // in the game's own run
  Step(kFrame);
  Click(HunterBot::kEmptyPoint);
  PlayUntilLost(150.0f);

  GameManager& gm = *GameManager::instance;
  EXPECT_TRUE(UIManager::instance->losePanel->ActiveSelf());
  EXPECT_EQ(gm.HuntedDuckAmount, 0);
  EXPECT_EQ(gm.UsedBulletAmount, 0);
  EXPECT_EQ(gm.DucksNumber, 12);                                 // eleven ducks and the boss entry
  EXPECT_TRUE(ActiveScene().FindAll<DuckController>().empty());  // all escaped and gone
  // Each platform moved the hunter on at its last escape: 3, 4 and 4 ducks.
  for (const char* line : {"3 | 3", "4 | 4"}) EXPECT_TRUE(log.Contains(line)) << line;
  // The first mini boss's bullets took the three hearts, one per swoop.
  EXPECT_GE(log.Count("Fire"), 3);
  EXPECT_LE(gm.PlayerHealth, 0);
  EXPECT_EQ(UIManager::instance->duckCountsText->text, "0 / 14");
  // Each egg is heard as it leaves and as it breaks: the hurt and the heart's pop, then the
  // lose panel's sting and the menus' music.
  const std::vector<std::string>& heard = sounds.Names();
  const auto count = [&](const char* name) { return std::ranges::count(heard, name); };
  EXPECT_EQ(count("hurt"), 3);
  EXPECT_EQ(count("pop"), 3);
  EXPECT_GE(count("throw"), 3);
  EXPECT_EQ(count("arrive"), 1);
  EXPECT_EQ(count("lose"), 1);
  EXPECT_EQ(count("shot"), 0);
  EXPECT_EQ(Audio::Music(), "menu");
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
