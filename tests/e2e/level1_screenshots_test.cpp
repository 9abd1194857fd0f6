// Level 1 on screen: the shoot tutorial (at rest and mid-tap), ducks in flight under the HUD, a
// hit with its feedback, and the shot duck's ragdoll falling, rendered offscreen and written as
// PNGs to $DUCKRAIL_SHOT_DIR (or a temporary directory). The last test plays the level to its
// end: the boss, the throw, the blinking post and the win panel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "autoplay/hunter_bot.h"
#include "engine/core/scene.h"
#include "engine/core/screen.h"
#include "engine/core/time.h"
#include "engine/render/camera.h"
#include "engine/render/render_module.h"
#include "engine/storage/prefs.h"
#include "engine/ui/font.h"
#include "engine/ui/text.h"
#include "game/boss/boss_controller.h"
#include "game/ducks/duck_controller.h"
#include "game/level/game_manager.h"
#include "game/postlevel/post_level_field.h"
#include "game/ui/ui_manager.h"
#include "tests/e2e/boss_run.h"
#include "tests/e2e/e2e_fixture.h"

namespace duckrail {
namespace {

using LevelOneScreenshots = ScreenshotFixture;

// The post labels drawn now (the text on, its post shown), as screen boxes.
std::vector<std::pair<glm::vec2, glm::vec2>> ShownPostLabels() {
  std::vector<std::pair<glm::vec2, glm::vec2>> boxes;
  for (PostRectangle* post : ActiveScene().FindAll<PostRectangle>()) {
    const Text* text = post->indexText.Get();
    if (!text || !text->Enabled() || !text->Owner().ActiveInHierarchy()) continue;
    const UiRect* rect = text->Owner().GetComponent<UiRect>();
    const auto corners = rect->ScreenCorners();
    glm::vec2 lo = corners[0], hi = corners[0];
    for (const glm::vec2& c : corners) {
      lo = glm::min(lo, c);
      hi = glm::max(hi, c);
    }
    const float width = Fonts::MeasureWidth(text->text, static_cast<int>(text->fontSize), true) *
                        (hi.x - lo.x) / rect->sizeDelta.x;
    const glm::vec2 centre = (lo + hi) * 0.5f;
    if (hi.x < 0 || lo.y < -1000) continue;  // off the screen
    boxes.push_back(
        {centre - glm::vec2(width * 0.5f, 0.0f), centre + glm::vec2(width * 0.5f, 0.0f)});
  }
  return boxes;
}

// True when no two shown post labels overlap on the screen.
bool PostLabelsApart() {
  const auto boxes = ShownPostLabels();
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    for (std::size_t j = i + 1; j < boxes.size(); ++j) {
      const bool overlapX =
          boxes[i].first.x < boxes[j].second.x && boxes[j].first.x < boxes[i].second.x;
      if (overlapX && std::abs(boxes[i].first.y - boxes[j].first.y) < 30.0f) return false;
    }
  }
  return true;
}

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
  // The HUD over the flight: the duck counter and the level number in their corners, the
  // crosshair in the middle, each drawn where its rect lies.
  UIManager& ui = *UIManager::instance;
  ExpectTextShown(*ui.duckCountsText, 40, "the duck counter");
  ExpectTextShown(*ui.levelText, 40, "the level number");
  const UiRect* crosshair = ui.crossHair->GetComponent<UiRect>();
  ASSERT_NE(crosshair, nullptr);
  EXPECT_GE(PixelsLike(*crosshair, glm::vec3(1.0f), 20), 100) << "the crosshair";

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

// The end of the level: the main boss with its health bar, the spinning hunter with the power
// bar and the tap tutorial, the body in flight over the posts, the blinking post, the win panel.
TEST_F(LevelOneScreenshots, BossThrowPostAndWinPanel) {
  std::vector<std::string> taken;
  auto shot = [&](const std::string& name) {
    Shot(name);
    taken.push_back(name);
  };
  auto done = [&](const std::string& name) {
    return std::find(taken.begin(), taken.end(), name) != taken.end();
  };
  // The thrower wears a bought hat in the third-person throw.
  Game().GetPrefs().SetInt("ITEM_top_hat", 1);
  Game().GetPrefs().SetString("WORN_hat", "top_hat");
  ASSERT_TRUE(LoadScene(1));
  Step(BossRun::kFrame);
  BossRun run(
      Script(), [this](float dt) { Step(dt); }, 30);
  double thrownAt = -1.0;
  double carryAt = -1.0;
  double wonAt = -1.0;
  run.afterFrame = [&](int) {
    GameManager& gm = *GameManager::instance;
    const auto& bosses = gm.bosses;
    if (!done("1-main-boss.png") && bosses.size() == 3 && bosses[2] && bosses[2]->Enabled() &&
        bosses[2]->Health < 3.0f && bosses[2]->Health > 0.0f) {
      shot("1-main-boss.png");
    }
    if (carryAt < 0.0 && gm.IsPostLevelStarted) carryAt = Time::Now();
    if (!done("1b-carry-with-hat.png") && carryAt >= 0.0 && Time::Now() - carryAt >= 0.5) {
      shot("1b-carry-with-hat.png");  // the hunter from behind, in the bought top hat
    }
    if (!done("2-spinning-hunter.png") && gm.tapPermission && run.Tapped() >= 12) {
      shot("2-spinning-hunter.png");
      // The labels a player can read: the near ones, never a smear of the far ones.
      EXPECT_GE(ShownPostLabels().size(), 1u);
      EXPECT_TRUE(PostLabelsApart());
      EXPECT_FALSE(UIManager::instance->crossHair->ActiveSelf());
    }
    if (thrownAt < 0.0 && log.Contains("Throw")) thrownAt = Time::Now();
    if (!done("3-flight.png") && thrownAt >= 0.0 && Time::Now() - thrownAt >= 0.7) {
      shot("3-flight.png");
    }
    if (wonAt < 0.0 && log.Contains("Win")) wonAt = Time::Now();
    if (!done("4-blinking-post.png") && wonAt >= 0.0 && Time::Now() - wonAt >= 0.05) {
      shot("4-blinking-post.png");
    }
  };
  ASSERT_TRUE(run.PlayToTheWinPanel());
  Step(BossRun::kFrame, 3);
  shot("5-win-panel.png");
  EXPECT_TRUE(ShownPostLabels().empty()) << "a post label shows through the win panel";
  // The count-up: the stars pop one by one and the total counts into the gems.
  Step(BossRun::kFrame, 50);
  shot("5b-win-panel-counting.png");
  Step(BossRun::kFrame, 120);
  shot("6-win-panel-stars.png");
  for (int star = 1; star <= 3; ++star) {
    SceneObject* object = FindByName("Progress HUD/Win Summary/Star " + std::to_string(star));
    ASSERT_NE(object, nullptr) << star;
    ExpectTextShown(*object->GetComponent<Text>(), 200, "a star");
  }
  for (const char* name : {"1-main-boss.png", "1b-carry-with-hat.png", "2-spinning-hunter.png",
                           "3-flight.png", "4-blinking-post.png"}) {
    EXPECT_TRUE(done(name)) << name;
  }
}

}  // namespace
}  // namespace duckrail
