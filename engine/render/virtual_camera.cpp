/*
 * Each late update picks one enabled virtual camera and writes its pose and field of view to the
 * driver's own transform and Camera. Enabling a camera stamps it from a counter held in the run
 * state, which settles ties of priority. The driver stores only a blend's start; its end is read
 * afresh each update, so a moving target is followed mid-blend.
 */
#include "engine/render/virtual_camera.h"

#include <algorithm>

#include "engine/core/math.h"
#include "engine/core/run_state.h"
#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/render/camera.h"

namespace duckrail {
namespace {

// The run's count of camera activations: the latest of equal priority wins.
struct Activations {
  std::uint64_t count = 0;
};

float EaseInOut(float t) {
  // A last step past the end must stay at 1: unclamped, 1.2 would ease to 0.864 and fall short.
  t = Clamp01(t);
  return t * t * (3.0f - 2.0f * t);
}

}  // namespace

void VirtualCamera::OnEnable() {
  activationStamp_ = ++RunState::Current().Get<Activations>().count;
}

VirtualCamera* VirtualCameraDriver::ChooseLive() {
  VirtualCamera* best = nullptr;
  for (VirtualCamera* v : ActiveScene().Enabled<VirtualCamera>()) {
    if (best == nullptr || v->priority > best->priority ||
        (v->priority == best->priority && v->ActivationStamp() > best->ActivationStamp())) {
      best = v;
    }
  }
  return best;
}

void VirtualCameraDriver::OnLateUpdate() {
  UpdateView(Time::Delta());
}

void VirtualCameraDriver::UpdateView(float dt) {
  Transform& self = GetTransform();
  Camera* camera = Owner().GetComponent<Camera>();
  VirtualCamera* chosen = ChooseLive();
  if (chosen == nullptr) {
    // Forgetting the camera and any blend makes the next live one cut in.
    active_.Reset();
    blending_ = false;
    return;
  }
  if (chosen != active_.Get()) {
    // Start from wherever the view is now (mid-blend included); the first camera cuts.
    const bool hadView = active_.IsLive() || blending_;
    fromPosition_ = self.Position();
    fromRotation_ = self.Rotation();
    fromFov_ = camera ? camera->fieldOfView : chosen->fieldOfView;
    active_ = chosen;
    blendElapsed_ = 0.0f;
    blending_ = hadView && blendTime > 0.0f;
  }
  const Transform& target = chosen->GetTransform();
  glm::vec3 position = target.Position();
  glm::quat rotation = target.Rotation();
  float fov = chosen->fieldOfView;
  if (blending_) {
    // The switching frame's dt counts too: 0.1 of 0.5 seconds gives 0.2, eased to 0.104.
    blendElapsed_ += dt;
    const float t = EaseInOut(blendElapsed_ / blendTime);
    position = LerpUnclamped(fromPosition_, position, t);
    rotation = Slerp(fromRotation_, rotation, t);
    fov = fromFov_ + (fov - fromFov_) * t;
    if (blendElapsed_ >= blendTime) blending_ = false;
  }
  self.SetPositionAndRotation(position, rotation);
  if (camera) camera->fieldOfView = fov;
}

}  // namespace duckrail
