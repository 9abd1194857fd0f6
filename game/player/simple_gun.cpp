#include "game/player/simple_gun.h"

#include "engine/anim/animator.h"
#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"
#include "engine/physics/physics.h"
#include "engine/render/particles.h"
#include "game/boss/boss_controller.h"
#include "game/ducks/distance_duck_manager.h"
#include "game/ducks/duck_controller.h"
#include "game/ducks/water_duck_controller.h"
#include "game/level/game_manager.h"
#include "game/player/first_person_controller.h"
#include "game/player/vfx_manager.h"
#include "game/spawning/platform.h"

namespace duckrail {

void SimpleGun::OnCreate() {
  // Odd levels carry the bazooka, even ones the shotgun.
  if (SceneManager::ActiveSceneBuildIndex() % 2 != 0) {
    if (bazooka) bazooka->SetActive(true);
  } else {
    if (shotgun) shotgun->SetActive(true);
  }
}

void SimpleGun::OnStart() {
  firstPersonController = Owner().GetComponent<FirstPersonController>();
}

bool SimpleGun::Cast(RaycastHit& hit) const {
  if (!Required(viewPoint, "the gun's view point")) return false;
  return Physics::SphereCast(viewPoint->Position(), weaponSensitivity, viewPoint->Forward(), hit,
                             range, weaponLayer);
}

void SimpleGun::OnUpdate() {
  GameManager* gm = GameManager::instance.Get();
  if (gm) gm->UpdateCrossHair(false);
  crosshairHit = RaycastHit{};
  if (Cast(crosshairHit) && crosshairHit.object && crosshairHit.object->CompareTag(duckTag)) {
    if (gm) gm->UpdateCrossHair(true);
  }
}

void SimpleGun::OnAim(bool state) {
  if (isFirstTime) {
    isFirstTime = false;
    return;
  }
  StopAllRoutines();
  if (!state || !isShootable) return;
  isShootable = false;
  CallLater(&SimpleGun::SetGunShootable, fireRate);
  if (muzzleFlashShotgun) muzzleFlashShotgun->Play();
  if (muzzleFlashBazooka) muzzleFlashBazooka->Play();
  Audio::Play("shot");
  Fire();
  if (GameManager::instance) GameManager::instance->UpdateUsedBulletAmount();
}

void SimpleGun::Fire() {
  if (anim) anim->Play("Fire", -1, 0.0f);
  RaycastHit hit;
  if (!Cast(hit) || !hit.object) return;
  SceneObject& object = *hit.object;
  GameManager* gm = GameManager::instance.Get();
  VfxManager* vfx = VfxManager::instance.Get();

  if (object.CompareTag(obstacleTag)) {
    if (vfx) vfx->PlayBulletDecal(hit.point, hit.normal);
    Audio::Play("hit", 0.5f);
    return;
  }
  if (auto* boss = object.GetComponent<BossController>()) {
    const bool mini = boss->bossType == BossController::BossType::Mini;
    boss->GotHit();
    if (gm && mini) gm->UpdateHuntedDuckAmount();
    if (boss->isDead) {
      if (gm) gm->UpdateHuntedDuckAmount();
      MoveToNextPlatform();
    }
    return;
  }
  DistanceDuckManager* distanceDuck = object.GetComponent<DistanceDuckManager>();
  WaterDuckController* waterDuck =
      distanceDuck ? nullptr : object.GetComponent<WaterDuckController>();
  if (distanceDuck || waterDuck) {
    Log::Info("Hit");
    if (vfx) vfx->PlayDuckHit(true);
    if (gm) gm->UpdateHuntedDuckAmount();
    if (distanceDuck) {
      distanceDuck->Die();
      Transform* model = object.GetTransform().GetChild(0);
      const glm::vec3 at = model ? model->Position() : object.GetTransform().Position();
      if (vfx) vfx->PlayDuckExplosion(at + glm::vec3(0.0f, 1.0f, 0.0f) - glm::vec3(0, 0, 1) * 0.5f);
    } else {
      if (vfx) vfx->PlayDuckExplosion(object.GetTransform().Position());
      waterDuck->Die();
    }
    if (gm) gm->UpdateScore(GameManager::kDuckScore);
    huntCounter += 1;
    if (gm) gm->CheckPermissionToGoToTheNextPlatform();
    object.SetLayer(0);
    return;
  }

  DuckController* duck = object.GetTransform().Root().Owner().GetComponent<DuckController>();
  if (!duck) return;
  const std::array<bool, 2> result = duck->UpdateHealth();
  const bool killed = result[0];
  const bool boss = result[1];
  if (vfx) vfx->PlayDuckHit(killed);
  if (killed && !boss) {
    if (vfx) vfx->PlayDuckExplosion(object.GetTransform().Position());
    if (gm) {
      gm->UpdateHuntedDuckAmount();
      gm->UpdateScore(GameManager::kDuckScore);
    }
    huntCounter += 1;
  } else if (killed && boss) {
    Log::Info("Boss is dead");
    if (gm) {
      gm->UpdateHuntedDuckAmount();
      gm->IsGameFinished = true;
    }
    MoveToNextPlatform();
  }
  object.SetLayer(0);
  if (gm) gm->CheckPermissionToGoToTheNextPlatform();
}

void SimpleGun::SetGunShootable() {
  isShootable = true;
}

void SimpleGun::MoveToNextPlatform() {
  huntCounter = 0;
  if (firstPersonController) firstPersonController->StartMovement();
}

void SimpleGun::CheckHuntedDucksOverall() {
  if (!firstPersonController || !firstPersonController->currentPlatform) return;
  if (huntCounter >= firstPersonController->currentPlatform->overallDucksNumber) {
    CallLater(&SimpleGun::MoveToNextPlatform, 1.0f);
  }
}

}  // namespace duckrail
