// The holder of the boss body's key parts, on the root of every "Boss Duck": the beak the
// hunter's final run heads for, the head the hunter carries the body by and the pelvis the throw
// pushes and watches. The boss fastens its body to the pelvis; the post-level reads the rest.
#pragma once

#include "engine/core/behaviour.h"
#include "engine/core/object.h"

namespace duckrail {

class FirstPersonController;
class RigidBody;
class Transform;

/// The first child of the first child of the first child of `t`, or null (where the boss keeps
/// its health bar, a post its label and the hunter its gun pivot).
Transform* ChildPath000(Transform& t);

/// Holds the boss body's key parts; on the root of the boss's body.
class BossDuckCollisionDetection : public Behaviour {
 public:
  /// The hunter.
  Ref<FirstPersonController> firstPersonController;
  /// The boss's beak; the hunter's final run heads for it.
  Ref<Transform> beak;
  /// The head part, by which the hunter holds the boss.
  Ref<RigidBody> head;
  /// The pelvis part, pushed and watched by the throw.
  Ref<RigidBody> pelvis;

  void OnCreate() override;
  void OnCollisionEnter(const Collision& collision) override;
  /// Advances to the next level.
  void GoNextLevel();
};

}  // namespace duckrail
