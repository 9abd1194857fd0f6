#include "game/ducks/distance_duck_manager.h"

#include "engine/anim/animator.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"
#include "engine/physics/rigid_body.h"
#include "engine/tween/tween.h"
#include "game/ducks/death_manager.h"
#include "game/ducks/distance_duck_controller.h"
#include "game/ducks/duck_ragdoll_controller.h"
#include "game/ducks/one_shot_kill.h"
#include "game/player/vfx_manager.h"

namespace duckrail {

void DistanceDuckManager::OnStart() {
  if (Transform* parent = GetTransform().Parent()) {
    distanceDuckController = parent->Owner().GetComponent<DistanceDuckController>();
  }
}

ShotOutcome DistanceDuckManager::TakeShot(const RaycastHit& /*hit*/) {
  return KillWithOneShot(Owner(), [this](VfxManager* vfx) {
    Die();
    Transform* model = GetTransform().GetChild(0);
    const glm::vec3 at = model ? model->Position() : GetTransform().Position();
    if (vfx) vfx->PlayDuckExplosion(at + glm::vec3(0.0f, 1.0f, 0.0f) - glm::vec3(0, 0, 1) * 0.5f);
  });
}

void DistanceDuckManager::Die() {
  if (auto* death = Owner().GetComponent<DeathManager>()) death->Die();
  Transform* parent = GetTransform().Parent();
  SceneObject& root = parent ? parent->Owner() : Owner();
  Tween::Kill(root);

  // The torso of the ragdoll carries the body the limbs are jointed to. A second, shapeless
  // body on the root would fall forever and drag the whole body's transforms down with it, so
  // the torso's body is the one set falling; a root without any body gets one.
  RigidBody* body = root.GetComponent<RigidBody>();
  if (!body) body = Owner().GetComponent<RigidBody>();
  if (!body) body = &root.AddComponent<RigidBody>();
  body->SetIsKinematic(false);
  body->SetUseGravity(true);
  body->SetVelocity(glm::vec3(0.0f));

  if (anim) anim->SetEnabled(false);
  if (duckRagdollController) duckRagdollController->ToggleRagdoll(true);

  if (!distanceDuckController && parent) {
    distanceDuckController = parent->Owner().GetComponent<DistanceDuckController>();
  }
  if (DistanceDuckController* controller = distanceDuckController.Get()) {
    // Its routines end now, not at the end of the frame: a bullet landing later in this frame
    // must not count.
    controller->StopAllRoutines();
    Destroy(*controller);
  }
  Destroy(*this);
}

}  // namespace duckrail
