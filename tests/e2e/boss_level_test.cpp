// Level 1 to its end, headless, through the real input path: the hunt, the two mini bosses and
// the main boss, the carry, the taps of the tapping step, the throw, the post, the gems, the win
// panel and the next level.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/core/random.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/physics/rigid_body.h"
#include "engine/storage/prefs.h"
#include "engine/ui/text.h"
#include "game/boss/boss_controller.h"
#include "game/level/game_manager.h"
#include "game/postlevel/post_level_field.h"
#include "game/ui/ui_manager.h"
#include "tests/e2e/boss_run.h"
#include "tests/support/scene_fixture.h"

namespace duckrail {
namespace {

constexpr float kFrame = BossRun::kFrame;

class BossLevelTest : public SceneFixture {
 protected:
  /// Plays `level` with `taps` taps in the tapping step; true when the win panel shows.
  bool PlayToTheWinPanel(std::optional<int> taps, float seconds = 150.0f, int level = 1) {
    EXPECT_TRUE(LoadScene(level));
    Step(kFrame);
    BossRun run(
        Script(), [this](float dt) { Step(dt); }, taps);
    if (std::getenv("BOSS_TRACE")) {
      run.afterFrame = [this](int frame) {
        GameManager* gm = GameManager::instance.Get();
        if (!gm || !gm->bossPelvis || frame % 6 != 0) return;
        if (!gm->tapPermission && !gm->isThrown && !log.Contains("Throw")) return;
        const glm::vec3 p = gm->bossPelvis->GetTransform().Position();
        const glm::vec3 v = gm->bossPelvis->Velocity();
        std::printf("t=%.2f tap=%d pelvis (%.1f %.1f %.1f) v (%.1f %.1f %.1f)\n", Time::Now(),
                    gm->tapPermission ? 1 : 0, p.x, p.y, p.z, v.x, v.y, v.z);
      };
    }
    return run.PlayToTheWinPanel(seconds);
  }
};

TEST_F(BossLevelTest, PlaysThroughTheBossesAndTheThrowToTheNextLevel) {
  Options().mixSound = true;
  std::vector<std::string> moods;
  Game().GetPrefs().SetInt("LEVEL", 1);
  Game().GetPrefs().SetInt("GEM", 40);
  double wonAt = -1.0;
  double panelAt = -1.0;
  ASSERT_TRUE(LoadScene(1));
  SoundCapture sounds;  // in the game's own run
  Step(kFrame);
  BossRun run(Script(), [this](float dt) { Step(dt); });
  moods.push_back(Audio::Music());  // the shoot tutorial's
  run.afterFrame = [&](int) {
    if (wonAt < 0.0 && log.Contains("Win")) wonAt = Time::Now();
    if (panelAt < 0.0 && UIManager::instance->winPanel->ActiveSelf()) panelAt = Time::Now();
    if (moods.empty() || moods.back() != Audio::Music()) moods.push_back(Audio::Music());
  };
  ASSERT_TRUE(run.PlayToTheWinPanel());

  GameManager& gm = *GameManager::instance;
  EXPECT_EQ(gm.HuntedDuckAmount, UIManager::instance->ducksCount);  // two mini bosses and the main
  EXPECT_EQ(gm.DucksNumber, 12);  // eleven ducks and the boss entry, counted once
  EXPECT_EQ(gm.Score, 11 * 10 + 100);
  EXPECT_EQ(log.Count("HotShot"), 3);
  EXPECT_EQ(log.Count("Fall"), 1);
  EXPECT_EQ(log.Count("Timer is started"), 1);
  EXPECT_GE(run.Tapped(), 27);  // a quick player fills the bar
  EXPECT_EQ(log.Count("Throw"), 1);
  // The post under the body multiplied the score into the gems once, the post blinks, and the
  // win panel came 2 s after the body came to rest.
  ASSERT_GE(gm.postReached, 1);
  const int finalScore = gm.postReached * gm.Score;
  EXPECT_EQ(log.Count("Final Score: " + std::to_string(finalScore)), 1);
  EXPECT_EQ(Game().GetPrefs().GetInt("GEM", 0), 40 + finalScore);
  EXPECT_EQ(UIManager::instance->gemText->text, std::to_string(finalScore));
  EXPECT_NE(gm.postLevelGenerator->Post(gm.postReached)->Owner().GetComponent<PostLevelBlink>(),
            nullptr);
  EXPECT_NEAR(panelAt - wonAt, 2.0, 0.05);
  EXPECT_GE(gm.postReached, 8);  // a full bar reaches the last third of the row

  // Every moment of the level is heard, and the mix never clips.
  const std::vector<std::string>& heard = sounds.Names();
  const auto count = [&](const char* name) { return std::ranges::count(heard, name); };
  EXPECT_EQ(count("shot"), gm.UsedBulletAmount);
  EXPECT_EQ(count("arrive"), 3);  // each boss as it comes up
  EXPECT_EQ(count("strike"), 5);  // the mini bosses' hits and the main boss's three
  EXPECT_EQ(count("fall"), 1);
  for (const char* once : {"carry", "release", "win"}) EXPECT_EQ(count(once), 1) << once;
  EXPECT_EQ(count("tap"), run.Tapped());
  EXPECT_GE(count("spin"), 2);
  EXPECT_GE(count("land"), 1);
  EXPECT_GE(count("blink"), 1);
  EXPECT_EQ(moods, (std::vector<std::string>{"menu", "play", "boss", "play", "menu"}));
  const MixMeter meter = Audio::Meter();
  EXPECT_GT(meter.frames, 30 * 44100);
  EXPECT_GT(meter.peak, 0.5f);
  EXPECT_EQ(meter.clippedSamples, 0);

  // Next: "LEVEL" 2, and scene 2 runs.
  const std::optional<glm::vec2> next = HunterBot::WidgetCentre("UI/Win Panel/Next Button");
  ASSERT_TRUE(next);
  Script().MouseMove(*next);
  Script().MouseDown(*next);
  Step(kFrame);
  Script().MouseUp(*next);
  Step(kFrame, 2);
  EXPECT_EQ(Game().GetPrefs().GetInt("LEVEL", 0), 2);
  EXPECT_EQ(ActiveScene().BuildIndex(), 2);
  EXPECT_EQ(Game().GetPrefs().GetInt("GEM", 0), 40 + finalScore);
  // A clean run of the level warns of nothing.
  for (const std::string& line : log.Lines()) {
    EXPECT_FALSE(line.starts_with("warning: ") || line.starts_with("error: ")) << line;
  }
}

TEST_F(BossLevelTest, WithoutATapTheWeakestThrowStillEndsTheLevel) {
  ASSERT_TRUE(PlayToTheWinPanel(0));
  GameManager& gm = *GameManager::instance;
  EXPECT_EQ(gm.barAmount, 0.0f);
  EXPECT_EQ(log.Count("Timer is started"), 1);  // it started by itself
  EXPECT_GE(gm.postReached, 1);
  EXPECT_LE(gm.postReached, 3);  // the 0.35 floor lands on the first third of the row
  EXPECT_EQ(Game().GetPrefs().GetInt("GEM", 0), gm.postReached * gm.Score);
}

// With the bot's quick taps the body lands on the last third of every level's row: a full bar
// is never paid with a low post.
TEST_F(BossLevelTest, WithQuickTapsEveryLevelsThrowLandsOnTheLastThirdOfItsPosts) {
  for (int level = 1; level <= 8; ++level) {
    SCOPED_TRACE(::testing::Message() << "level " << level);
    ASSERT_TRUE(PlayToTheWinPanel(std::nullopt, 150.0f, level));
    GameManager& gm = *GameManager::instance;
    const int posts = ActiveScene().FindFirst<PostLevelGenerator>()->postPartNumber;
    EXPECT_GT(gm.postReached * 3, posts * 2) << gm.postReached << " of " << posts;
    EXPECT_LE(gm.postReached, posts);
    log.Clear();
  }
}

// One throw's flight, printed (run by hand when tuning the throw).
TEST_F(BossLevelTest, DISABLED_FlightTrace) {
  const int taps = std::getenv("TAPS") ? std::atoi(std::getenv("TAPS")) : 0;
  Options().seed = std::getenv("SEED") ? std::atoi(std::getenv("SEED")) : 1;
  PlayToTheWinPanel(taps, 200.0f);
  if (GameManager::instance) {
    const glm::vec3 at = GameManager::instance->bossPelvis
                             ? GameManager::instance->bossPelvis->GetTransform().Position()
                             : glm::vec3(0.0f);
    std::printf("post %d%s z=%.1f x=%.1f\n", GameManager::instance->postReached,
                log.ContainsFragment("no post under") ? "*" : "", at.z, at.x);
  }
}

// The table of taps against posts over ten seeds (run by hand when tuning the throw).
TEST_F(BossLevelTest, DISABLED_TapsAgainstPostsTable) {
  const int taps[] = {0, 10, 15, 20, 27, 40};
  for (std::uint32_t seed = 1; seed <= 10; ++seed) {
    std::string row = "seed " + std::to_string(seed) + ":";
    for (int n : taps) {
      Random::Seed(seed);
      Game().GetPrefs().SetInt("GEM", 0);
      PlayToTheWinPanel(n);
      GameManager* gm = GameManager::instance.Get();
      row += " " + std::to_string(n) + "->" + std::to_string(gm ? gm->postReached : -1);
      if (log.ContainsFragment("no post under")) row += "*";
      log.Clear();
    }
    std::printf("%s\n", row.c_str());
  }
}

}  // namespace
}  // namespace duckrail
