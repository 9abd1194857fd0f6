/*
 * Turns its object a little on each fixed step while a repeating call pushes the boss's pelvis
 * upward, a pelvis looked up once at start through the GameManager.
 */
#include "game/postlevel/post_level_character_controller.h"

#include <cmath>

#include "engine/audio/audio.h"
#include "engine/core/math.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/physics/rigid_body.h"
#include "game/boss/boss_duck_collision_detection.h"
#include "game/level/game_manager.h"

namespace duckrail {

void PostLevelCharacterController::OnStart() {
  GameManager* gm = GameManager::instance.Get();
  if (gm && gm->bossDuck) {
    bossDuckCollisionDetection = gm->bossDuck->Owner().GetComponent<BossDuckCollisionDetection>();
  }
  if (bossDuckCollisionDetection) duckPelvis = bossDuckCollisionDetection->pelvis;
  CallRepeating("AddForceToPelvis", 0.0f, 0.2f);
}

void PostLevelCharacterController::AddForceToPelvis() {
  if (duckPelvis) duckPelvis->AddForce(kUp * force);
}

void PostLevelCharacterController::OnFixedStep() {
  Transform& t = GetTransform();
  t.Rotate(t.Up(), speed * Time::FixedStep(), Space::Self);
  // A whoosh each turn, higher as the spin quickens.
  turned_ += std::abs(speed * Time::FixedStep());
  if (turned_ >= 360.0f) {
    // Whole turns are dropped and the remainder is kept, so 365 degrees leaves 5 toward the next
    // sound.
    turned_ -= 360.0f * std::floor(turned_ / 360.0f);
    // At the starting speed of -300 the pitch is 0.9; at -900 it is 1.1.
    Audio::Play("spin", 0.5f, 0.8f + std::abs(speed) / 3000.0f);
  }
}

}  // namespace duckrail
