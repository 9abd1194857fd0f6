#include "game/player/camera_shake.h"

#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"

namespace duckrail {

void CameraShake::ShakeCamera(float newDuration, float newMagnitude) {
  duration = newDuration;
  magnitude = newMagnitude;
  StartRoutine(&CameraShake::Shake);
}

Routine CameraShake::Shake() {
  Transform& pivot = GetTransform();
  const glm::vec3 rest = pivot.LocalPosition();
  float elapsed = 0.0f;
  while (elapsed < duration) {
    const float x = Random::Range(-1.0f, 1.0f) * magnitude;
    const float y = Random::Range(-1.0f, 1.0f) * magnitude;
    pivot.SetLocalPosition(glm::vec3(x, y, rest.z));
    elapsed += Time::Delta();
    co_await NextFrame();
  }
  pivot.SetLocalPosition(rest);
  StopRoutine(&CameraShake::Shake);
}

}  // namespace duckrail
