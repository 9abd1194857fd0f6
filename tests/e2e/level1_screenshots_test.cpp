// Level 1 on screen: the shoot tutorial (at rest and mid-tap), ducks in flight under the HUD, a
// hit with its feedback, and the shot duck's ragdoll falling, rendered offscreen and written as
// PNGs to $DUCKRAIL_SHOT_DIR (or a temporary directory). The last two play the level to its
// end: the boss, the carry and the spinning hunter; the throw, the post and the win panel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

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
  DrawOnlyShots();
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

// The end of the level, played by the perfect bot through the real input path, the thrower
// in a bought hat. Only the frames that are shot are drawn: the level is long, and each of its
// frames drawn on software GL costs more than its simulation.
class LevelOneEnd : public LevelOneScreenshots {
 protected:
  /// Plays level 1 to its win panel, calling `look` after every frame; true when the panel shows.
  bool PlayToTheWinPanel(const std::function<void()>& look) {
    DrawOnlyShots();
    // The thrower wears a bought hat in the third-person throw.
    Game().GetPrefs().SetInt("ITEM_top_hat", 1);
    Game().GetPrefs().SetString("WORN_hat", "top_hat");
    if (!LoadScene(1)) return false;
    Step(BossRun::kFrame);
    run_.emplace(
        Script(), [this](float dt) { Step(dt); }, 30);
    run_->afterFrame = [&](int) { look(); };
    return run_->PlayToTheWinPanel();
  }
  int Tapped() const { return run_ ? run_->Tapped() : 0; }
  /// Shoots `name` once, the first time `when` holds; true when it shot now.
  bool ShotOnce(const std::string& name, bool when) {
    if (!when || Taken(name)) return false;
    Shot(name);
    taken_.push_back(name);
    return true;
  }
  bool Taken(const std::string& name) const {
    return std::find(taken_.begin(), taken_.end(), name) != taken_.end();
  }

 private:
  std::optional<BossRun> run_;
  std::vector<std::string> taken_;
};

// The main boss with its health bar, the carry seen from behind in the bought top hat, then the
// spinning hunter with the power bar, the tap tutorial and the posts' labels.
TEST_F(LevelOneEnd, MainBossCarryAndSpinningHunter) {
  double carryAt = -1.0;
  ASSERT_TRUE(PlayToTheWinPanel([&] {
    GameManager& gm = *GameManager::instance;
    const auto& bosses = gm.bosses;
    ShotOnce("1-main-boss.png", bosses.size() == 3 && bosses[2] && bosses[2]->Enabled() &&
                                    bosses[2]->Health < 3.0f && bosses[2]->Health > 0.0f);
    if (carryAt < 0.0 && gm.IsPostLevelStarted) carryAt = Time::Now();
    ShotOnce("1b-carry-with-hat.png", carryAt >= 0.0 && Time::Now() - carryAt >= 0.5);
    if (ShotOnce("2-spinning-hunter.png", gm.tapPermission && Tapped() >= 12)) {
      // The labels a player can read: the near ones, never a smear of the far ones.
      EXPECT_GE(ShownPostLabels().size(), 1u);
      EXPECT_TRUE(PostLabelsApart());
      EXPECT_FALSE(UIManager::instance->crossHair->ActiveSelf());
    }
  }));
  for (const char* name : {"1-main-boss.png", "1b-carry-with-hat.png", "2-spinning-hunter.png"}) {
    EXPECT_TRUE(Taken(name)) << name;
  }
}

// The body in flight over the posts, the blinking post, the win panel and its count-up.
TEST_F(LevelOneEnd, FlightBlinkingPostAndWinPanel) {
  double thrownAt = -1.0;
  double wonAt = -1.0;
  ASSERT_TRUE(PlayToTheWinPanel([&] {
    if (thrownAt < 0.0 && log.Contains("Throw")) thrownAt = Time::Now();
    ShotOnce("3-flight.png", thrownAt >= 0.0 && Time::Now() - thrownAt >= 0.7);
    if (wonAt < 0.0 && log.Contains("Win")) wonAt = Time::Now();
    ShotOnce("4-blinking-post.png", wonAt >= 0.0 && Time::Now() - wonAt >= 0.05);
  }));
  Step(BossRun::kFrame, 3);
  Shot("5-win-panel.png");
  EXPECT_TRUE(ShownPostLabels().empty()) << "a post label shows through the win panel";
  // The count-up: the stars pop one by one and the total counts into the gems.
  Step(BossRun::kFrame, 50);
  Shot("5b-win-panel-counting.png");
  Step(BossRun::kFrame, 120);
  Shot("6-win-panel-stars.png");
  for (int star = 1; star <= 3; ++star) {
    SceneObject* object = FindByName("Progress HUD/Win Summary/Star " + std::to_string(star));
    ASSERT_NE(object, nullptr) << star;
    ExpectTextShown(*object->GetComponent<Text>(), 200, "a star");
  }
  EXPECT_TRUE(Taken("3-flight.png"));
  EXPECT_TRUE(Taken("4-blinking-post.png"));
}

}  // namespace
}  // namespace duckrail
