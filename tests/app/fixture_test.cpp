// A test's fixture runs the game on a run of its own: nothing one test changes reaches the next.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/content/templates.h"
#include "engine/physics/physics.h"
#include "tests/support/scene_fixture.h"

namespace duckrail {
namespace {

/// One test's fixture, made and ended inside another test.
class OneTest : public SceneFixture {
 public:
  using SceneFixture::Game;
  void TestBody() override {}
};

TEST(FixtureTest, GravityLayerMatrixAndTemplateFolderDoNotReachTheNextTest) {
  const std::string shippedContent = RunnerOptions().contentDir.string();
  TempDir otherContent;
  {
    OneTest first;
    first.Game();
    Physics::SetGravity({0.0f, -1.0f, 0.0f});
    Physics::IgnoreLayerCollision(3, 7);
    Templates::SetContentDirectory(otherContent.Path().string());
    ASSERT_TRUE(Physics::GetIgnoreLayerCollision(7, 3));
    ASSERT_FALSE(Templates::Exists("Duck"));
  }
  // Before the next test starts its game, and once it has.
  for (bool started : {false, true}) {
    SCOPED_TRACE(started ? "started" : "not started");
    OneTest next;
    if (started) next.Game();
    EXPECT_EQ(Physics::Gravity(), Physics::kDefaultGravity);
    EXPECT_FALSE(Physics::GetIgnoreLayerCollision(3, 7));
    EXPECT_EQ(Templates::ContentDirectory(), shippedContent);
    EXPECT_TRUE(Templates::Exists("Duck"));
  }
}

}  // namespace
}  // namespace duckrail
