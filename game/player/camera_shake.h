// A short random shake of the hunter's view pivot when an enemy bullet reaches the hunter.
#pragma once

#include <glm/glm.hpp>

#include "engine/core/behaviour.h"

namespace duckrail {

/// Sits on the view pivot (the hunter's child 2).
class CameraShake : public Behaviour {
 public:
  /// Largest offset along local x and along local y.
  float magnitude = 0.4f;
  /// How long a shake lasts, in seconds.
  float duration = 0.15f;

  /// Stores both values and starts the routine "Shake".
  void ShakeCamera(float duration, float magnitude);
  /// The shake routine.
  Routine Shake();

 private:
  /// The pivot's local position before the first of the running shakes.
  glm::vec3 rest_{0.0f};
};

}  // namespace duckrail
