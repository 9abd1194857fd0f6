/*
 * Pins down how a camera maps world points to pixels and back, which camera counts as the main
 * one, and which meshes it leaves out for being too near. Cameras are built as scene objects in
 * the active scene, and the fixture sets the screen to 540 by 960, so the view centre is pixel
 * (270, 480). Screen y grows upwards, and the z of a screen point is its distance along the view
 * direction. Expected values are worked out by hand from those numbers.
 */
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/engine.h"
#include "engine/core/math.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"
#include "engine/render/camera.h"
#include "engine/render/screen.h"

namespace duckrail::test {
namespace {

void ExpectNear(const glm::vec3& a, const glm::vec3& b, float eps = 1e-3f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

class CameraTest : public ::testing::Test {
 protected:
  void SetUp() override { Screen::SetSize(540, 960); }
  // Each call adds another camera to the scene. Tests keep using earlier references after later
  // calls, so a component must keep its address as objects are added. Angles are in degrees.
  Camera& MakeCamera(glm::vec3 position = glm::vec3(0.0f), glm::vec3 euler = glm::vec3(0.0f)) {
    SceneObject& o = ActiveScene().CreateObject("Camera");
    o.GetTransform().SetPosition(position);
    o.GetTransform().SetRotation(Euler(euler));
    return o.AddComponent<Camera>();
  }
  Engine engine;
};

TEST_F(CameraTest, ScreenAxesAreRightUpAndForward) {
  Camera& camera = MakeCamera();
  ExpectNear(camera.WorldToScreen({0.0f, 0.0f, 10.0f}), {270.0f, 480.0f, 10.0f});
  const glm::vec3 right = camera.WorldToScreen({1.0f, 0.0f, 10.0f});
  const glm::vec3 up = camera.WorldToScreen({0.0f, 1.0f, 10.0f});
  EXPECT_GT(right.x, 270.0f);
  EXPECT_NEAR(right.y, 480.0f, 1e-3f);
  EXPECT_GT(up.y, 480.0f);
  EXPECT_NEAR(up.x, 270.0f, 1e-3f);
  // The vertical field of view spans the screen height: a point at the top edge of the view.
  const float half = std::tan(glm::radians(30.0f)) * 10.0f;
  // With half the field of view at 30 degrees, the view at distance 10 reaches tan(30) * 10, about
  // 5.77, above the centre, which is the top row, 960.
  EXPECT_NEAR(camera.WorldToScreen({0.0f, half, 10.0f}).y, 960.0f, 1e-2f);
  // Sideways the reach shrinks by the aspect ratio: 5.77 * 540 / 960 is about 3.25, and that lands
  // on the right edge.
  EXPECT_NEAR(camera.WorldToScreen({half * 540.0f / 960.0f, 0.0f, 10.0f}).x, 540.0f, 1e-2f);
  EXPECT_LT(camera.WorldToScreen({0.0f, 0.0f, -3.0f}).z, 0.0f);  // behind the camera
}

TEST_F(CameraTest, TurnedCamerasFollowTheWorldConventions) {
  // Yawed 90 degrees the camera looks along +x; pitched 90 degrees it looks down.
  Camera& yawed = MakeCamera({0.0f, 0.0f, 0.0f}, {0.0f, 90.0f, 0.0f});
  ExpectNear(yawed.WorldToScreen({5.0f, 0.0f, 0.0f}), {270.0f, 480.0f, 5.0f});
  EXPECT_LT(yawed.WorldToScreen({5.0f, 0.0f, 1.0f}).x, 270.0f);  // +z is now on the left
  Camera& pitched = MakeCamera({0.0f, 10.0f, 0.0f}, {90.0f, 0.0f, 0.0f});
  // The camera stands 10 above the origin, so looking down it sees the origin at the centre, at
  // distance 10.
  ExpectNear(pitched.WorldToScreen({0.0f, 0.0f, 0.0f}), {270.0f, 480.0f, 10.0f});
  EXPECT_GT(pitched.WorldToScreen({0.0f, 0.0f, 1.0f}).y, 480.0f);  // +z is up on screen
}

TEST_F(CameraTest, ScreenToWorldAndRaysInvertTheProjection) {
  struct Row {
    bool orthographic;
    glm::vec3 position;
    glm::vec3 euler;
    glm::vec4 viewport;
  };
  // The rows cover a plain camera, one turned about all three axes, an orthographic one and one
  // with a partial viewport. The last viewport is in fractions of the screen: its origin is pixel
  // (270, 240) and its size 270 by 480.
  const Row rows[] = {
      {false, {0, 0, 0}, {0, 0, 0}, {0, 0, 1, 1}},
      {false, {3, 2, -5}, {20, -35, 10}, {0, 0, 1, 1}},
      {true, {1, 4, 0}, {30, 60, 0}, {0, 0, 1, 1}},
      {false, {0, 1, 0}, {5, 5, 0}, {0.5f, 0.25f, 0.5f, 0.5f}},
  };
  const glm::vec3 points[] = {{0.5f, 0.2f, 8.0f}, {-3.0f, 5.0f, 20.0f}, {2.0f, -1.0f, 4.0f}};
  for (const Row& row : rows) {
    Camera& camera = MakeCamera(row.position, row.euler);
    camera.orthographic = row.orthographic;
    camera.viewportRect = row.viewport;
    for (const glm::vec3& p : points) {
      const glm::vec3 screen = camera.WorldToScreen(p);
      // The depth in z is what lets the way back recover the exact point rather than a line of
      // candidates.
      ExpectNear(camera.ScreenToWorld(screen), p);
      const Ray ray = camera.ScreenRay(glm::vec2(screen));
      EXPECT_NEAR(glm::length(ray.direction), 1.0f, 1e-5f);
      // Projecting onto the direction gives the distance along the ray, which holds only for a
      // direction of length one, as checked above.
      const float along = glm::dot(p - ray.origin, ray.direction);
      ExpectNear(ray.GetPoint(along), p);
      // The GL matrices agree with the screen maths (pixel = viewport-mapped NDC).
      const glm::vec4 clip = camera.ViewProjection() * glm::vec4(p, 1.0f);
      const PixelRect vp = camera.PixelViewport();
      // Normalised coordinates run from -1 to 1, so 0 is the middle of the viewport: in the last
      // row 270 + 0.5 * 270 = 405.
      EXPECT_NEAR(vp.x + (clip.x / clip.w + 1.0f) * 0.5f * vp.width, screen.x, 1e-2f);
      EXPECT_NEAR(vp.y + (clip.y / clip.w + 1.0f) * 0.5f * vp.height, screen.y, 1e-2f);
    }
  }
}

TEST_F(CameraTest, OrthographicSizeIsHalfTheViewHeight) {
  Camera& camera = MakeCamera({2.0f, 3.0f, -10.0f});
  camera.orthographic = true;
  camera.orthographicSize = 4.0f;
  // From height 3, a half height of 4 puts the top edge at 7 and the bottom edge at -1. The two
  // points lie 10 and 40 away, yet both land exactly on an edge, as distance does not shrink an
  // orthographic view.
  ExpectNear(camera.WorldToScreen({2.0f, 7.0f, 0.0f}), {270.0f, 960.0f, 10.0f});
  ExpectNear(camera.WorldToScreen({2.0f, -1.0f, 30.0f}), {270.0f, 0.0f, 40.0f});
  const Ray ray = camera.ScreenRay({540.0f, 480.0f});
  ExpectNear(ray.direction, {0.0f, 0.0f, 1.0f});
  // Orthographic rays are parallel, so the pixel moves the origin instead of the direction: the
  // right edge starts at 2 + 4 * 540 / 960 = 4.25.
  EXPECT_NEAR(ray.origin.x, 2.0f + 4.0f * 540.0f / 960.0f, 1e-4f);
}

TEST_F(CameraTest, MainCameraIsTheTaggedOneElseTheLowestDepth) {
  EXPECT_EQ(Camera::Main(), nullptr);
  Camera& a = MakeCamera();
  Camera& b = MakeCamera();
  a.depth = 2.0f;
  b.depth = -1.0f;
  EXPECT_EQ(Camera::Main(), &b);
  // The tag outweighs depth: this camera now wins with depth 2 against -1.
  a.Owner().SetTag("MainCamera");
  EXPECT_EQ(Camera::Main(), &a);
  // A disabled camera is passed over even when it carries the tag.
  a.SetEnabled(false);
  EXPECT_EQ(Camera::Main(), &b);
  a.SetEnabled(true);
  // Draw order goes by rising depth and takes no account of the tag, so the main camera comes last
  // here.
  const std::vector<Camera*> order = Camera::AllInDrawOrder();
  ASSERT_EQ(order.size(), 2u);
  EXPECT_EQ(order[0], &b);
  EXPECT_EQ(order[1], &a);
}

TEST_F(CameraTest, MeshesWhoseBoxComesWithinTheHideDistanceAreLeftOut) {
  Camera& camera = MakeCamera({0.0f, 1.0f, 0.0f});
  camera.nearHideDistance = 1.0f;
  const glm::vec3 lo(-0.5f);
  const glm::vec3 hi(0.5f);
  struct Case {
    const char* what;
    glm::vec3 position;
    glm::vec3 scale;
    float yaw;
    bool hidden;
  };
  // Distances run from the eye at (0, 1, 0) to the nearest part of the box. The long one is
  // centred at 2.8 but reaches back 2, to 0.8. The turned cube has a half diagonal of 0.71, so its
  // corner is at 1.6 - 0.71 = 0.89, while its unturned face is at 1.1. A box scaled to nothing is
  // not hidden, however near.
  const Case cases[] = {
      {"around the eye", {0.0f, 1.0f, 0.2f}, glm::vec3(1.0f), 0.0f, true},
      {"a small one just ahead", {0.0f, 1.0f, 0.9f}, glm::vec3(0.2f), 0.0f, true},
      {"three units ahead", {0.0f, 1.0f, 3.0f}, glm::vec3(1.0f), 0.0f, false},
      {"a long one, its centre far, its end near",
       {0.0f, 1.0f, 2.8f},
       {0.2f, 0.2f, 4.0f},
       0.0f,
       true},
      {"a face 1.1 ahead", {0.0f, 1.0f, 1.6f}, glm::vec3(1.0f), 0.0f, false},
      {"the same turned, a corner 0.89 ahead", {0.0f, 1.0f, 1.6f}, glm::vec3(1.0f), 45.0f, true},
      {"behind the eye", {0.0f, 1.0f, -0.8f}, glm::vec3(0.4f), 0.0f, true},
      {"flattened to nothing", {0.0f, 1.0f, 0.5f}, glm::vec3(0.0f), 0.0f, false},
  };
  for (const Case& c : cases) {
    // Scale applies first, then the turn, then the move, so the box spins about its own centre and
    // stays at the listed position.
    const glm::mat4 model = glm::translate(glm::mat4(1.0f), c.position) *
                            glm::mat4_cast(Euler(0.0f, c.yaw, 0.0f)) *
                            glm::scale(glm::mat4(1.0f), c.scale);
    EXPECT_EQ(camera.HidesNear(model, lo, hi), c.hidden) << c.what;
  }
  // A camera without a hide distance draws them all.
  camera.nearHideDistance = 0.0f;
  // The yaw is left out because a distance of zero hides nothing, not even the box around the eye.
  for (const Case& c : cases) {
    const glm::mat4 model =
        glm::translate(glm::mat4(1.0f), c.position) * glm::scale(glm::mat4(1.0f), c.scale);
    EXPECT_FALSE(camera.HidesNear(model, lo, hi)) << c.what;
  }
}

}  // namespace
}  // namespace duckrail::test
