// Virtual cameras and the camera driver.
//
// A VirtualCamera is a placed view (its object's pose and a field of view) with a priority.
// The VirtualCameraDriver on the main camera moves that camera every frame, after every other late
// update: of the live virtual cameras (enabled, on active objects) the one with the highest
// priority drives the view (on a tie, the one enabled last). When the driving camera changes,
// the view blends from where it was to the new camera over `blendTime` seconds of game time,
// eased in and out; the first camera cuts in at once. With no live virtual camera the driver
// leaves its camera alone.
#pragma once

#include <cstdint>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/behaviour.h"
#include "engine/core/object.h"

namespace duckrail {

class Camera;

/// A view the camera driver can show.
class VirtualCamera : public Component {
 public:
  /// Higher priority wins.
  int priority = 10;
  /// Vertical field of view in degrees given to the camera while this one drives it.
  float fieldOfView = 60.0f;

  void OnEnable() override;
  /// When this camera last became live (larger = later).
  std::uint64_t ActivationStamp() const { return activationStamp_; }

 private:
  std::uint64_t activationStamp_ = 0;
};

/// Drives the camera on its object from the live virtual cameras.
class VirtualCameraDriver : public Behaviour {
 public:
  /// Seconds a change of virtual camera takes (0 cuts).
  float blendTime = 0.5f;

  /// Runs after every other behaviour's late update.
  int ExecutionOrder() const override { return 30000; }
  void OnLateUpdate() override;

  /// The virtual camera driving the view now (null when none is live).
  VirtualCamera* ActiveVirtualCamera() const { return active_.Get(); }
  /// True while a change of camera is blending.
  bool IsBlending() const { return blending_; }
  /// Picks the live virtual camera that should drive the view now, or null.
  static VirtualCamera* ChooseLive();
  /// Moves the camera at once (the late update calls this).
  void UpdateView(float dt);

 private:
  Ref<VirtualCamera> active_;
  bool blending_ = false;
  float blendElapsed_ = 0.0f;
  // The pose the blend starts from when the previous camera is gone.
  glm::vec3 fromPosition_{0.0f};
  glm::quat fromRotation_{1.0f, 0.0f, 0.0f, 0.0f};
  float fromFov_ = 60.0f;
};

}  // namespace duckrail
