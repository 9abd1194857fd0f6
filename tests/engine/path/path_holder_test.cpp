/*
 * Checks that a PathHolder component turns its anchors into a sampled path and answers distance
 * lookups in world space. The first two tests build holders in code, changing the object's
 * transform, the path space, the anchors and the closed flag between lookups, so the expectations
 * depend on the order of the calls. The last one reaches the same component through JSON
 * templates, from registration and loading to spawning.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/content/templates.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/math.h"
#include "engine/path/path_holder.h"
#include "engine/path/register.h"
#include "tests/support/test_helpers.h"

namespace duckrail {
namespace {

using testing::ExpectNear;
using testing::TempContent;

void ExpectNear3(const glm::vec3& a, const glm::vec3& b) {
  ExpectNear(a, b, 1e-3f);
}

TEST(PathHolder, WorldLookupsFollowTheHoldersTransform) {
  Engine engine;
  SceneObject& object = CreateObject("Pattern");
  auto& holder = object.AddComponent<PathHolder>();
  holder.SetPath({{0, 0, 0}, {0, 0, 10}}, false);
  object.GetTransform().SetPosition({5, 1, 0});
  object.GetTransform().SetRotation(Euler(0, 90, 0));

  EXPECT_NEAR(holder.Length(), 10.0f, 1e-3f);
  // The 90 degree yaw turns local +z into +x, so local (0, 0, 4) becomes (4, 0, 0), and adding the
  // position (5, 1, 0) gives (9, 1, 0).
  ExpectNear3(holder.GetPointAtDistance(4.0f), {9, 1, 0});
  ExpectNear3(holder.GetDirectionAtDistance(4.0f), kRight);
  ExpectNear3(holder.GetRotationAtDistance(4.0f) * kForward, kRight);
  // Distances wrap even on an open path: 14 on a length of 10 is 4 again.
  ExpectNear3(holder.GetPointAtDistance(14.0f), {9, 1, 0});

  // Moving the object carries the path along; a world-space path stays put.
  object.GetTransform().SetPosition({0, 0, 0});
  ExpectNear3(holder.GetPointAtDistance(4.0f), {4, 0, 0});
  holder.SetSpace(PathSpace::World);
  // The object is still turned by 90 degrees here, so this also shows that world space ignores
  // rotation.
  ExpectNear3(holder.GetPointAtDistance(4.0f), {0, 0, 4});
  ExpectNear3(holder.GetRotationAtDistance(4.0f) * kForward, kForward);
}

TEST(PathHolder, ANewPathReplacesTheSampledForm) {
  Engine engine;
  auto& holder = CreateObject("Path").AddComponent<PathHolder>();
  // With no path set, the length is zero and a lookup still gives a point, here the origin.
  EXPECT_EQ(holder.Length(), 0.0f);
  ExpectNear3(holder.GetPointAtDistance(3.0f), {0, 0, 0});

  holder.SetPath({{0, 0, 0}, {0, 0, 10}}, false);
  EXPECT_NEAR(holder.Length(), 10.0f, 1e-3f);
  holder.SetBezierPath(BezierPath({{0, 0, 0}, {0, 0, 20}}, false));
  EXPECT_NEAR(holder.Length(), 20.0f, 1e-3f);
  holder.SetClosed(true);
  EXPECT_TRUE(holder.Vertex().IsClosed());
  // Closing two anchors adds a straight return leg: 20 out and 20 back.
  EXPECT_NEAR(holder.Length(), 40.0f, 1e-3f);
  holder.SetAnchors({{0, 0, 0}, {3, 0, 0}});
  // New anchors keep the closed flag set earlier, hence 3 out and 3 back.
  EXPECT_TRUE(holder.Closed());
  EXPECT_NEAR(holder.Length(), 6.0f, 1e-3f);
}

TEST(PathHolder, PatternTemplatesCarryTheirPathAndRefuseTypos) {
  RegisterPathTypes();
  Engine engine;
  TempContent content;
  content.WriteTemplate("Pattern", R"({"components": {"PathHolder": {
      "anchors": [[0, 0, 0], [0, 0, 6], [0, 0, 12]], "closed": false, "spacing": 0.5}}})");
  content.WriteTemplate("Loop", R"({"components": {"PathHolder": {
      "anchors": [[0, 0, 3], [3, 0, 0], [0, 0, -3], [-3, 0, 0]], "closed": true,
      "space": "World"}}})");
  content.WriteTemplate("Typo", R"({"components": {"PathHolder": {"anchor": [[0, 0, 0]]}}})");

  const Template* pattern = Templates::Load("Pattern");
  ASSERT_NE(pattern, nullptr);
  SceneObject* spawned = Spawn(*pattern, {0, 2, 0}, Euler(0, 90, 0));
  ASSERT_NE(spawned, nullptr);
  const PathHolder* path = spawned->GetComponent<PathHolder>();
  ASSERT_NE(path, nullptr);
  EXPECT_NEAR(path->Length(), 12.0f, 1e-3f);
  EXPECT_LE(path->Vertex().Spacing(), 0.5f);
  ExpectNear3(path->GetPointAtDistance(6.0f), {6, 2, 0});

  const Template* loop = Templates::Load("Loop");
  ASSERT_NE(loop, nullptr);
  SceneObject* loopObject = Spawn(*loop, {100, 0, 0}, glm::quat(1, 0, 0, 0));
  const PathHolder* loopPath = loopObject->GetComponent<PathHolder>();
  ASSERT_NE(loopPath, nullptr);
  EXPECT_TRUE(loopPath->Closed());
  // The full length wraps to the first anchor, and the spawn offset of 100 on x must not show in a
  // world-space path.
  ExpectNear3(loopPath->GetPointAtDistance(loopPath->Length()), {0, 0, 3});

  // Capturing starts only now, so the single expected line belongs to the refused template.
  LogCapture log;
  EXPECT_EQ(Templates::Load("Typo"), nullptr);
  ASSERT_EQ(log.Lines().size(), 1u);
  EXPECT_THAT(log.Lines()[0], ::testing::HasSubstr("/components/PathHolder/anchor: unknown field"));
}

}  // namespace
}  // namespace duckrail
