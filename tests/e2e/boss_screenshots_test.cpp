// The end of level 1 on screen: the main boss with its health bar, the spinning hunter with the
// power bar and the tap tutorial, the body in flight over the posts, the blinking post and the
// win panel, rendered offscreen and written as PNGs to $DUCKRAIL_SHOT_DIR (or a temporary
// directory).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/render/render_module.h"
#include "game/boss/boss_controller.h"
#include "game/level/game_manager.h"
#include "game/postlevel/post_level_field.h"
#include "tests/e2e/boss_run.h"
#include "tests/support/scene_fixture.h"

namespace duckrail {
namespace {

class BossScreenshots : public SceneFixture {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    Options().offscreen = true;
    if (!Game().GetEngine().GetModule<RenderModule>()) GTEST_SKIP() << "no GL context here";
    const char* dir = std::getenv("DUCKRAIL_SHOT_DIR");
    shots_ = dir ? std::filesystem::path(dir) : dataDir.Path();
    std::filesystem::create_directories(shots_);
  }
  void Shot(const std::string& name) {
    std::string error;
    const auto file = shots_ / name;
    ASSERT_TRUE(Game().Screenshot(file, error)) << error;
    EXPECT_GT(std::filesystem::file_size(file), 10000u) << name;
    taken_.push_back(name);
  }
  bool Taken(const std::string& name) const {
    return std::find(taken_.begin(), taken_.end(), name) != taken_.end();
  }
  std::filesystem::path shots_;
  std::vector<std::string> taken_;
};

TEST_F(BossScreenshots, BossThrowPostAndWinPanel) {
  ASSERT_TRUE(LoadScene(1));
  Step(BossRun::kFrame);
  BossRun run(
      Script(), [this](float dt) { Step(dt); }, 30);
  double thrownAt = -1.0;
  double wonAt = -1.0;
  run.afterFrame = [&](int) {
    GameManager& gm = *GameManager::instance;
    const auto& bosses = gm.bosses;
    if (!Taken("1-main-boss.png") && bosses.size() == 3 && bosses[2] && bosses[2]->Enabled() &&
        bosses[2]->Health < 3.0f && bosses[2]->Health > 0.0f) {
      Shot("1-main-boss.png");
    }
    if (!Taken("2-spinning-hunter.png") && gm.tapPermission && run.Tapped() >= 12) {
      Shot("2-spinning-hunter.png");
    }
    if (thrownAt < 0.0 && log.Contains("Throw")) thrownAt = Time::Now();
    if (!Taken("3-flight.png") && thrownAt >= 0.0 && Time::Now() - thrownAt >= 0.7) {
      Shot("3-flight.png");
    }
    if (wonAt < 0.0 && log.Contains("Win")) wonAt = Time::Now();
    if (!Taken("4-blinking-post.png") && wonAt >= 0.0 && Time::Now() - wonAt >= 0.05) {
      Shot("4-blinking-post.png");
    }
  };
  ASSERT_TRUE(run.PlayToTheWinPanel());
  Step(BossRun::kFrame, 3);
  Shot("5-win-panel.png");
  for (const char* name :
       {"1-main-boss.png", "2-spinning-hunter.png", "3-flight.png", "4-blinking-post.png"}) {
    EXPECT_TRUE(Taken(name)) << name;
  }
}

}  // namespace
}  // namespace duckrail
