#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/content/content.h"
#include "game/postlevel/post_level_field.h"
#include "game/spawning/platform.h"
#include "game/spawning/platform_container.h"
#include "tests/support/scene_fixture.h"

namespace duckrail {
namespace {

class LevelsTest : public SceneFixture {};

/// What a shipped level amounts to, once its scene is built.
struct LevelShape {
  int platforms = 0;  // stages after the start, the boss's included
  int ducks = 0;      // entries and distance ducks of the ordinary platforms
  int posts = 0;
};

// Every level the build list names is a playable scene: the validator finds nothing in it, the
// game builds it, and it is a row of platforms with ducks that ends with the boss and the posts.
// Along the row of levels the game only grows.
TEST_F(LevelsTest, EveryLevelIsAPlayableRowOfPlatformsEndingWithTheBossAndTheRampOnlyGrows) {
  Game();  // registers every type and the content checks
  const std::vector<std::string> faults = ValidateContent("content");
  std::vector<LevelShape> shapes;
  for (int level = 1; level <= 8; ++level) {
    const std::string file = "Level " + std::to_string(level) + ".json";
    SCOPED_TRACE(file);
    for (const std::string& fault : faults) EXPECT_EQ(fault.find(file), std::string::npos) << fault;

    ASSERT_TRUE(LoadScene(level));
    const PlatformContainer* container = GetEngine().ActiveScene().FindFirst<PlatformContainer>();
    ASSERT_NE(container, nullptr);
    const std::vector<Ref<Platform>>& platforms = *container->platforms;
    ASSERT_GE(platforms.size(), 3u);

    LevelShape shape;
    shape.platforms = static_cast<int>(platforms.size()) - 1;
    for (std::size_t i = 1; i + 1 < platforms.size(); ++i) {
      const Platform* p = platforms[i].Get();
      ASSERT_NE(p, nullptr) << "platform " << i;
      EXPECT_GT(p->overallDucksNumber, 0) << "platform " << i << " has nothing to hunt";
      EXPECT_EQ(std::count(p->duckType.begin(), p->duckType.end(), Platform::DuckType::Boss), 0)
          << "platform " << i;
      shape.ducks += p->overallDucksNumber;
    }
    const Platform* last = platforms.back().Get();
    ASSERT_NE(last, nullptr);
    const std::size_t entries =
        std::min(last->duckType.size(), static_cast<std::size_t>(std::max(last->duckNumbers, 0)));
    EXPECT_EQ(std::count(last->duckType.begin(), last->duckType.begin() + entries,
                         Platform::DuckType::Boss),
              1);
    const PostLevelGenerator* field = GetEngine().ActiveScene().FindFirst<PostLevelGenerator>();
    ASSERT_NE(field, nullptr);
    shape.posts = field->postPartNumber;
    EXPECT_GE(shape.posts, 2);

    if (!shapes.empty()) {
      const LevelShape& before = shapes.back();
      EXPECT_GE(shape.platforms, before.platforms);
      EXPECT_GE(shape.ducks, before.ducks);
      EXPECT_GE(shape.posts, before.posts);
    }
    shapes.push_back(shape);
  }
}

}  // namespace
}  // namespace duckrail
