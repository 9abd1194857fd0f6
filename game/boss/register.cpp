#include "game/boss/register.h"

#include "engine/content/component_types.h"
#include "engine/physics/rigid_body.h"
#include "game/boss/boss_controller.h"
#include "game/boss/boss_duck_camera.h"
#include "game/boss/boss_duck_collision_detection.h"
#include "game/boss/boss_spawn.h"

namespace duckrail {

DUCKRAIL_ENUM_NAMES(BossController::BossType, {{"Mini", BossController::BossType::Mini},
                                               {"Main", BossController::BossType::Main}})

void RegisterBossTypes() {
  InstallBossMaker();
  ComponentType<BossController>("BossController")
      .Field("easeType", &BossController::easeType)
      .Field("bossType", &BossController::bossType)
      .Field("speed", &BossController::speed)
      .Method("GenerateHighDistancePosition", &BossController::GenerateHighDistancePosition)
      .Method("BackToTrack", &BossController::BackToTrack)
      .Method("StartMoveInDeadPath", &BossController::StartMoveInDeadPath)
      .Method("GotHit", &BossController::GotHit)
      .Method("Die", &BossController::Die)
      .Method("EndFall", &BossController::EndFall)
      .RoutineMethod("GoHight", &BossController::GoHight)
      .RoutineMethod("GoSide", &BossController::GoSide)
      .RoutineMethod("Fall", &BossController::Fall)
      .RoutineMethod("WindUpGlow", &BossController::WindUpGlow);

  ComponentType<BossDuckCamera>("BossDuckCamera")
      .Field("target", &BossDuckCamera::target)
      .Field("offset", &BossDuckCamera::offset);

  ComponentType<BossDuckCollisionDetection>("BossDuckCollisionDetection")
      .Field("beak", &BossDuckCollisionDetection::beak)
      .Field("head", &BossDuckCollisionDetection::head)
      .Field("pelvis", &BossDuckCollisionDetection::pelvis)
      .Method("GoNextLevel", &BossDuckCollisionDetection::GoNextLevel);
}

}  // namespace duckrail
