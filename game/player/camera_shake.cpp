#include "game/player/camera_shake.h"

#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"

namespace duckrail {

void CameraShake::ShakeCamera(float newDuration, float newMagnitude) {
  duration = newDuration;
  magnitude = newMagnitude;
  // A shake that starts while another runs shakes around the same rest position, not around
  // where the other has just put the pivot.
  if (!IsRoutineRunning(&CameraShake::Shake)) rest_ = GetTransform().LocalPosition();
  StartRoutine(&CameraShake::Shake);
}

Routine CameraShake::Shake() {
  Transform& pivot = GetTransform();
  const glm::vec3 rest = rest_;
  float elapsed = 0.0f;
  while (elapsed < duration) {
    const float x = Random::Range(-1.0f, 1.0f) * magnitude;
    const float y = Random::Range(-1.0f, 1.0f) * magnitude;
    // Around the rest position: the pivot holds the eye 1.6 above the hunter's feet, and an
    // offset that replaced its height would drop the view to the deck.
    pivot.SetLocalPosition(rest + glm::vec3(x, y, 0.0f));
    elapsed += Time::Delta();
    co_await NextFrame();
  }
  pivot.SetLocalPosition(rest);
  StopRoutine(&CameraShake::Shake);
}

}  // namespace duckrail
