/*
 * Eases the camera each frame towards a point on x = 0, closing five times the frame time of the
 * gap, about 8% at 60 frames a second.
 */
#include "game/boss/boss_duck_camera.h"

#include "engine/core/time.h"
#include "engine/core/transform.h"

namespace duckrail {

void BossDuckCamera::OnUpdate() {
  if (!target) return;
  const glm::vec3 p = target->Position();
  followPosition = glm::vec3(0.0f, p.y + offset.y, p.z + offset.z);
  const glm::vec3 c = GetTransform().Position();
  const float k = glm::clamp(Time::Delta() * 5.0f, 0.0f, 1.0f);
  GetTransform().SetPosition(c + (followPosition - c) * k);
}

}  // namespace duckrail
