// Cameras: where the view is drawn from, and the maths between the world and the screen.
//
// A camera looks along its object's +z with +y up and +x to the right on screen. Screen
// points are pixels with y up from the bottom-left corner of the screen (Screen::Size());
// their third component is the depth: the distance in front of the camera along its forward
// axis (negative behind it). Everything here works the same with or without a renderer.
#pragma once

#include <vector>

#include <glm/glm.hpp>

#include "engine/core/component.h"
#include "engine/core/layer_mask.h"
#include "engine/render/canvas_draw.h"

namespace duckrail {

/// A half-line: an origin and a unit direction.
struct Ray {
  glm::vec3 origin{0.0f};
  glm::vec3 direction{0.0f, 0.0f, 1.0f};
  /// The point at `distance` along the ray.
  glm::vec3 GetPoint(float distance) const { return origin + direction * distance; }
};

/// What a camera clears before it draws.
enum class CameraClear {
  /// Colour to the sky gradient, and depth.
  Skybox,
  /// Colour to backgroundColor, and depth.
  SolidColor,
  /// Depth only: draws over what earlier cameras drew (an overlay such as the gun).
  Depth,
  /// Nothing.
  Nothing,
};

/// A view of the scene drawn to the screen.
class Camera final : public Component {
 public:
  /// Vertical field of view in degrees (perspective).
  float fieldOfView = 60.0f;
  /// Orthographic projection instead of perspective.
  bool orthographic = false;
  /// Half the view height in world units (orthographic).
  float orthographicSize = 5.0f;
  float nearClipPlane = 0.3f;
  float farClipPlane = 1000.0f;
  CameraClear clearFlags = CameraClear::Skybox;
  glm::vec4 backgroundColor{0.19f, 0.30f, 0.47f, 1.0f};
  /// Drawing order: lower depth draws first, higher depth on top.
  float depth = 0.0f;
  /// The layers this camera draws.
  LayerMask cullingMask = LayerMask::All();
  /// Part of the screen drawn to, as fractions: x, y (from the bottom-left), width, height.
  glm::vec4 viewportRect{0.0f, 0.0f, 1.0f, 1.0f};
  /// Meshes whose bounds come closer to the eye than this are not drawn by this camera (0: none
  /// is left out). A first-person view sets it so that a thing flying into the face does not
  /// fill the screen; the near clip plane alone would only cut a hole into it.
  float nearHideDistance = 0.0f;

  /// The screen area this camera draws to, in pixels.
  PixelRect PixelViewport() const;
  /// Width over height of the pixel viewport.
  float Aspect() const;

  /// World to view (GL convention: the view looks along -z).
  glm::mat4 ViewMatrix() const;
  /// View to clip space for the camera's aspect.
  glm::mat4 ProjectionMatrix() const;
  /// Projection times view.
  glm::mat4 ViewProjection() const { return ProjectionMatrix() * ViewMatrix(); }

  /// The screen point (pixels, y up) and depth of a world point.
  glm::vec3 WorldToScreen(const glm::vec3& world) const;
  /// The world point at a screen point (pixels, y up) and a depth in front of the camera.
  glm::vec3 ScreenToWorld(const glm::vec3& screen) const;
  /// The ray from the near plane through a screen point (pixels, y up).
  Ray ScreenRay(const glm::vec2& screen) const;

  /// True when this camera leaves out a mesh with the local bounds [lo, hi] placed by `model`:
  /// the nearest point of its box lies within nearHideDistance of the eye. The renderer and
  /// whatever measures what the view shows both ask this.
  bool HidesNear(const glm::mat4& model, const glm::vec3& lo, const glm::vec3& hi) const;

  /// The main camera: the first enabled camera tagged "MainCamera" in the active scene, else
  /// the enabled camera with the lowest depth; null when there is none.
  static Camera* Main();
  /// The active scene's enabled cameras in drawing order (by depth, then hierarchy order).
  static std::vector<Camera*> AllInDrawOrder();
};

}  // namespace duckrail
