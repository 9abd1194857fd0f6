#include "game/ducks/duck_ragdoll_controller.h"

#include "engine/core/log.h"
#include "engine/core/math.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/physics/colliders.h"
#include "engine/physics/rigid_body.h"
#include "game/level/game_manager.h"

namespace duckrail {

void DuckRagdollController::OnCreate() {
  for (RigidBody* b : Owner().GetComponentsInChildren<RigidBody>()) {
    Transform& limb = b->GetTransform();
    if (&limb == &GetTransform()) continue;
    restPoses_.push_back({&limb, limb.LocalPosition(), limb.LocalRotation()});
  }
  ToggleRagdoll(false);
}

void DuckRagdollController::ToggleRagdoll(bool state) {
  colliders.clear();
  rigidBodies.clear();
  for (Collider* c : Owner().GetComponentsInChildren<Collider>()) colliders.push_back(c);
  for (RigidBody* b : Owner().GetComponentsInChildren<RigidBody>()) rigidBodies.push_back(b);
  for (const Ref<Collider>& c : colliders) c->SetEnabled(state);
  for (const Ref<RigidBody>& b : rigidBodies) b->SetIsKinematic(!state);
  if (Collider* root = Owner().GetComponent<Collider>()) root->SetEnabled(true);
  // Back to animated, the limbs are carried by the body again, in their places: left where the
  // simulation dropped them, a knocked-back boss would fly on with its limbs hanging in the air
  // far from it, and its body would never reach the holder or the hunter's hand.
  if (ragdoll_ && !state) {
    for (const RestPose& rest : restPoses_) {
      if (!rest.limb) continue;
      rest.limb->SetLocalPosition(rest.position);
      rest.limb->SetLocalRotation(rest.rotation);
    }
  }
  ragdoll_ = state;
}

void DuckRagdollController::ForceBack() {
  const float bar = GameManager::instance ? GameManager::instance->barAmount : 0.0f;
  for (const Ref<RigidBody>& b : rigidBodies) {
    Log::Info("Bar Amount: {}", bar);
    // The references may have emptied since the last toggle, hence the test. The bar value is only
    // logged here; the push is fixed.
    if (b) b->AddForce(glm::vec3(0.0f, 0.0f, 50.0f));
  }
}

void DuckRagdollController::Throw() {
  if (Collider* root = Owner().GetComponent<Collider>()) root->SetEnabled(false);
  GameManager* gm = GameManager::instance.Get();
  const float bar = gm ? gm->barAmount : 0.0f;
  const glm::vec3 forward = gm && gm->worldArrow ? gm->worldArrow->Forward() : kForward;
  for (const Ref<RigidBody>& b : rigidBodies) {
    Log::Info("Bar Amount: {}", bar);
    // The clamp keeps the force between 35 and 90: a bar of 0.1 gives 35, 0.5 gives 50 and 1.0
    // gives 90. Without a game manager the bar counts as 0, so the push is 35 along kForward.
    if (b) b->AddForce(forward * 100.0f * glm::clamp(bar, 0.35f, 0.9f));
  }
}

}  // namespace duckrail
