#include "game/boss/boss_duck_collision_detection.h"

#include <glm/glm.hpp>

#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"
#include "engine/physics/colliders.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigid_body.h"
#include "game/level/game_manager.h"
#include "game/player/first_person_controller.h"

namespace duckrail {

Transform* ChildPath000(Transform& t) {
  Transform* c = t.GetChild(0);
  c = c ? c->GetChild(0) : nullptr;
  return c ? c->GetChild(0) : nullptr;
}

void BossDuckCollisionDetection::OnCreate() {
  firstPersonController = Owner().GetScene().FindFirst<FirstPersonController>();
  if (firstPersonController) firstPersonController->bossDuck = beak;
}

void BossDuckCollisionDetection::OnCollisionEnter(const Collision& collision) {
  SceneObject* other = collision.object.Get();
  if (!other) return;
  Log::Info("Collision: {}", other->Name());
  if (!other->CompareTag("Post Cube")) return;
  if (auto* body = Owner().GetComponent<RigidBody>()) Destroy(*body);
  if (auto* collider = Owner().GetComponent<Collider>()) collider->SetEnabled(false);
  if (pelvis && glm::length(pelvis->Velocity()) < 0.5f) Destroy(*this);
}

void BossDuckCollisionDetection::GoNextLevel() {
  if (GameManager::instance) GameManager::instance->GoNextLevel();
}

}  // namespace duckrail
