/*
 * Carries a duck along a path in physics steps and turns hits into its death. The movement type
 * picks the path, and both kinds of movement advance the same travelled distance, from which
 * position and rotation are read afresh. A shot goes through TakeShot to UpdateHealth and, when it
 * kills, on to Die, which removes this behaviour but leaves the object to fall. The game and
 * effects managers may be absent, so they are tested before use.
 */
#include "game/ducks/duck_controller.h"

#include "engine/anim/animator.h"
#include "engine/core/log.h"
#include "engine/core/math.h"
#include "engine/core/random.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/path/bezier_path.h"
#include "engine/path/path_holder.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigid_body.h"
#include "game/ducks/death_manager.h"
#include "game/ducks/duck_ragdoll_controller.h"
#include "game/level/game_manager.h"
#include "game/player/vfx_manager.h"

namespace duckrail {

void DuckController::OnStart() {
  duckRagdollController = Owner().GetComponent<DuckRagdollController>();
  // Sizes the list before GeneratePosition, which fills the points already there and adds none; an
  // empty list would give an empty loop.
  pathPoints.assign(6, glm::vec3(0.0f));
  // The box lies around a point four units above the start: with size.y 4, loop points fall
  // between 2 and 6 units above it.
  center = GetTransform().Position() + glm::vec3(0.0f, 4.0f, 0.0f);
  if (duckType == DuckType::Boss) {
    if (GameManager::instance) GameManager::instance->bossDuck = &GetTransform();
    GeneratePosition();
    if (playerPath) {
      // The loop points are world positions: the loop must not ride along with its holder.
      playerPath->SetSpace(PathSpace::World);
      playerPath->SetBezierPath(GeneratePath(pathPoints, true));
    }
  }
}

void DuckController::OnFixedStep() {
  if (movementType == MovementType::FollowPath) {
    PathMovement();
  } else if (movementType == MovementType::Translate) {
    TransLateMovement();
  }
}

void DuckController::TransLateMovement() {
  if (!playerPath) return;
  travelledDistance += speed * Time::Delta();
  GetTransform().SetPositionAndRotation(playerPath->GetPointAtDistance(travelledDistance),
                                        playerPath->GetRotationAtDistance(travelledDistance));
}

void DuckController::PathMovement() {
  if (!mainPath) return;
  travelledDistance += Time::Delta() * speed;
  const PathHolder& path = *mainPath;
  // Multiplying on the right applies the half turn about the path's own z axis, after the path's
  // rotation, so the roll follows the path's direction.
  GetTransform().SetPositionAndRotation(
      path.GetPointAtDistance(travelledDistance),
      path.GetRotationAtDistance(travelledDistance) * Euler(0.0f, 0.0f, -180.0f));
  // A path 40 units long ends at 39.5. A step that overshoots the end makes the difference
  // negative and still counts, so a fast duck cannot slip past the test.
  if (path.Length() - travelledDistance <= 0.5f) {
    if (GameManager* gm = GameManager::instance.Get()) gm->DuckEscaped();
    Destroy(Owner());
  }
}

void DuckController::GeneratePosition() {
  Log::Info("GeneratePosition");
  const Template* marker = pointTemplate.Get();
  for (glm::vec3& point : pathPoints) {
    // size holds full extents, so half goes to either side: size.x 10 gives offsets from -5 to 5.
    const float dx = Random::Range(-size.x * 0.5f, size.x * 0.5f);
    const float dy = Random::Range(-size.y * 0.5f, size.y * 0.5f);
    const float dz = Random::Range(-size.z * 0.5f, size.z * 0.5f);
    const glm::vec3 position = center + glm::vec3(dx, dy, dz);
    point = position;
    // Without a marker template the drawn position stands, so the loop is still generated and just
    // has no visible points.
    if (!marker) continue;
    if (SceneObject* instance = Spawn(*marker, position, glm::quat(1.0f, 0.0f, 0.0f, 0.0f))) {
      instance->SetName("Point");
      point = instance->GetTransform().Position();
    }
  }
}

BezierPath DuckController::GeneratePath(const std::vector<glm::vec3>& points, bool closedPath) {
  return BezierPath(points, closedPath);
}

std::array<bool, 2> DuckController::UpdateHealth() {
  std::array<bool, 2> result{false, false};
  if (duckType == DuckType::Boss) {
    // A boss with health 3 goes to 2, then 1, and dies on the third hit at 0. Health of 1 or less
    // dies on the first hit.
    health -= 1.0f;
    if (health > 0.0f) return result;
    Die();
    result = {true, true};
    return result;
  }
  // Other kinds die at once; their health is not read.
  Die();
  result = {true, false};
  return result;
}

ShotOutcome DuckController::TakeShot(const RaycastHit& hit) {
  VfxManager* vfx = VfxManager::instance.Get();
  GameManager* gm = GameManager::instance.Get();
  // May already have run Die and marked this behaviour for removal, so the rest works from the
  // returned flags, the hit and the managers fetched above.
  const std::array<bool, 2> result = UpdateHealth();
  const bool killed = result[0];
  const bool boss = result[1];
  if (vfx) vfx->PlayDuckHit(killed);
  ShotOutcome outcome;
  if (killed && !boss) {
    if (vfx) vfx->PlayDuckExplosion(hit.object->GetTransform().Position());
    if (gm) gm->DuckHunted(GameManager::kDuckScore);
    outcome.hunted = true;
  } else if (killed && boss) {
    Log::Info("Boss is dead");
    if (gm) {
      gm->DuckHunted(0);
      gm->BossBeaten();
    }
    outcome.bossBeaten = true;
  }
  hit.object->SetLayer(0);
  outcome.checkPlatform = true;
  return outcome;
}

void DuckController::Die() {
  ShowDeathEyes(liveEyes.Get(), deathEyes.Get());
  if (helmet) KnockOffHelmet(*helmet);

  // The body's root is the ragdoll's torso, whose limbs are jointed to its body: that body is
  // part of the template and is set falling here rather than added a second time.
  RigidBody* body = Owner().GetComponent<RigidBody>();
  if (!body) body = &Owner().AddComponent<RigidBody>();
  body->SetUseGravity(true);
  body->SetIsKinematic(false);

  // A boss keeps its animator to play the death animation. For a normal duck it is switched off
  // before the ragdoll starts, so that animation does not go on posing limbs the simulation now
  // moves.
  if (duckType != DuckType::Normal) {
    if (anim) anim->Play("Death");
  } else {
    if (anim) anim->SetEnabled(false);
    if (duckRagdollController) duckRagdollController->ToggleRagdoll(true);
  }
  // Removes the behaviour, not its object: path movement ends while the body stays in the scene to
  // fall.
  Destroy(*this);
}

}  // namespace duckrail
