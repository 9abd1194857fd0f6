// Level 1 to its end, headless, through the real input path: the hunt, the two mini bosses and
// the main boss, the carry, the taps of the tapping step, the throw, the post, the gems, the win
// panel and the next level.
#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/storage/prefs.h"
#include "engine/ui/text.h"
#include "game/boss/boss_controller.h"
#include "game/level/game_manager.h"
#include "game/postlevel/post_level_field.h"
#include "game/ui/ui_manager.h"
#include "tests/e2e/hunter_bot.h"
#include "tests/support/scene_fixture.h"

namespace duckrail {
namespace {

constexpr float kFrame = 1.0f / 60.0f;

class BossLevelTest : public SceneFixture {
 protected:
  void Click(glm::vec2 where) {
    Script().MouseMove(where);
    Step(kFrame);
    Script().MouseDown(where);
    Step(kFrame);
    Script().MouseUp(where);
    Step(kFrame);
  }

  /// Plays level 1 with the hunting bot; in the tapping step taps `taps` times, five frames
  /// apart (12 taps a second). Stops once the win panel shows (or after `seconds`).
  void PlayToTheWinPanel(int taps, float seconds = 150.0f) {
    ASSERT_TRUE(LoadScene(1));
    Step(kFrame);
    Click(*HunterBot::ShootButton());
    HunterBot bot(Script(), kFrame);
    int tapped = 0;
    int wait = 0;
    for (int frame = 0; frame < static_cast<int>(seconds / kFrame); ++frame) {
      GameManager* gm = GameManager::instance.Get();
      if (gm && gm->tapPermission) {
        if (tapped < taps && wait-- <= 0) {
          Script().MouseMove(HunterBot::kEmptyPoint);
          Script().MouseDown(HunterBot::kEmptyPoint);
          ++tapped;
          wait = 4;
        } else {
          Script().MouseUp(HunterBot::kEmptyPoint);
        }
      } else if (!gm || !gm->IsPostLevelStarted) {
        bot.Think();
      }
      Step(kFrame);
      if (UIManager::instance && UIManager::instance->winPanel->ActiveSelf()) return;
    }
  }
};

TEST_F(BossLevelTest, PlaysThroughTheBossesAndTheThrowToTheNextLevel) {
  Game().GetPrefs().SetInt("LEVEL", 1);
  Game().GetPrefs().SetInt("GEM", 40);
  PlayToTheWinPanel(30);
  GameManager& gm = *GameManager::instance;
  EXPECT_EQ(gm.HuntedDuckAmount, UIManager::instance->ducksCount);
  EXPECT_TRUE(log.Contains("HotShot"));
  EXPECT_TRUE(log.Contains("Fall"));
  EXPECT_TRUE(log.Contains("Timer is started"));
  EXPECT_TRUE(log.Contains("Throw"));
  ASSERT_TRUE(UIManager::instance->winPanel->ActiveSelf());
  EXPECT_GE(gm.postReached, 1);
  const int finalScore = gm.postReached * gm.Score;
  EXPECT_TRUE(log.Contains("Final Score: " + std::to_string(finalScore)));
  EXPECT_EQ(Game().GetPrefs().GetInt("GEM", 0), 40 + finalScore);
  EXPECT_EQ(UIManager::instance->gemText->text, std::to_string(finalScore));
  std::printf("post %d score %d\n", gm.postReached, gm.Score);
  if (std::getenv("BOSS_LOG")) for (const auto& l : log.Lines()) std::printf("%s\n", l.c_str());
}

}  // namespace
}  // namespace duckrail
