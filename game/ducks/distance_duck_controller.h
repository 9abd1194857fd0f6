// The duck that fights back. It sinks from high above to its hover point in one second, then
// flies straight at the point where the hunter's head was when it was created, bobbing on the
// way; within 20 units of that point it throws one bullet that reaches the point in one
// second and costs a heart. A duck that gets within 0.4 of the point has slipped past.
#pragma once

#include <glm/glm.hpp>

#include "engine/content/templates.h"
#include "engine/core/behaviour.h"
#include "engine/core/object.h"
#include "engine/tween/ease.h"

namespace duckrail {

class FirstPersonController;
class Transform;

/// Added to the root of a "Distance Duck" by the generator.
class DistanceDuckController : public Behaviour {
 public:
  /// Within this distance of `destination` the duck throws its bullet.
  static constexpr float kFireDistance = 20.0f;
  /// Within this distance of `destination` the duck has slipped past.
  static constexpr float kPassDistance = 0.4f;
  /// Seconds the approach from the hover point to `destination` takes.
  static constexpr float kApproachSeconds = 6.5f;

  /// The easing of the approach (generated ducks keep Linear).
  Ease easeType = Ease::Linear;
  /// The thrown bullet's model.
  TemplateRef bulletTemplate{"Bullet"};
  /// The hover point the duck sinks to.
  glm::vec3 HighPosition{0.0f};
  /// Where the hunter's head was when the duck was created; never updated.
  glm::vec3 destination{0.0f};
  /// The approach has begun: the distance checks run.
  bool permission = false;
  /// The one bullet has been thrown.
  bool isFired = false;
  /// The hunter, found at creation.
  Ref<FirstPersonController> firstPersonController;

  void OnCreate() override;
  void OnStart() override;
  void OnUpdate() override;

  /// The descent to `HighPosition`, then the approach and the bobbing.
  Routine GoHight();
  /// Faces the destination, fires once within range, slips past at the end.
  void CkeckDistanceFromPlayer();
  /// Throws the bullet.
  void Fire();
  /// The bullet's one-second flight; at its end the hunter loses a heart.
  Routine ThrowBullet(Ref<Transform> bullet);
  /// The upward half of the bob.
  Routine MoveLeft();
  /// The downward half of the bob.
  Routine MoveRight();
};

}  // namespace duckrail
