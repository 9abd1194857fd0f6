// The camera that watches the thrown boss fly over the scoring field. Switched off until the
// throw, which gives it its target (the boss's pelvis) and switches it on; it then follows the
// target's height and depth with a fixed offset and a smooth lag, staying on the level's centre
// line. It never turns the camera.
#pragma once

#include <glm/glm.hpp>

#include "engine/core/behaviour.h"
#include "engine/core/object.h"

namespace duckrail {

class Transform;

/// Follows the thrown boss's body.
class BossDuckCamera : public Behaviour {
 public:
  /// The object to follow.
  Ref<Transform> target;
  /// Added to the target's position; only its y and z are used.
  glm::vec3 offset{0.0f};
  /// The point the camera moves towards, recomputed every frame.
  glm::vec3 followPosition{0.0f};

  void OnUpdate() override;
};

}  // namespace duckrail
