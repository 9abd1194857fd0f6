// The death of a distance duck: on the child of the duck that carries the collider the gun
// hits. The approach stops where it is, the body drops as a ragdoll, and the controller goes
// with its routines — a bullet still in flight stops in the air and does no harm.
#pragma once

#include "engine/core/behaviour.h"
#include "engine/core/object.h"
#include "game/player/shot_target.h"

namespace duckrail {

class Animator;
class DistanceDuckController;
class DuckRagdollController;

/// On the hit child of a "Distance Duck".
class DistanceDuckManager : public Behaviour, public ShotTarget {
 public:
  /// The duck's animations; switched off at death.
  Ref<Animator> anim;
  /// The ragdoll of the duck's body.
  Ref<DuckRagdollController> duckRagdollController;
  /// The controller on the parent object; found at the first frame.
  Ref<DistanceDuckController> distanceDuckController;

  void OnStart() override;

  /// The death: the look, the body falling, the controller and this manager removed.
  void Die();
  /// One hit kills: the death, the explosion at the body, the duck's score.
  ShotOutcome TakeShot(const RaycastHit& hit) override;
};

}  // namespace duckrail
