// The bot against the ducks that fight back, on level 1 with its path ducks taken out: the
// perfect bot drops each distance duck before its egg lands, the idle one loses its hearts.
#include <gtest/gtest.h>

#include "autoplay/hunter_bot.h"
#include "autoplay/level_run.h"
#include "game/ducks/distance_duck_generator.h"
#include "game/ducks/distance_duck_manager.h"
#include "tests/game/game_fixture.h"

namespace duckrail {
namespace {

class BotVersusDucks : public LevelFixture {
 protected:
  /// Level 1 without path ducks, the game running, and three distance ducks on their way.
  void SetUp() override {
    LoadLevel();
    for (std::size_t i = 0; i < Gm().platforms->size(); ++i) PlatformAt(int(i)).duckNumbers = 0;
    Tap();
    StepSeconds(1.05f, kFrame);
    DistanceDuckGenerator& generator = *Gm().distanceDuckGenerator;
    const glm::vec3 hovers[] = {{-7, 14, 60}, {1, 17, 66}, {8, 12, 58}};
    for (const glm::vec3& hover : hovers) {
      generator.spawnPosition = hover + glm::vec3(0, 26, 0);
      generator.distancePostion = hover;
      generator.SpawnDuck();
    }
  }
  int LiveDucks() const {
    int n = 0;
    for (DistanceDuckManager* duck : ActiveScene().FindAll<DistanceDuckManager>()) {
      n += duck->Enabled() ? 1 : 0;
    }
    return n;
  }
  /// Plays for `seconds`; returns the summary of the run if it finished.
  std::optional<RunSummary> Play(HunterBot& bot, float seconds) {
    LevelRunWatcher watcher;
    std::optional<RunSummary> finished;
    for (int frame = 0; frame < static_cast<int>(seconds / kFrame); ++frame) {
      bot.Think();
      Step(kFrame);
      if (watcher.AfterFrame() == LevelRunWatcher::Event::Finished) finished = watcher.Finished();
    }
    return finished;
  }
};

TEST_F(BotVersusDucks, ThePerfectBotDropsEveryDistanceDuckBeforeItsEggLands) {
  ASSERT_EQ(LiveDucks(), 3);
  HunterBot bot(Script(), BotKind::Perfect, kFrame);
  EXPECT_FALSE(Play(bot, 10.0f));  // no result: the level goes on
  EXPECT_EQ(Gm().PlayerHealth, 3);
  EXPECT_EQ(Gm().HuntedDuckAmount, 3);
  EXPECT_FALSE(Ui().losePanel->ActiveSelf());
}

TEST_F(BotVersusDucks, TheIdleBotLetsTheirEggsCostItsThreeHearts) {
  HunterBot bot(Script(), BotKind::Idle, kFrame);
  const std::optional<RunSummary> run = Play(bot, 10.0f);
  EXPECT_EQ(bot.ShotsFired(), 0);
  EXPECT_LE(Gm().PlayerHealth, 0);
  EXPECT_TRUE(Ui().losePanel->ActiveSelf());
  ASSERT_TRUE(run);
  EXPECT_EQ(run->result, "lost");
  EXPECT_EQ(run->hearts, 0);
  EXPECT_EQ(run->level, 1);
  EXPECT_EQ(run->hunted, 0);
}

}  // namespace
}  // namespace duckrail
