#include "game/ducks/distance_duck_controller.h"

#include "engine/core/log.h"
#include "engine/core/math.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/tween/tween.h"
#include "game/ducks/egg_throw.h"
#include "game/level/game_manager.h"
#include "game/player/first_person_controller.h"

namespace duckrail {

void DistanceDuckController::OnCreate() {
  firstPersonController = Owner().GetScene().FindFirst<FirstPersonController>();
  if (firstPersonController && firstPersonController->head) {
    // Read once and not refreshed, so both the duck and its bullet aim at where the head was when
    // the duck was created.
    destination = firstPersonController->head->Position();
  }
}

void DistanceDuckController::OnStart() {
  StartRoutine(&DistanceDuckController::GoHight);
}

void DistanceDuckController::OnUpdate() {
  if (permission) CkeckDistanceFromPlayer();
}

Routine DistanceDuckController::GoHight() {
  const glm::vec3 s = GetTransform().Position();
  float t = 0.0f;
  while (t < 1.0f) {
    GetTransform().SetPosition(s + (HighPosition - s) * glm::clamp(t, 0.0f, 1.0f));
    t += Time::Delta();
    co_await NextFrame();
  }
  permission = true;
  Tween::Move(Owner(), destination, kApproachSeconds, easeType);
  StartRoutine(&DistanceDuckController::MoveLeft);
  StopRoutine(&DistanceDuckController::GoHight);
}

void DistanceDuckController::CkeckDistanceFromPlayer() {
  Transform& self = GetTransform();
  const glm::vec3 toTarget = destination - self.Position();
  if (glm::length(toTarget) > 1e-5f) self.SetRotation(LookRotation(toTarget, kUp));
  if (glm::distance(self.Position(), destination) <= kFireDistance && !isFired) {
    isFired = true;
    Fire();
  }
  if (glm::distance(self.Position(), destination) <= kPassDistance) {
    if (GameManager* gm = GameManager::instance.Get()) gm->DuckEscaped();
    // Its bullet, if still in flight, stops here with the controller's routines.
    StopAllRoutines();
    Destroy(Owner());
  }
}

void DistanceDuckController::Fire() {
  SceneObject* bullet = SpawnEgg(*this, bulletTemplate, "the distance duck's bullet template");
  if (bullet) StartRoutine(ThrowBullet(&bullet->GetTransform()));
}

Routine DistanceDuckController::ThrowBullet(Ref<Transform> bullet) {
  return FlyEgg(*this, bullet, destination, firstPersonController);
}

Routine DistanceDuckController::MoveLeft() {
  Ref<Transform> m = GetTransform().GetChild(0);
  if (!m) co_return;
  const glm::vec3 s = m->LocalPosition();
  const glm::vec3 e = s + glm::vec3(0.0f, 2.0f, 0.0f);
  float t = 0.0f;
  while (t < 1.0f) {
    if (!m) co_return;
    Log::Info("Moving Left");
    m->SetLocalPosition(s + (e - s) * glm::clamp(t, 0.0f, 1.0f));
    t += Time::Delta() * 1.5f;
    co_await NextFrame();
  }
  StartRoutine(&DistanceDuckController::MoveRight);
  StopRoutine(&DistanceDuckController::MoveLeft);
}

Routine DistanceDuckController::MoveRight() {
  Ref<Transform> m = GetTransform().GetChild(0);
  if (!m) co_return;
  const glm::vec3 s = m->LocalPosition();
  const glm::vec3 e = s - glm::vec3(0.0f, 2.0f, 0.0f);
  float t = 0.0f;
  while (t < 1.0f) {
    if (!m) co_return;
    m->SetLocalPosition(s + (e - s) * glm::clamp(t, 0.0f, 1.0f));
    t += Time::Delta() * 1.5f;
    co_await NextFrame();
  }
  StartRoutine(&DistanceDuckController::MoveLeft);
  StopRoutine(&DistanceDuckController::MoveRight);
}

}  // namespace duckrail
