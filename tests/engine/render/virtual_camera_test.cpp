/*
 * Checks how a driver component makes a camera follow whichever virtual camera is live. The
 * fixture puts the camera and its driver on one scene object; the tests add virtual cameras, and
 * most then advance the engine in fixed steps and read the camera's position back. With the blend
 * time set to 1, a step of 0.25 is a quarter of a blend, so expected positions can be worked out
 * by hand. Where only the choice matters, ChooseLive is called directly, without a step.
 */
#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/core/math.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"
#include "engine/render/camera.h"
#include "engine/render/virtual_camera.h"

namespace duckrail::test {
namespace {

class VirtualCameraTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SceneObject& o = ActiveScene().CreateObject("Main Camera");
    camera = &o.AddComponent<Camera>();
    driver = &o.AddComponent<VirtualCameraDriver>();
    driver->blendTime = 1.0f;
    engine.Step(0.0f);
  }
  VirtualCamera& MakeVirtual(const std::string& name, int priority, glm::vec3 position,
                             float fov = 60.0f) {
    SceneObject& o = ActiveScene().CreateObject(name);
    o.GetTransform().SetPosition(position);
    auto& v = o.AddComponent<VirtualCamera>();
    // Assigned after AddComponent has returned, so the choice has to use the priority as it stands
    // when choosing, not as it was when the component was added.
    v.priority = priority;
    v.fieldOfView = fov;
    return v;
  }
  glm::vec3 View() const { return camera->GetTransform().Position(); }

  Engine engine;
  Camera* camera = nullptr;
  VirtualCameraDriver* driver = nullptr;
};

TEST_F(VirtualCameraTest, HighestLivePriorityDrivesTheViewAndTheFirstCutsIn) {
  camera->GetTransform().SetPosition({9.0f, 9.0f, 9.0f});
  engine.Step(0.1f);
  EXPECT_EQ(View(), glm::vec3(9.0f));  // no virtual camera: the camera is left alone

  MakeVirtual("Low", 5, {1.0f, 0.0f, 0.0f});
  VirtualCamera& high = MakeVirtual("High", 10, {2.0f, 0.0f, 0.0f}, 40.0f);
  engine.Step(0.1f);
  EXPECT_EQ(driver->ActiveVirtualCamera(), &high);
  EXPECT_FALSE(driver->IsBlending());
  EXPECT_EQ(View(), glm::vec3(2.0f, 0.0f, 0.0f));
  EXPECT_FLOAT_EQ(camera->fieldOfView, 40.0f);

  // A virtual camera that moves takes the view with it.
  high.GetTransform().SetPosition({2.0f, 5.0f, 0.0f});
  engine.Step(0.1f);
  EXPECT_EQ(View(), glm::vec3(2.0f, 5.0f, 0.0f));
}

TEST_F(VirtualCameraTest, ChangesBlendWithEasingOverTheBlendTime) {
  MakeVirtual("Rail", 10, {0.0f, 0.0f, 0.0f});
  engine.Step(0.1f);
  // Outranks Rail by one, so the next step changes the live camera. A view already exists by then,
  // so this change blends where the first one cut.
  VirtualCamera& post = MakeVirtual("Post", 11, {10.0f, 0.0f, 0.0f});
  post.GetTransform().SetRotation(Euler(0.0f, 90.0f, 0.0f));

  engine.Step(0.25f);
  EXPECT_TRUE(driver->IsBlending());
  EXPECT_EQ(driver->ActiveVirtualCamera(), &post);
  const float quarter = View().x;
  EXPECT_GT(quarter, 0.0f);
  EXPECT_LT(quarter, 2.5f);  // eased in: behind a linear blend
  engine.Step(0.25f);
  EXPECT_NEAR(View().x, 5.0f, 1e-3f);  // halfway at half time
  engine.Step(0.25f);
  engine.Step(0.25f);
  EXPECT_FALSE(driver->IsBlending());
  EXPECT_NEAR(View().x, 10.0f, 1e-4f);
  EXPECT_NEAR(Angle(camera->GetTransform().Forward(), kRight), 0.0f, 0.1f);
}

TEST_F(VirtualCameraTest, DisabledOrInactiveCamerasAreNotLiveAndTiesGoToTheLatest) {
  VirtualCamera& a = MakeVirtual("A", 10, {1.0f, 0.0f, 0.0f});
  VirtualCamera& b = MakeVirtual("B", 10, {2.0f, 0.0f, 0.0f});
  EXPECT_EQ(VirtualCameraDriver::ChooseLive(), &b);
  // Switching A off and on makes it the latest of the two at priority 10: the tie follows the
  // order of enabling, not of creation.
  a.SetEnabled(false);
  a.SetEnabled(true);
  EXPECT_EQ(VirtualCameraDriver::ChooseLive(), &a);
  a.Owner().SetActive(false);
  EXPECT_EQ(VirtualCameraDriver::ChooseLive(), &b);
  b.SetEnabled(false);
  EXPECT_EQ(VirtualCameraDriver::ChooseLive(), nullptr);
  b.SetEnabled(true);
  // A is still inactive, so its 10 does not count, and C wins with 4 against 3.
  b.priority = 3;
  MakeVirtual("C", 4, {3.0f, 0.0f, 0.0f});
  EXPECT_EQ(VirtualCameraDriver::ChooseLive()->Owner().Name(), "C");
}

TEST_F(VirtualCameraTest, ADestroyedCameraHandsOverWithABlendFromWhereTheViewWas) {
  VirtualCamera& high = MakeVirtual("High", 12, {4.0f, 0.0f, 0.0f});
  MakeVirtual("Low", 1, {0.0f, 0.0f, 0.0f});
  engine.Step(0.1f);
  EXPECT_EQ(View().x, 4.0f);
  Destroy(high.Owner());  // no longer live from now on, though freed at the frame's end
  // Two steps of 0.25 reach the middle of the blend from 4 to 0, hence x = 2 below.
  engine.Step(0.25f);
  engine.Step(0.25f);
  EXPECT_TRUE(driver->IsBlending());
  EXPECT_NEAR(View().x, 2.0f, 1e-3f);
  engine.Step(0.25f);
  engine.Step(0.25f);
  EXPECT_NEAR(View().x, 0.0f, 1e-4f);
}

}  // namespace
}  // namespace duckrail::test
