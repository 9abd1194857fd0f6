// The duck that swims: it paddles in a straight line across the water to its end point in
// about 3.3 seconds, then takes off towards its high point over 5 seconds. Reaching the high
// point alive, it has escaped. One hit kills it.
#pragma once

#include <glm/glm.hpp>

#include "engine/core/behaviour.h"
#include "engine/core/object.h"
#include "game/player/shot_target.h"

namespace duckrail {

class Animator;
class DuckRagdollController;
class Transform;

/// Added to a "Water Duck" by the platform that creates it.
class WaterDuckController : public Behaviour, public ShotTarget {
 public:
  /// Within this distance of `highPoint` the duck has escaped.
  static constexpr float kEscapeDistance = 0.4f;
  /// Share of the swim covered per second.
  static constexpr float kSwimRate = 0.3f;
  /// Seconds of the flight to the high point.
  static constexpr float kFlightTime = 5.0f;

  /// Where the swim ends.
  glm::vec3 endPoint{0.0f};
  /// The point the duck flies to; within reach of it the duck has escaped.
  Ref<Transform> highPoint;
  /// The model's animations ("Walk", "Fly"); found at the first frame.
  Ref<Animator> anim;
  /// The ragdoll on the duck's object; found at the first frame.
  Ref<DuckRagdollController> duckRagdollController;

  void OnStart() override;
  void OnUpdate() override;

  /// Starts the swim.
  void StartMovement();
  /// The swim, then the take-off.
  Routine WaterMovement();
  /// The death: the look, the body falling as a ragdoll.
  void Die();
  /// One hit kills: the explosion, the death, the duck's score.
  ShotOutcome TakeShot(const RaycastHit& hit) override;
};

}  // namespace duckrail
