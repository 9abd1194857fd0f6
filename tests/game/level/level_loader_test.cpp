#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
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

// A tree of three levels (and its authoring scene after them) plays its own levels, counted
// round, and never writes the player's level down because of them.
TEST_F(LevelLoaderTest, AContentTreeOfFewerLevelsPlaysItsOwnAndKeepsTheSave) {
  namespace fs = std::filesystem;
  const fs::path tree = dataDir.Path() / "three-levels";
  fs::copy("content", tree, fs::copy_options::recursive);
  std::ofstream(tree / "scenes" / "build.json", std::ios::trunc)
      << R"({"scenes": ["Startup", "Level 1", "Level 2", "Level 3", "Authoring"]})";
  Options().contentDir = tree;
  const struct {
    int stored;
    int scene;
  } cases[] = {{2, 2}, {3, 3}, {5, 2}, {8, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    log.Clear();
    Saves().SetInt("LEVEL", c.stored);
    Launch();
    EXPECT_EQ(SceneManager::ActiveSceneBuildIndex(), c.scene);
    EXPECT_EQ(Saves().GetInt("LEVEL", -1), c.stored);
    EXPECT_EQ(log.ContainsFragment("this content has 3 level(s)"), c.stored > 3);
    EXPECT_FALSE(log.ContainsFragment("1-4"));
  }
  EXPECT_EQ(LevelLoader::SceneOfLevel(4), 1);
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
