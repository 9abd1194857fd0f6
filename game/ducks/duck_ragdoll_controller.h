// Switches a duck body between animated (limbs carried, out of the simulation) and ragdoll
// (limbs simulated), and gives the whole body its knock-back and its post-level throw.
#pragma once

#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/behaviour.h"
#include "engine/core/object.h"

namespace duckrail {

class Collider;
class RigidBody;
class Transform;

/// Sits on the root of a duck body.
class DuckRagdollController : public Behaviour {
 public:
  /// Every collider of the body, gathered at each toggle.
  std::vector<Ref<Collider>> colliders;
  /// Every rigid body of the body, gathered at each toggle.
  std::vector<Ref<RigidBody>> rigidBodies;

  void OnCreate() override;

  /// true = ragdoll, false = animated.
  void ToggleRagdoll(bool state);
  /// Pushes every body backwards along world z.
  void ForceBack();
  /// Pushes every body along the throw arrow with the power bar's strength.
  void Throw();

 private:
  /// One limb's place in the body as the template made it.
  struct RestPose {
    Ref<Transform> limb;
    glm::vec3 position{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
  };
  /// The limbs' rest poses, taken at creation.
  std::vector<RestPose> restPoses_;
  /// True while the body is a ragdoll.
  bool ragdoll_ = false;
};

}  // namespace duckrail
