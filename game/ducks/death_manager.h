// The shared death look of the ducks: the helmet knocked off into the air and the dead eyes
// in place of the live ones. The water duck, the distance duck and the boss carry a
// `DeathManager`; the path duck keeps its own copy of the look built on the same helpers.
#pragma once

#include "engine/core/behaviour.h"
#include "engine/core/object.h"

namespace duckrail {

class SceneObject;
class Transform;

/// Detaches `helmet` into the scene root keeping its world pose, gives it a convex hull and a
/// body, and knocks it up and spinning about its own right axis.
void KnockOffHelmet(Transform& helmet);
/// Hides `liveEyes` and shows `deathEyes` (either may be null).
void ShowDeathEyes(SceneObject* liveEyes, SceneObject* deathEyes);

/// The death look of a duck body.
class DeathManager : public Behaviour {
 public:
  /// Dead eyes, shown at death.
  Ref<SceneObject> deathEyes;
  /// Live eyes, hidden at death.
  Ref<SceneObject> liveEyes;
  /// The helmet, knocked off at death unless the duck is a boss.
  Ref<Transform> helmet;

  /// The helmet comes off (not for a boss) and the dead eyes show.
  void Die();
};

}  // namespace duckrail
