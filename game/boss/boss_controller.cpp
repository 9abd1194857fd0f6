/*
 * Runs a boss's fight as a loop of routines and tweens: it climbs to a random high point, swoops
 * at the hunter, throws one egg on the way, veers off sideways and starts again from below. The
 * per-frame update watches the distance to `destination`, which the climb sets and which the
 * throw, the veer and the recovery after a hit all use. Shots come in through TakeShot. A mini
 * boss dies at the first one and starts the next boss in the game manager's list, while the main
 * boss ragdolls, recovers until its health runs out, and finally hangs from a holder object.
 */
#include "game/boss/boss_controller.h"

#include <cmath>
#include <utility>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/core/math.h"
#include "engine/core/random.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/path/path_holder.h"
#include "engine/physics/colliders.h"
#include "engine/physics/joints.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/tween/tween.h"
#include "engine/ui/image.h"
#include "game/boss/boss_duck_collision_detection.h"
#include "game/ducks/death_manager.h"
#include "game/ducks/duck_ragdoll_controller.h"
#include "game/ducks/egg_throw.h"
#include "game/level/game_manager.h"
#include "game/player/first_person_controller.h"
#include "game/player/vfx_manager.h"
#include "game/spawning/platform.h"

namespace duckrail {

namespace {

// Null without a game manager or with an empty platform list, so callers need a fallback for the
// position they take from it.
Platform* LastPlatform() {
  GameManager* gm = GameManager::instance.Get();
  if (!gm || gm->platforms->empty()) return nullptr;
  return gm->platforms->back().Get();
}

// Touches only a collider on the root object itself; colliders on child objects, such as a
// ragdoll's parts, keep their state.
void SetRootCollider(SceneObject& root, bool enabled) {
  if (auto* collider = root.GetComponent<Collider>()) collider->SetEnabled(enabled);
}

}  // namespace

void BossController::OnCreate() {
  Health = kMainHealth;
  GameManager* gm = GameManager::instance.Get();
  if (gm) gm->bossDuck = &GetTransform();
  firstPersonController = Owner().GetScene().FindFirst<FirstPersonController>();
  duckRagdollController = Owner().GetComponent<DuckRagdollController>();
  bossCollisionDetection = Owner().GetComponent<BossDuckCollisionDetection>();
  if (firstPersonController && firstPersonController->head) {
    destination = firstPersonController->head->Position();
  }
  anim = Owner().GetComponent<Animator>();
  const int platforms = gm ? static_cast<int>(gm->platforms->size()) : 0;
  // Lowers the climb's top by two units for each platform after the first: with 3 platforms the
  // offset is 4 and the boss climbs to y = 15 - 4 = 11.
  hightOffset = static_cast<float>(platforms * 2 - 2);
}

// Only the main boss has a joint to its pelvis and a health display. The display is found by
// position, as the third child, so reordering the boss's children breaks this look-up.
void BossController::OnStart() {
  if (bossType != BossType::Main) return;
  if (bossCollisionDetection && bossCollisionDetection->pelvis &&
      Owner().GetComponent<RigidBody>()) {
    auto& joint = Owner().AddComponent<FixedJoint>();
    joint.SetConnectedBody(bossCollisionDetection->pelvis);
  }
  if (Transform* display = GetTransform().GetChild(2)) {
    healthCanvas = &display->Owner();
    if (Transform* bar = ChildPath000(*display)) healthBar = bar->Owner().GetComponent<UiImage>();
    healthCanvas->SetActive(true);
  }
}

// Two separate gates: `isFinishible` ends the distance checks, and with them egg throws and new
// veers, while `permission` starts the ride along `playerPath`. Die closes both for the main boss.
void BossController::OnUpdate() {
  if (!isFinishible) CkeckDistanceFromPlayer();
  if (permission) MoveTowardPlayer();
}

void BossController::SetID(int id) {
  ID = id;
}

void BossController::SetHealth(float heath) {
  Health = heath;
}

void BossController::StartProcess(float z) {
  // Each boss calls as it comes up; the first one brings the fight's music.
  Audio::Play("arrive", bossType == BossType::Main ? 1.0f : 0.75f);
  Audio::PlayMusic("boss");
  // Must be set before the positions below are worked out, since both the starting point and the
  // high point take their z from it.
  Distance = z;
  const glm::vec3 p = GetTransform().Position();
  GetTransform().SetPosition(glm::vec3(p.x, -6.0f, Distance));
  GenerateHighDistancePosition();
  StartRoutine(&BossController::GoHight);
}

void BossController::GenerateHighDistancePosition() {
  HighPosition = glm::vec3(Random::Range(-15.0f, 15.0f), 15.0f - hightOffset, Distance);
}

// Climbs for about one second and then hands over to a three-second tween. The hunter's position
// is read once, at the top of the climb, so the swoop goes to where the hunter stood then and does
// not follow later moves.
Routine BossController::GoHight() {
  const glm::vec3 s = GetTransform().Position();
  float t = 0.0f;
  while (t < 1.0f) {
    GetTransform().SetPosition(LerpUnclamped(s, HighPosition, glm::clamp(t, 0.0f, 1.0f)));
    t += Time::Delta();
    co_await NextFrame();
  }
  // Re-arms the throw: each finished climb allows one more wind-up and one more egg.
  isFired = false;
  isWindingUp = false;
  if (!firstPersonController) co_return;
  destination = firstPersonController->GetTransform().Position();
  Tween::Move(Owner(), destination, 3.0f, easeType);
  StopRoutine(&BossController::GoHight);
}

void BossController::CkeckDistanceFromPlayer() {
  Transform& t = GetTransform();
  // Skipped when the boss is practically at its destination, because there is no direction left to
  // look along.
  if (glm::length(destination - t.Position()) > 1e-4f) t.LookAt(destination, kUp);
  // The warning comes while the boss still swoops in, so the throw keeps its own moment: when
  // the boss, at its speed of the last frame, would come within throwing range in about the
  // wind-up's time.
  const float dt = Time::Delta();
  // The distance still to go before the throwing range of 20. At 10 units per second and a gap of
  // 5, the throw is 0.5 s away, so the glow starts if `kWindUpSeconds` is at least 0.5.
  const float gap = glm::distance(t.Position(), destination) - 20.0f;
  if (!isFired && !isWindingUp && hasLastPosition_ && dt > 0.0f && gap > 0.0f) {
    const float speed = glm::distance(t.Position(), lastPosition_) / dt;
    if (speed > 0.0f && gap <= speed * kWindUpSeconds) WindUp();
  }
  lastPosition_ = t.Position();
  hasLastPosition_ = true;
  if (glm::distance(t.Position(), destination) <= 20.0f && !isFired) {
    Log::Info("Fire");
    // Set before the throw, so later frames within range do not throw again; it also ends the
    // glow's loop.
    isFired = true;
    Fire();
  }
  // The end of the swoop. The climb and the tween are stopped first, since either would fight
  // GoSide over the position, and both targets are taken from where the boss is now.
  if (glm::distance(t.Position(), destination) <= 0.4f) {
    Log::Info("So Colse");
    StopRoutine(&BossController::GoHight);
    Tween::Kill(Owner());
    SetSidePosition();
    SetDownPosition();
    StartRoutine(&BossController::GoSide);
  }
}

void BossController::SetSidePosition() {
  const glm::vec3 p = GetTransform().Position();
  // Veers away from the middle on the side the boss is already on: from x = 3 it goes to 53, from
  // x = -3 to -53, and x = 0 counts as left.
  SidePosition = glm::vec3(p.x > 0.0f ? p.x + 50.0f : p.x - 50.0f, p.y - 50.0f, p.z);
}

void BossController::SetDownPosition() {
  const glm::vec3 p = GetTransform().Position();
  DownPosition = glm::vec3(p.x, -6.0f, Distance);
}

Routine BossController::GoSide() {
  const glm::vec3 s = GetTransform().Position();
  float t = 0.0f;
  while (t < 1.0f) {
    GetTransform().SetPosition(LerpUnclamped(s, SidePosition, glm::clamp(t, 0.0f, 1.0f)));
    t += Time::Delta();
    co_await NextFrame();
  }
  GenerateHighDistancePosition();
  // The jump back below happens after the veer has carried the boss 50 units aside and down; the
  // next climb then starts from here.
  GetTransform().SetPosition(DownPosition);
  if (Health <= 0.0f) {
    GetReadyToDie();
  } else {
    StartRoutine(&BossController::GoHight);
  }
  StopRoutine(&BossController::GoSide);
}

void BossController::WindUp() {
  isWindingUp = true;
  StartRoutine(&BossController::WindUpGlow);
}

// Remembers each renderer's property block before changing it, so that the look can be put back
// exactly. Any earlier glow is undone first, or its hot colour would be remembered as the resting
// one.
Routine BossController::WindUpGlow() {
  // The body glows hotter and hotter until the egg leaves it, then the glow is gone.
  EndWindUpGlow();
  for (MeshRenderer* r : Owner().GetComponentsInChildren<MeshRenderer>()) {
    MaterialPropertyBlock block;
    r->GetPropertyBlock(block);
    glowParts_.emplace_back(r, block);
  }
  float t = 0.0f;
  // The extra half of the wind-up time is a limit for a throw that never comes, for instance when
  // a hit stops the swoop.
  while (!isFired && t < kWindUpSeconds * 1.5f) {
    const float heat = glm::clamp(t / kWindUpSeconds, 0.0f, 1.0f);
    // Swings between 0.5 and 1, so halfway through the wind-up, with heat 0.5, the glow flickers
    // between 0.25 and 0.5 of full strength.
    const float pulse = 0.75f + 0.25f * std::sin(t * 40.0f);
    for (auto& [renderer, rest] : glowParts_) {
      if (!renderer) continue;
      // Starts from the remembered block each frame, so the renderer's other overrides survive the
      // glow.
      MaterialPropertyBlock block = rest;
      block.SetColor(kEmissionProperty, glm::vec4(1.0f, 0.35f, 0.1f, 1.0f) * (heat * pulse));
      renderer->SetPropertyBlock(block);
    }
    t += Time::Delta();
    co_await NextFrame();
  }
  EndWindUpGlow();
}

// Can be called repeatedly: the list is emptied after restoring, so a second call does nothing.
// Renderers that have gone since the glow began are skipped.
void BossController::EndWindUpGlow() {
  for (auto& [renderer, rest] : glowParts_) {
    if (renderer) renderer->SetPropertyBlock(rest);
  }
  glowParts_.clear();
}

void BossController::OnDestroy() {
  EndWindUpGlow();
}

void BossController::Fire() {
  SceneObject* bullet = SpawnEgg(*this, bulletTemplate, "the boss's bullet template");
  if (bullet) StartRoutine(ThrowBullet(&bullet->GetTransform()));
}

// Without a hunter's head the target falls back to the egg's own position, or to the origin if the
// egg is gone too.
Routine BossController::ThrowBullet(Ref<Transform> bullet) {
  // Thrown at the hunter's head where it is at the throw.
  const glm::vec3 target = firstPersonController && firstPersonController->head
                               ? firstPersonController->head->Position()
                               : (bullet ? bullet->Position() : glm::vec3(0.0f));
  return FlyEgg(*this, bullet, target, firstPersonController);
}

ShotOutcome BossController::TakeShot(const RaycastHit& /*hit*/) {
  GameManager* gm = GameManager::instance.Get();
  const bool mini = bossType == BossType::Mini;
  GotHit();
  if (gm && mini) gm->DuckHunted(0);
  // Die sets `isDead` only for the main boss, so a mini boss leaves here with the default outcome,
  // its kill already counted above. Only a main boss that is dead reports `bossBeaten`.
  if (!isDead) return {};
  if (gm) gm->DuckHunted(0);
  return ShotOutcome{.hunted = false, .bossBeaten = true, .checkPlatform = false};
}

void BossController::GotHit() {
  Audio::Play("strike");
  UpdateHealth();
  StopRoutine(&BossController::GoHight);
  Tween::Kill(Owner());
  if (bossType == BossType::Main) {
    GotShot();
  } else {
    Die();
  }
}

void BossController::UpdateHealth() {
  Health -= 1.0f;
  // The bar shows the share of health left: half of `kMainHealth` gives a fill of 0.5.
  if (bossType == BossType::Main && healthBar) healthBar->fillAmount = Health / kMainHealth;
}

void BossController::GotShot() {
  Log::Info("HotShot");
  Tween::Kill(Owner());
  // The animator goes off before the ragdoll comes on, so that the two do not both drive the
  // body's pose.
  if (anim) anim->SetEnabled(false);
  if (duckRagdollController) duckRagdollController->ToggleRagdoll(true);
  SetRootCollider(Owner(), false);
  if (duckRagdollController) duckRagdollController->ForceBack();
  if (Health <= 0.0f) {
    Die();
  } else {
    CallLater(&BossController::BackToTrack, 1.0f);
  }
}

void BossController::BackToTrack() {
  if (duckRagdollController) duckRagdollController->ToggleRagdoll(false);
  if (anim) anim->SetEnabled(true);
  // Every tween of the level ends here, not only the boss's.
  Tween::KillAll();
  // Resumes the swoop towards the old destination, now in one second. A climb that the hit cut
  // short is not taken up again.
  Tween::Move(Owner(), destination, 1.0f, easeType);
}

void BossController::GetReadyToDie() {
  isFinishible = true;
  if (Platform* last = LastPlatform()) {
    GetTransform().SetPosition(last->GetTransform().Position() + glm::vec3(0.0f, 30.0f, 0.0f));
  }
  if (playerPath) destination = playerPath->GetPointAtDistance(0.0f);
  // The same one second as the tween below, so the ride along the path begins as the boss reaches
  // the path's start.
  CallLater(&BossController::StartMoveInDeadPath, 1.0f);
  Tween::Move(Owner(), destination, 1.0f, easeType);
}

void BossController::StartMoveInDeadPath() {
  permission = true;
}

void BossController::MoveTowardPlayer() {
  if (!playerPath) return;
  // Scaled by the frame time, so the pace along the path does not depend on the frame rate: at
  // speed 6, half a second covers 3 units.
  travelledDistance += speed * Time::Delta();
  GetTransform().SetPositionAndRotation(playerPath->GetPointAtDistance(travelledDistance),
                                        playerPath->GetRotationAtDistance(travelledDistance));
}

void BossController::Die() {
  if (isDead) return;
  StopRoutine(&BossController::WindUpGlow);
  // Needed besides stopping the routine, because a stopped routine never reaches its own clean-up
  // and the body would stay lit.
  EndWindUpGlow();
  if (auto* death = Owner().GetComponent<DeathManager>()) death->Die();
  if (VfxManager::instance) {
    VfxManager::instance->PlayDuckExplosion(GetTransform().Position() + glm::vec3(0, 1.4f, 0) -
                                            glm::vec3(0, 0, 0.7f));
  }
  if (bossType == BossType::Main) isDead = true;
  Audio::Play(bossType == BossType::Main ? "fall" : "quack");
  Tween::Kill(Owner());
  if (anim) anim->Play("Death");
  GameManager* gm = GameManager::instance.Get();
  if (bossType == BossType::Main) {
    if (healthCanvas) healthCanvas->SetActive(false);
    if (gm) {
      gm->BossBeaten();
      gm->UpdateScore(kMainScore);
    }
    if (anim) anim->SetEnabled(true);
    // Undoes the ragdoll that GotShot has just switched on, since Fall moves the boss by its root
    // transform.
    if (duckRagdollController) duckRagdollController->ToggleRagdoll(false);
    SetRootCollider(Owner(), false);
    // The glide onto the carrier is the only move left: a dive in progress, the distance
    // checks (which could start a new dive) and the dead path would otherwise pull the boss
    // away from the holder it must hang from.
    StopRoutine(&BossController::GoSide);
    isFinishible = true;
    permission = false;
    CancelCalls(&BossController::StartMoveInDeadPath);
    StartRoutine(&BossController::Fall);
    return;
  }
  if (anim) anim->SetEnabled(false);
  if (duckRagdollController) duckRagdollController->ToggleRagdoll(true);
  SetRootCollider(Owner(), false);
  if (gm) {
    // Bosses follow each other by their place in the list: with 4 bosses, boss 2 wakes boss 3,
    // while boss 3 finds no index 4 and only logs a warning.
    const int next = ID + 1;
    if (next >= 0 && next < static_cast<int>(gm->bosses.size()) && gm->bosses[next]) {
      BossController& n = *gm->bosses[next];
      n.SetEnabled(true);
      const Platform* last = LastPlatform();
      // The next boss comes up 30 units beyond the last platform, at z = 150 for a platform at
      // 120; without platforms it takes over this boss's distance.
      n.StartProcess(last ? last->GetTransform().Position().z + 30.0f : Distance);
    } else {
      Log::Warning("{}: no boss follows boss {}", Owner().Name(), ID);
    }
  }
  Destroy(*this);
}

Routine BossController::Fall() {
  const glm::vec3 s = GetTransform().Position();
  SceneObject* holderObject = Owner().GetScene().FindByName("Boss Duck Holder");
  Ref<Transform> h = holderObject ? &holderObject->GetTransform() : nullptr;
  float t = 0.0f;
  while (t < 1.0f) {
    // The start is fixed but the holder's position is read anew each frame, so the glide still
    // arrives if the holder moves.
    if (h) GetTransform().SetPosition(LerpUnclamped(s, h->Position(), glm::clamp(t, 0.0f, 1.0f)));
    t += Time::Delta();
    co_await NextFrame();
  }
  if (h) {
    // The holder becomes the boss's child for a moment so that its offset can be given in the
    // boss's own space. Then the roles are swapped and the boss hangs from the holder; the holder
    // must be detached first, or each would be the other's parent.
    h->SetParent(&GetTransform(), true);
    h->SetLocalPosition(glm::vec3(-0.1865f, 0.0f, 1.8605f));
    h->SetRotation(Euler(-4.0f, 0.0f, 0.0f));
    Log::Info("Fall");
    h->SetParent(nullptr, true);
    GetTransform().SetParent(h.Get(), true);
  } else {
    Log::Warning("{}: the level has no \"Boss Duck Holder\"", Owner().Name());
  }
  EndFall();
}

void BossController::EndFall() {
  StopRoutine(&BossController::Fall);
  // A tween that the death did not end (the dead path's) must not carry the boss off.
  Tween::Kill(Owner());
  Destroy(*this);
}

}  // namespace duckrail
