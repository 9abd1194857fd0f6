#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/storage/prefs.h"
#include "game/level/level_loader.h"
#include "tests/support/scene_fixture.h"

namespace duckrail {
namespace {

class LevelLoaderTest : public SceneFixture {
 protected:
  /// Runs the start-up scene for three frames, as the game does at launch.
  void Launch() {
    ASSERT_TRUE(LoadScene(0));
    ASSERT_NE(GetEngine().ActiveScene().FindFirst<LevelLoader>(), nullptr);
    Step(1.0f / 60.0f, 3);
  }
  Prefs& Saves() { return Game().GetPrefs(); }
};

TEST_F(LevelLoaderTest, FirstRunStoresLevelOneLogsItAndLoadsSceneOne) {
  Launch();
  EXPECT_EQ(Saves().GetInt("LEVEL", -1), 1);
  EXPECT_EQ(log.Count("1"), 1);
  EXPECT_EQ(SceneManager::ActiveSceneBuildIndex(), 1);
}

TEST_F(LevelLoaderTest, StoredLevelIsLoadedAndLeftAsItIs) {
  Saves().SetInt("LEVEL", 5);
  Launch();
  EXPECT_EQ(SceneManager::ActiveSceneBuildIndex(), 5);
  EXPECT_EQ(Saves().GetInt("LEVEL", -1), 5);
  EXPECT_TRUE(log.Contains("5"));
}

TEST_F(LevelLoaderTest, NumberOutsideTheLevelsStartsAtLevelOneInsteadOfLooping) {
  for (int stored : {0, -3, 9, 42}) {
    log.Clear();
    Saves().SetInt("LEVEL", stored);
    Launch();
    EXPECT_EQ(SceneManager::ActiveSceneBuildIndex(), 1) << stored;
    EXPECT_EQ(Saves().GetInt("LEVEL", -1), 1) << stored;
    EXPECT_TRUE(log.Contains("1")) << stored;
    EXPECT_TRUE(log.ContainsFragment("stored level " + std::to_string(stored))) << stored;
    Step(1.0f / 60.0f, 3);  // and it stays there
    EXPECT_EQ(SceneManager::ActiveSceneBuildIndex(), 1) << stored;
  }
}

// A stored value that is no integer at all is reset the same way; a long one is cut in the line.
TEST_F(LevelLoaderTest, StoredValueOfAnotherTypeStartsAtLevelOne) {
  const std::string longText(5000, '7');
  const std::vector<std::function<void()>> stores = {
      [&] { Saves().SetString("LEVEL", "three"); },
      [&] { Saves().SetFloat("LEVEL", 3.5f); },
      [&] { Saves().SetString("LEVEL", longText); },
  };
  for (const auto& store : stores) {
    log.Clear();
    store();
    Launch();
    EXPECT_EQ(SceneManager::ActiveSceneBuildIndex(), 1);
    EXPECT_EQ(Saves().FindInt("LEVEL"), 1);
    ASSERT_TRUE(log.ContainsFragment("is not a level of this game"));
    for (const std::string& line : log.Lines()) EXPECT_LT(line.size(), 200u) << line;
  }
}

TEST_F(LevelLoaderTest, LoadLevelWithANumberLeavesTheSaveAlone) {
  Saves().SetInt("LEVEL", 2);
  ASSERT_TRUE(LoadScene(0));
  LevelLoader* loader = GetEngine().ActiveScene().FindFirst<LevelLoader>();
  loader->SetEnabled(false);  // keep its own first-frame load out of the way
  loader->LoadLevel(7);
  Step();
  EXPECT_EQ(SceneManager::ActiveSceneBuildIndex(), 7);
  EXPECT_EQ(Saves().GetInt("LEVEL", -1), 2);
}

}  // namespace
}  // namespace duckrail
