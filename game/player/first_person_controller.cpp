#include "game/player/first_person_controller.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/anim/animator.h"
#include "engine/core/log.h"
#include "engine/core/math.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/render/particles.h"
#include "engine/storage/prefs.h"
#include "game/level/game_manager.h"
#include "game/spawning/platform.h"

namespace duckrail {

float FirstPersonController::SavedLookSpeed() {
  const float speed = Prefs::Current().GetFloat(kLookSpeedKey, 1.0f);
  return std::isfinite(speed) ? std::clamp(speed, 0.25f, 4.0f) : 1.0f;
}

void FirstPersonController::SaveLookSpeed(float speed) {
  if (!std::isfinite(speed)) return;
  Prefs::Current().SetFloat(kLookSpeedKey, std::clamp(speed, 0.25f, 4.0f));
}

void FirstPersonController::OnStart() {
  lookSpeed = SavedLookSpeed();
  CallLater(&FirstPersonController::SetMovementParams, 1.0f);
}

void FirstPersonController::OnEnable() {
  // A non-zero token means the handler is already registered; a second one would turn the view
  // twice for each drag. The handler captures `this`, so OnDisable has to drop it.
  if (gestureToken_ != 0) return;
  gestureToken_ = Gestures::Subscribe(
      [this](const std::vector<GestureFinger>& fingers) { GetTouchInput(fingers); });
}

void FirstPersonController::OnDisable() {
  if (gestureToken_ != 0) Gestures::Unsubscribe(gestureToken_);
  gestureToken_ = 0;
}

void FirstPersonController::PlayEggExplosion() {
  if (eggExplosion) eggExplosion->Play();
}

void FirstPersonController::DisactiveGuns() {
  for (const Ref<Transform>& gun : guns) {
    if (gun) gun->Owner().SetActive(false);
  }
}

// With three platforms, the first call sets EndPoint to the end of platform 0, StartPoint to the
// start of platform 1, enables platform 1 and leaves the index at 1. The call after the first hop
// does the same one platform further on.
void FirstPersonController::SetMovementParams() {
  GameManager* gm = GameManager::instance.Get();
  if (!gm) return;
  const std::vector<Ref<Platform>>& platforms = *gm->platforms;
  const int n = static_cast<int>(platforms.size());
  if (platformIndex > n - 1) return;
  currentPlatform = platforms[platformIndex];
  if (currentPlatform) {
    if (currentPlatform->endPoint) EndPoint = currentPlatform->endPoint->Position();
    // The last run heads for the boss; a level without the boss ends at the platform's end.
    if (platformIndex == n - 1 && bossDuck) {
      const glm::vec3 boss = bossDuck->Position();
      // Keeps the hunter's own height, so the run stays level whatever the height of the boss
      // point.
      EndPoint = glm::vec3(boss.x, GetTransform().Position().y, boss.z);
    }
  }
  platformIndex += 1;
  if (platformIndex > n - 1) {
    // No platform is left to land on, so a further hop would start and end at the same spot.
    StartPoint = EndPoint;
    return;
  }
  currentPlatform = platforms[platformIndex];
  if (currentPlatform) {
    if (currentPlatform->startPoint) StartPoint = currentPlatform->startPoint->Position();
    currentPlatform->SetEnabled(true);
  }
}

void FirstPersonController::GetTouchInput(const std::vector<GestureFinger>& fingers) {
  if (fingers.empty()) return;
  const glm::vec2 d = fingers.front().screenDelta;
  // A drag turns the view by its length alone: the turn of one 60 fps frame per pixel, so the
  // same drag turns the same angle at any frame rate. While game time stands still (the shoot
  // tutorial, a pause) nothing turns.
  const float dt = Time::Scale() > 0.0f ? kLookFrameTime * lookSpeed : 0.0f;
  lookInput = d * cameraSensitivity * dt;
  hunterLookInput = d * hunterSesitivity * dt;
  playerLookInput = d * playerSesitivity * dt;
  LookAround();
}

void FirstPersonController::LookAround() {
  cameraPitch = glm::clamp(cameraPitch - lookInput.y, kMinPitch, kMaxPitch);
  hunterPitch = glm::clamp(hunterPitch - hunterLookInput.y, kMinPitch, kMaxPitch);
  playerPitch = glm::clamp(playerPitch - playerLookInput.y, kMinPitch, kMaxPitch);

  if (Required(cameraTransform, "the hunter's gun camera")) {
    cameraTransform->SetLocalRotation(Euler(cameraPitch, 0.0f, 0.0f));
  }
  // Every turn is a yaw about the turning object's own up axis (the world's up, since nothing
  // above it is pitched or rolled) and every pitch a rotation about its own right axis, so
  // nothing of the rig ever rolls.
  if (hunter) hunter->Rotate(kUp, hunterLookInput.x, Space::Self);
  GetTransform().Rotate(kUp, playerLookInput.x, Space::Self);
  if (hunterParent) hunterParent->SetLocalRotation(Euler(hunterPitch, 0.0f, 0.0f));
  if (Transform* pivot = GetTransform().GetChild(kViewPivotChild)) {
    pivot->SetLocalRotation(Euler(playerPitch, 0.0f, 0.0f));
  }

  // The gun pivot's yaw is kept within `kYawLimit` degrees of the hunter's own facing (not of the
  // level's +z: the hunter's turn has no limit, and a gun held to the level's front would leave
  // the view). It is a yaw in the pivot's parent, the pitched gun camera, so the gun keeps the
  // view's pitch and never rolls.
  if (!Required(rotator, "the hunter's gun pivot")) return;
  // Yaw is read back in [0, 360): the left limit is 360 - kYawLimit, "behind" splits the sides.
  constexpr float kLeftLimit = 360.0f - kYawLimit;
  constexpr float kBehind = 180.0f;
  const float a = WrapAngle360(rotator->LocalEulerAngles().y);
  if ((a >= 0.0f && a < kYawLimit) || (a >= kLeftLimit && a < 360.0f)) {
    rotator->Rotate(kUp, lookInput.x, Space::Self);
  }
  const float yaw = WrapAngle360(rotator->LocalEulerAngles().y);
  if (yaw > kBehind && yaw < kLeftLimit) {
    rotator->SetLocalRotation(Euler(0.0f, kLeftLimit + kYawSnapInside, 0.0f));
  } else if (yaw > kYawLimit && yaw <= kBehind) {
    rotator->SetLocalRotation(Euler(0.0f, kYawLimit - kYawSnapInside, 0.0f));
  }
}

void FirstPersonController::StartMovement() {
  StartRoutine(&FirstPersonController::MoveToTheStartOfTheTheNextPlatform);
}

Routine FirstPersonController::MoveToTheStartOfTheTheNextPlatform() {
  Log::Info("platformIndex: {}", platformIndex);
  float elapsed = 0.0f;
  if (GameManager* gm = GameManager::instance.Get()) {
    const std::vector<Ref<Platform>>& platforms = *gm->platforms;
    const int n = static_cast<int>(platforms.size());
    if (platformIndex >= 0 && platformIndex < n && platforms[platformIndex] &&
        platforms[platformIndex]->endPoint) {
      float end = platforms[platformIndex]->endPoint->Position().z;
      if (platformIndex == n - 1) end -= 7.39548f;
      gm->UpdateDistancePoint(GetTransform().Position().z, end);
    }
  }
  while (elapsed < 1.0f) {
    const float height = jumpCurve.Evaluate(elapsed);
    GetTransform().SetPosition(
        LerpUnclamped(EndPoint, StartPoint, glm::clamp(elapsed, 0.0f, 1.0f)) + kUp * height);
    elapsed += Time::Delta();
    co_await NextFrame();
  }
  GetTransform().SetPosition(StartPoint);
  SetMovementParams();
  StartRoutine(&FirstPersonController::MoveToTheEndOfPlatform);
  StopRoutine(&FirstPersonController::MoveToTheStartOfTheTheNextPlatform);
}

Routine FirstPersonController::MoveToTheEndOfPlatform() {
  if (hunterAnim) hunterAnim->Play("Run");
  if (GameManager* gm = GameManager::instance.Get(); gm && gm->IsGameFinished) {
    gm->PostLevelPreparation();
  }
  float elapsed = 0.0f;
  const glm::vec3 p0 = GetTransform().Position();
  while (elapsed < 1.0f) {
    GetTransform().SetPosition(LerpUnclamped(p0, EndPoint, glm::clamp(elapsed, 0.0f, 1.0f)));
    elapsed += Time::Delta();
    co_await NextFrame();
  }
  if (hunterAnim) hunterAnim->Play("Idle");
  GameManager* gm = GameManager::instance.Get();
  if (gm && gm->IsGameFinished) gm->StartPostLevel();
  if (gm) gm->StopDistanceBar();
  StopRoutine(&FirstPersonController::MoveToTheEndOfPlatform);
}

}  // namespace duckrail
