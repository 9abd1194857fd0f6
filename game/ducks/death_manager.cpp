#include "game/ducks/death_manager.h"

#include <string>

#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/physics/colliders.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/mesh_renderer.h"

namespace duckrail {

namespace {

constexpr float kHelmetAngularDrag = 0.8f;
constexpr float kHelmetSleepAngularVelocity = 2.5f;
// A flattened round shell rocks on its rim for seconds; this lets it lie still once it lands.
constexpr float kHelmetRollingFriction = 0.2f;

// A boss keeps its helmet: it is thrown whole at the end of the level.
bool CarriesBoss(const SceneObject& object) {
  for (Component* c : object.GetComponents<Component>()) {
    if (c->TypeName() == "BossController") return true;
  }
  return false;
}

}  // namespace

void KnockOffHelmet(Transform& helmet) {
  helmet.SetParent(nullptr, true);
  SceneObject& hat = helmet.Owner();
  auto& hull = hat.AddComponent<MeshCollider>();
  hull.SetConvex(true);
  // Without a mesh hull source the hull of the helmet's primitive shape stands in.
  if (hull.HullPoints().empty()) {
    if (auto* renderer = hat.GetComponent<MeshRenderer>()) {
      hull.SetPrimitive(std::string(PrimitiveShapeName(renderer->mesh)));
    }
  }
  auto& hatBody = hat.AddComponent<RigidBody>();
  // A round hull rolls on for ever without some damping; this lets it come to rest.
  hatBody.SetAngularDrag(kHelmetAngularDrag);
  hatBody.SetSleepAngularVelocity(kHelmetSleepAngularVelocity);
  hatBody.SetRollingFriction(kHelmetRollingFriction);
  hatBody.AddForce(glm::vec3(0.0f, 10.0f, 0.0f));
  hatBody.AddTorque(100.0f * helmet.Right());
}

void ShowDeathEyes(SceneObject* liveEyes, SceneObject* deathEyes) {
  if (liveEyes) liveEyes->SetActive(false);
  if (deathEyes) deathEyes->SetActive(true);
}

void DeathManager::Die() {
  if (!CarriesBoss(Owner()) && helmet) KnockOffHelmet(*helmet);
  ShowDeathEyes(liveEyes.Get(), deathEyes.Get());
}

}  // namespace duckrail
