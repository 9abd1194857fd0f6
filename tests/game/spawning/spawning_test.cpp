/*
 * Runs levels and small hand-built scenes frame by frame and checks what the spawning components
 * create, where and when. An enabled platform first builds a flight path for each entry, then
 * releases ducks onto those paths as their delays run out. The container lines the platforms up
 * and places the boss holder behind them. The last two tests fill an empty scene themselves and
 * check that generating again replaces the earlier objects instead of adding to them.
 */
#include <gtest/gtest.h>

#include "engine/core/scene.h"
#include "engine/path/path_holder.h"
#include "game/ducks/duck_controller.h"
#include "game/spawning/map_generator.h"
#include "game/spawning/pattern_displayer.h"
#include "game/spawning/platform_container.h"
#include "tests/game/game_fixture.h"

namespace duckrail {
namespace {

class SpawningTest : public LevelFixture {
 protected:
  static int CountNamed(const std::string& name) {
    int n = 0;
    ActiveScene().ForEachObject([&](SceneObject& o) { n += o.Name() == name ? 1 : 0; });
    return n;
  }
};

TEST_F(SpawningTest, EntriesSpawnOnTheirOwnDelaysFromTheStartOfSpawning) {
  LoadLevel();
  Tap();
  Platform& platform = PlatformAt(2);
  // The plan has to be in place before SetEnabled, since the next frame builds the paths from it.
  // mainPath was sized for the shipped plan at creation, so it is given two empty slots to match
  // the new one.
  platform.duckNumbers = 2;
  platform.duckIntervals = {2.0f, 1.0f};
  platform.pattern = {Platform::Pattern::Pattern2, Platform::Pattern::Pattern2};
  platform.duckType = {Platform::DuckType::Normal, Platform::DuckType::Normal};
  platform.mainPath.assign(2, nullptr);
  // Other platforms may already have built this pattern, so the test measures the increase and not
  // the total.
  const int paths = CountNamed("Pattern 2");
  platform.SetEnabled(true);
  Step(kFrame);
  // Two separate paths at anchor 1, built before any duck.
  EXPECT_EQ(CountNamed("Pattern 2"), paths + 2);
  ASSERT_TRUE(platform.mainPath[0] && platform.mainPath[1]);
  EXPECT_NE(platform.mainPath[0].Get(), platform.mainPath[1].Get());
  EXPECT_EQ(platform.mainPath[0]->GetTransform().Position(), platform.patternPoints[1]->Position());
  EXPECT_EQ(platform.PointIndex, 1);
  EXPECT_EQ(CountNamed("Normal Duck"), 0);
  const int spawned = Gm().DucksNumber;

  // Platform 1 spawns too once the hunter's first segment is set up: count this one's ducks.
  auto onPath = [&](int j) {
    int n = 0;
    for (DuckController* duck : ActiveScene().FindAll<DuckController>()) {
      n += duck->mainPath.Get() == platform.mainPath[j].Get() ? 1 : 0;
      EXPECT_EQ(duck->Owner().Name(), "Normal Duck");
    }
    return n;
  };
  // With delays of 2 and 1, entry 1 comes after one second and entry 0 after two. If each delay
  // began at the previous duck, entry 1 would come last, at three seconds.
  StepSeconds(1.0f, kFrame);
  EXPECT_EQ(onPath(1), 1);  // entry 1 first
  EXPECT_EQ(onPath(0), 0);
  StepSeconds(1.0f, kFrame);
  EXPECT_EQ(onPath(0), 1);
  EXPECT_EQ(onPath(1), 1);
  // Switching it off and on again spawns nothing more.
  platform.SetEnabled(false);
  platform.SetEnabled(true);
  // 2.5 seconds outlast the longer delay of 2, so a plan that started over would have shown its
  // ducks by now.
  StepSeconds(2.5f, kFrame);
  EXPECT_EQ(onPath(0) + onPath(1), 2);
  // A lower bound, because ducks of platform 1 are counted here too.
  EXPECT_GE(Gm().DucksNumber, spawned + 2);
}

TEST_F(SpawningTest, PlatformsGatherTheirPointsAndCountTheirDucksAtCreation) {
  LoadLevel();
  Platform& p4 = PlatformAt(3);
  Transform& t = p4.GetTransform();
  EXPECT_EQ(p4.overallDucksNumber, 4);
  EXPECT_EQ(p4.mainPath.size(), 4u);
  // The points are expected by child position: 1, 4 and 5 from the front, the last two from the
  // back. Reordering a platform's children changes which points it gets.
  EXPECT_EQ(p4.bossPoint.Get(), t.GetChild(1));
  EXPECT_EQ(p4.startPoint.Get(), t.GetChild(4));
  EXPECT_EQ(p4.endPoint.Get(), t.GetChild(5));
  EXPECT_EQ(p4.patternPointsParent.Get(), t.GetChild(t.ChildCount() - 1));
  EXPECT_EQ(p4.barricadePointsParent.Get(), t.GetChild(t.ChildCount() - 2));
  ASSERT_EQ(p4.patternPoints.size(), 6u);
  EXPECT_EQ(p4.patternPoints[5].Get(), p4.patternPointsParent->GetChild(5));
  EXPECT_NE(p4.duckTemplate.Get(), nullptr);
  ASSERT_NE(p4.bossPath.Get(), nullptr);  // every platform refers to the level's boss path
  EXPECT_EQ(p4.bossPath->Owner().Name(), "Boss Path");
}

TEST_F(SpawningTest, ContainerStepsEachPlatformDownAndPlacesTheBossHolderBehindTheLast) {
  LoadLevel();
  auto* container = ActiveScene().FindFirst<PlatformContainer>();
  ASSERT_NE(container, nullptr);
  // Compares the pointers, not the contents: a change made through one owner has to be seen by the
  // other.
  EXPECT_EQ(container->platforms.get(), Gm().platforms.get());  // one shared list
  ASSERT_EQ(container->platforms->size(), 5u);
  for (int i = 0; i < 5; ++i) {
    // Each platform lies 2 lower and 30 further on than the one before, so index 3 stands at (0,
    // -6, 90).
    EXPECT_EQ(PlatformAt(i).GetTransform().Position(), glm::vec3(0, -2.0f * i, 30.0f * i)) << i;
  }
  // The last platform is at (0, -8, 120); the holder sits 2.3 above and 5 behind it. The sum is
  // left written out because the comparison is exact.
  EXPECT_EQ(container->bossHolder->Position(), glm::vec3(0.0f, -8.0f + 2.3f, 125.0f));
}

TEST_F(SpawningTest, MapGeneratorBuildsOneCentredGridAndRebuildsItInPlace) {
  Game();
  GetEngine().ResetScene();
  SceneObject& root = CreateObject("Map");
  root.GetTransform().SetPosition({7, 0, 7});  // the grid ignores its own position
  auto& map = root.AddComponent<MapGenerator>();
  map.tileTemplate = TemplateRef{"Pattern 1"};
  map.mapSize = {2, 3};
  map.outlinePercent = 0.1f;
  Step(kFrame);
  // The second round looks at the grid after GenerateMap has run again: six tiles and not twelve
  // show that the old ones are gone.
  for (int round = 0; round < 2; ++round) {
    Transform* grid = root.GetTransform().Find("Generated Map");
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(grid->ChildCount(), 6) << round;
    for (int x = 0; x < 2; ++x) {
      for (int y = 0; y < 3; ++y) {
        // Tiles are stored column by column, so tile (1, 2) is child 1 * 3 + 2 = 5. Centring puts
        // x at -0.5 and 0.5 and z at -1, 0 and 1, and an outline of 0.1 leaves a scale of 0.9.
        Transform& tile = *grid->GetChild(x * 3 + y);
        const glm::vec3 p = tile.Position();
        EXPECT_NEAR(p.x, -0.5f + x, 1e-5f);
        EXPECT_NEAR(p.z, -1.0f + y, 1e-5f);
        EXPECT_NEAR(tile.LossyScale().x, 0.9f, 1e-5f);
      }
    }
    map.GenerateMap();
  }
  map.mapSize = {2.5f, 1};
  map.GenerateMap();
  EXPECT_EQ(root.GetTransform().Find("Generated Map")->ChildCount(), 3);  // 2.5 rounds up
}

TEST_F(SpawningTest, PatternDisplayerShowsItsPatternAtItsAnchorAndReplacesItWhenEnabledAgain) {
  Game();
  GetEngine().ResetScene();
  SceneObject& root = CreateObject("Displayer");
  for (int k = 0; k < 5; ++k) {
    CreateObject("Anchor", &root.GetTransform()).GetTransform().SetPosition({k * 10.0f, 0, 0});
  }
  auto& displayer = root.AddComponent<PatternDisplayer>();
  // No frame has been stepped yet: the path exists as soon as the component is added, which is why
  // the anchors are made first.
  Ref<SceneObject> shown = displayer.path;
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->Name(), "Path");
  EXPECT_NE(shown->GetComponent<PathHolder>(), nullptr);
  EXPECT_EQ(shown->GetTransform().Position(), glm::vec3(10, 0, 0));
  displayer.SetEnabled(false);
  displayer.pattern = PatternDisplayer::Pattern::Pattern4;
  displayer.SetEnabled(true);
  // The reference taken before the switch tells that the old path was destroyed. Pattern4 has
  // index 3, and anchor 3 stands at x = 30.
  EXPECT_FALSE(shown.IsLive());
  EXPECT_EQ(displayer.path->GetTransform().Position(), glm::vec3(30, 0, 0));
  EXPECT_EQ(displayer.PointIndex, 3);
}

}  // namespace
}  // namespace duckrail
