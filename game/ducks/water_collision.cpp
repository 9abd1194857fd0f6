/*
 * Plays one splash when something enters the trigger, then removes itself so that later entries do
 * nothing.
 */
#include "game/ducks/water_collision.h"

#include "engine/core/scene.h"
#include "engine/core/transform.h"
#include "game/player/vfx_manager.h"

namespace duckrail {

void WaterCollision::OnTriggerEnter(Collider& /*other*/) {
  // Destroy may not take effect at once, so a second entry before the removal must not splash
  // again.
  if (IsDestroying()) return;
  if (VfxManager* vfx = VfxManager::instance.Get()) {
    vfx->PlayWaterSplash(GetTransform().Position() + glm::vec3(0.0f, 0.5f, 0.0f));
  }
  Destroy(*this);
}

}  // namespace duckrail
