/*
 * Runs two separate casts from the same view point: OnUpdate casts every frame to light the
 * crosshair, and Fire casts again for the shot itself. A shot goes from OnAim through Fire to
 * FindTarget, and the target's answer comes back to FollowUp, which updates the kill count and the
 * hunter's progress. The crosshair goes by tag while a shot goes by component, so the two can
 * disagree about an object.
 */
#include "game/player/simple_gun.h"

#include "engine/anim/animator.h"
#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"
#include "engine/physics/physics.h"
#include "engine/render/particles.h"
#include "game/level/game_manager.h"
#include "game/player/first_person_controller.h"
#include "game/player/shot_target.h"
#include "game/player/vfx_manager.h"
#include "game/spawning/platform.h"

namespace duckrail {

// Only switches one model on, so a model already active in the scene stays visible. Build index 3
// shows the bazooka, index 4 the shotgun.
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
  // Cleared first, because Cast returns without touching the hit when there is no view point.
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
  // Counts the bullet whether or not the shot hit anything.
  if (GameManager::instance) GameManager::instance->UpdateUsedBulletAmount();
}

void SimpleGun::Fire() {
  if (anim) anim->Play("Fire", -1, 0.0f);
  RaycastHit hit;
  if (!Cast(hit) || !hit.object) return;
  // The tag is tested before any target is sought, so an obstacle never receives TakeShot.
  if (hit.object->CompareTag(obstacleTag)) {
    MarkObstacle(hit);
    return;
  }
  ShotTarget* target = FindTarget(*hit.object);
  if (!target) return;
  FollowUp(target->TakeShot(hit));
}

void SimpleGun::MarkObstacle(const RaycastHit& hit) {
  if (VfxManager* vfx = VfxManager::instance.Get()) vfx->PlayBulletDecal(hit.point, hit.normal);
  Audio::Play("hit", 0.5f);
}

ShotTarget* SimpleGun::FindTarget(SceneObject& object) {
  const auto targetOn = [](const SceneObject& o) -> ShotTarget* {
    for (const auto& c : o.Components()) {
      // A component already being destroyed is passed over, so it cannot answer another shot.
      if (auto* t = dynamic_cast<ShotTarget*>(c.get()); t && !c->IsDestroying()) return t;
    }
    return nullptr;
  };
  if (ShotTarget* own = targetOn(object)) return own;
  ShotTarget* whole = targetOn(object.GetTransform().Root().Owner());
  // A hit on a duck's child part reaches the duck at the root only if it accepts hits on its
  // parts.
  return whole && whole->TakesShotsOnItsParts() ? whole : nullptr;
}

void SimpleGun::FollowUp(const ShotOutcome& outcome) {
  // Counted before the boss case, since MoveToNextPlatform sets the counter back to zero.
  if (outcome.hunted) huntCounter += 1;
  if (outcome.bossBeaten) MoveToNextPlatform();
  GameManager* gm = GameManager::instance.Get();
  if (outcome.checkPlatform && gm) gm->CheckPermissionToGoToTheNextPlatform();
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
  // With five ducks on the platform, a count of four does nothing and five starts the delay.
  if (huntCounter >= firstPersonController->currentPlatform->overallDucksNumber) {
    CallLater(&SimpleGun::MoveToNextPlatform, 1.0f);
  }
}

}  // namespace duckrail
