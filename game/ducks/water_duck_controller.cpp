/*
 * Drives one duck from swim to flight and ends it by escape or by death. WaterMovement runs as a
 * routine that sets the position itself, then hands the movement to a tween, while OnUpdate
 * separately watches the distance to highPoint. Escape removes the whole object; death removes
 * only this behaviour and leaves the body to physics.
 */
#include "game/ducks/water_duck_controller.h"

#include "engine/anim/animator.h"
#include "engine/core/math.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/physics/rigid_body.h"
#include "engine/tween/tween.h"
#include "game/ducks/death_manager.h"
#include "game/ducks/duck_ragdoll_controller.h"
#include "game/ducks/one_shot_kill.h"
#include "game/level/game_manager.h"
#include "game/player/vfx_manager.h"

namespace duckrail {

void WaterDuckController::OnStart() {
  duckRagdollController = Owner().GetComponent<DuckRagdollController>();
  if (Transform* model = GetTransform().GetChild(0)) {
    anim = model->Owner().GetComponent<Animator>();
  }
  if (anim) anim->Play("Walk");
}

void WaterDuckController::OnUpdate() {
  if (!highPoint) return;
  // Distance alone decides the escape, so it counts during the swim as well as the flight.
  if (glm::distance(GetTransform().Position(), highPoint->Position()) > kEscapeDistance) return;
  if (GameManager* gm = GameManager::instance.Get()) gm->DuckEscaped();
  StopAllRoutines();
  Tween::Kill(Owner());
  Destroy(Owner());
}

void WaterDuckController::StartMovement() {
  StartRoutine(&WaterDuckController::WaterMovement);
}

Routine WaterDuckController::WaterMovement() {
  Transform& self = GetTransform();
  const glm::vec3 s = self.Position();
  float t = 0.0f;
  while (t < 1.0f) {
    const glm::vec3 ahead = endPoint - self.Position();
    // At the end point the vector has almost no length and gives no direction, so the last
    // rotation is kept.
    if (glm::length(ahead) > 1e-5f) self.SetRotation(LookRotation(ahead, kUp));
    self.SetPosition(s + (endPoint - s) * glm::clamp(t, 0.0f, 1.0f));
    t += Time::Delta() * kSwimRate;
    co_await NextFrame();
  }
  if (highPoint) Tween::Move(Owner(), highPoint->Position(), kFlightTime, Ease::Linear);
  if (anim) anim->Play("Fly");
  StopRoutine(&WaterDuckController::WaterMovement);
}

ShotOutcome WaterDuckController::TakeShot(const RaycastHit& /*hit*/) {
  return KillWithOneShot(Owner(), [this](VfxManager* vfx) {
    if (vfx) vfx->PlayDuckExplosion(GetTransform().Position());
    Die();
  });
}

void WaterDuckController::Die() {
  // The flight tween must end here, or it would go on moving a body that gravity now pulls down.
  Tween::Kill(Owner());
  if (auto* death = Owner().GetComponent<DeathManager>()) death->Die();
  // The root is the ragdoll's torso: its body from the template is the one set falling.
  RigidBody* body = Owner().GetComponent<RigidBody>();
  if (!body) body = &Owner().AddComponent<RigidBody>();
  body->SetUseGravity(true);
  body->SetIsKinematic(false);
  if (anim) anim->SetEnabled(false);
  if (duckRagdollController) duckRagdollController->ToggleRagdoll(true);
  StopAllRoutines();
  // Only the behaviour goes, so the ragdoll stays in the scene and OnUpdate can no longer count
  // this duck as escaped.
  Destroy(*this);
}

}  // namespace duckrail
