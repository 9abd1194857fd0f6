#include "game/ducks/water_collision.h"

#include <vector>

#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/physics/colliders.h"
#include "game/player/vfx_manager.h"

namespace duckrail {

// Each box a tile, each with a trigger and its WaterCollision.
void WaterManipulator::OnCreate() {
  // Gathered once: the triggers added below are not prepared again.
  std::vector<BoxCollider*> tiles = Owner().GetComponents<BoxCollider>();
  for (Transform* child : GetTransform().Children()) {
    if (!child->Owner().ActiveSelf()) continue;
    for (BoxCollider* box : child->Owner().GetComponents<BoxCollider>()) tiles.push_back(box);
  }
  for (BoxCollider* tile : tiles) {
    tile->SetSize(glm::vec3(1.0f, 0.5f, 1.0f));
    tile->SetCenter(glm::vec3(0.0f, -0.2f, 0.0f));
    SceneObject& object = tile->Owner();
    object.AddComponent<BoxCollider>().SetIsTrigger(true);
    object.AddComponent<WaterCollision>();
  }
}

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
