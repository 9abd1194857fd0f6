/*
 * Turns a camera's pose and lens fields into matrices, screen positions and rays, and picks
 * cameras from the active scene. Camera space has +z forward throughout; only `ViewMatrix` flips
 * it for GL. `WorldToScreen` and `ScreenToWorld` invert each other for points in front of the
 * camera, with z carrying the depth along the view direction, and `ScreenRay` is built on the
 * second.
 */
#include "engine/render/camera.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/render/screen.h"

namespace duckrail {

// `viewportRect` holds fractions of the screen: (0.5, 0, 0.5, 1) on 800 x 600 gives x 400, y 0,
// width 400, height 600.
PixelRect Camera::PixelViewport() const {
  const glm::vec2 size(Screen::Size());
  return {viewportRect.x * size.x, viewportRect.y * size.y, viewportRect.z * size.x,
          viewportRect.w * size.y};
}

float Camera::Aspect() const {
  const PixelRect r = PixelViewport();
  // An empty viewport counts as square, which avoids a division by zero.
  return r.height > 0.0f ? r.width / r.height : 1.0f;
}

// Uses position and rotation only, so a scale on the camera's object does not affect the view.
glm::mat4 Camera::ViewMatrix() const {
  const Transform& t = GetTransform();
  // The world's +z forward becomes GL's -z: mirror z after the inverse camera pose.
  const glm::mat4 worldToCamera =
      glm::inverse(glm::translate(glm::mat4(1.0f), t.Position()) * glm::mat4_cast(t.Rotation()));
  return glm::scale(glm::mat4(1.0f), glm::vec3(1.0f, 1.0f, -1.0f)) * worldToCamera;
}

glm::mat4 Camera::ProjectionMatrix() const {
  const float aspect = Aspect();
  if (orthographic) {
    // `orthographicSize` is half the visible height: 5 at aspect 2 shows 10 units by 20.
    const float h = orthographicSize;
    return glm::ortho(-h * aspect, h * aspect, -h, h, nearClipPlane, farClipPlane);
  }
  return glm::perspective(glm::radians(fieldOfView), aspect, nearClipPlane, farClipPlane);
}

bool Camera::HidesNear(const glm::mat4& model, const glm::vec3& lo, const glm::vec3& hi) const {
  // Zero or less turns hiding off; the negated test also catches NaN.
  if (!(nearHideDistance > 0.0f)) return false;
  const glm::vec3 eye = GetTransform().Position();
  // A sphere around the box first: most things are far.
  const float scale = std::max({glm::length(glm::vec3(model[0])), glm::length(glm::vec3(model[1])),
                                glm::length(glm::vec3(model[2]))});
  const glm::vec3 centre(model * glm::vec4((lo + hi) * 0.5f, 1.0f));
  // The radius is half the box's diagonal times the largest axis scale. With the centre 10 away,
  // radius 2 and a hide distance of 3, 8 > 3 ends the test here.
  if (glm::length(centre - eye) - glm::length(hi - lo) * 0.5f * scale > nearHideDistance) {
    return false;
  }
  // A flattened placement has no inside to measure from; it shows nothing but an edge.
  if (std::abs(glm::determinant(glm::mat3(model))) < 1e-12f) return false;
  // The nearest point of the box to the eye, in the box's own space and back.
  const glm::vec3 local = glm::clamp(glm::vec3(glm::inverse(model) * glm::vec4(eye, 1.0f)), lo, hi);
  // Measured in world units, so the model's scale counts. An eye inside the box clamps to itself,
  // giving distance 0, and the box is hidden.
  return glm::length(glm::vec3(model * glm::vec4(local, 1.0f)) - eye) <= nearHideDistance;
}

glm::vec3 Camera::WorldToScreen(const glm::vec3& world) const {
  const Transform& t = GetTransform();
  const glm::vec3 local = glm::inverse(t.Rotation()) * (world - t.Position());
  const PixelRect vp = PixelViewport();
  glm::vec2 ndc;
  if (orthographic) {
    ndc = {local.x / (orthographicSize * Aspect()), local.y / orthographicSize};
  } else {
    const float tanHalf = std::tan(glm::radians(fieldOfView) * 0.5f);
    // Keeps the division finite at the camera's own plane. A point behind keeps its negative depth
    // and lands mirrored, so callers must check the sign of the returned z.
    const float d = std::abs(local.z) > 1e-6f ? local.z : 1e-6f;
    ndc = {local.x / (d * tanHalf * Aspect()), local.y / (d * tanHalf)};
  }
  return {vp.x + (ndc.x + 1.0f) * 0.5f * vp.width, vp.y + (ndc.y + 1.0f) * 0.5f * vp.height,
          local.z};
}

glm::vec3 Camera::ScreenToWorld(const glm::vec3& screen) const {
  const Transform& t = GetTransform();
  const PixelRect vp = PixelViewport();
  const glm::vec2 ndc((screen.x - vp.x) / std::max(vp.width, 1e-6f) * 2.0f - 1.0f,
                      (screen.y - vp.y) / std::max(vp.height, 1e-6f) * 2.0f - 1.0f);
  glm::vec3 local;
  if (orthographic) {
    local = {ndc.x * orthographicSize * Aspect(), ndc.y * orthographicSize, screen.z};
  } else {
    const float tanHalf = std::tan(glm::radians(fieldOfView) * 0.5f);
    // The offset grows with depth: at 90 degrees the tangent is 1, so the top edge at depth 10
    // lies 10 units up. Depth 0 gives the camera's position for any pixel.
    local = {ndc.x * tanHalf * Aspect() * screen.z, ndc.y * tanHalf * screen.z, screen.z};
  }
  return t.Position() + t.Rotation() * local;
}

Ray Camera::ScreenRay(const glm::vec2& screen) const {
  const glm::vec3 nearPoint = ScreenToWorld({screen, nearClipPlane});
  // Orthographic rays are parallel; only their start depends on the pixel.
  if (orthographic) return {nearPoint, GetTransform().Forward()};
  // Any second depth on the same pixel gives the same direction; one unit further avoids relying
  // on the far plane.
  const glm::vec3 farPoint = ScreenToWorld({screen, nearClipPlane + 1.0f});
  return {nearPoint, glm::normalize(farPoint - nearPoint)};
}

std::vector<Camera*> Camera::AllInDrawOrder() {
  std::vector<Camera*> cameras;
  for (Camera* c : ActiveScene().Enabled<Camera>()) cameras.push_back(c);
  // Stable, so cameras of equal depth keep the scene's order.
  std::stable_sort(cameras.begin(), cameras.end(),
                   [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
  return cameras;
}

Camera* Camera::Main() {
  Camera* lowest = nullptr;
  for (Camera* c : ActiveScene().Enabled<Camera>()) {
    // The first tagged camera wins whatever its depth. Otherwise the lowest depth does, the
    // earlier one on a tie, and the result is null when no camera is enabled.
    if (c->Owner().CompareTag("MainCamera")) return c;
    if (lowest == nullptr || c->depth < lowest->depth) lowest = c;
  }
  return lowest;
}

}  // namespace duckrail
