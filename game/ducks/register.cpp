/*
 * Binds the duck and water behaviours to the names by which content and named calls reach them.
 * Registration first adds the template check and the platform's duck makers, then declares the
 * types with their fields, methods and routines. The strings are a contract with the content:
 * renaming a C++ member is harmless while its string stays, but a changed string no longer matches
 * data written with the old one.
 */
#include "game/ducks/register.h"

#include "engine/anim/animator.h"
#include "engine/content/component_types.h"
#include "engine/path/path_holder.h"
#include "game/ducks/death_manager.h"
#include "game/ducks/distance_duck_controller.h"
#include "game/ducks/distance_duck_generator.h"
#include "game/ducks/distance_duck_manager.h"
#include "game/ducks/duck_check.h"
#include "game/ducks/duck_controller.h"
#include "game/ducks/duck_ragdoll_controller.h"
#include "game/ducks/duck_spawn.h"
#include "game/ducks/water_collision.h"
#include "game/ducks/water_duck_controller.h"
#include "game/spawning/water.h"

namespace duckrail {

namespace {

constexpr double kMaxSpeed = 500.0;  // units a second: far beyond any duck of the game

}  // namespace

DUCKRAIL_ENUM_NAMES(DuckController::DuckType, {{"Normal", DuckController::DuckType::Normal},
                                               {"Boss", DuckController::DuckType::Boss}})
DUCKRAIL_ENUM_NAMES(DuckController::MovementType,
                    {{"Translate", DuckController::MovementType::Translate},
                     {"FollowPath", DuckController::MovementType::FollowPath}})

void RegisterDuckTypes() {
  // Both calls can be repeated: the check guards itself with a static, and the makers are plain
  // assignments of the same functions.
  AddDuckCheck();
  InstallDuckMakers();

  // State set while running is left out: OnStart fills center and pathPoints, SpawnFlyingDuck
  // hands over mainPath, and travelledDistance grows with flight. The lower speed limit is above
  // zero because a duck at speed 0 would never reach the end of its path and escape.
  ComponentType<DuckController>("DuckController")
      .Field("duckType", &DuckController::duckType)
      .Field("movementType", &DuckController::movementType)
      .Field("health", &DuckController::health, Range(0, 1000))
      .Field("pointTemplate", &DuckController::pointTemplate)
      .Field("helmet", &DuckController::helmet)
      .Field("deathEyes", &DuckController::deathEyes)
      .Field("liveEyes", &DuckController::liveEyes)
      .Field("size", &DuckController::size, Range(0, 1000))
      .Field("playerPath", &DuckController::playerPath)
      .Field("speed", &DuckController::speed, Range(0.01, kMaxSpeed))
      .Field("anim", &DuckController::anim)
      .Method("GeneratePosition", &DuckController::GeneratePosition)
      .Method("Die", &DuckController::Die);

  // ToggleRagdoll, which takes an argument, has no name here; the death code calls it directly.
  ComponentType<DuckRagdollController>("DuckRagdollController")
      .Method("ForceBack", &DuckRagdollController::ForceBack)
      .Method("Throw", &DuckRagdollController::Throw);

  // Uses the same three names for eyes and helmet as DuckController.
  ComponentType<DeathManager>("DeathManager")
      .Field("deathEyes", &DeathManager::deathEyes)
      .Field("liveEyes", &DeathManager::liveEyes)
      .Field("helmet", &DeathManager::helmet)
      .Method("Die", &DeathManager::Die);

  // Routines are registered apart from plain methods. The strings repeat the members' spelling
  // exactly, so a correction in one place has to be made wherever the name is used.
  ComponentType<DistanceDuckController>("DistanceDuckController")
      .Field("easeType", &DistanceDuckController::easeType)
      .Method("CkeckDistanceFromPlayer", &DistanceDuckController::CkeckDistanceFromPlayer)
      .Method("Fire", &DistanceDuckController::Fire)
      .RoutineMethod("GoHight", &DistanceDuckController::GoHight)
      .RoutineMethod("MoveLeft", &DistanceDuckController::MoveLeft)
      .RoutineMethod("MoveRight", &DistanceDuckController::MoveRight);

  ComponentType<DistanceDuckManager>("DistanceDuckManager")
      .Field("anim", &DistanceDuckManager::anim)
      .Field("duckRagdollController", &DistanceDuckManager::duckRagdollController)
      .Method("Die", &DistanceDuckManager::Die);

  // Has no content fields: the platform passes its intervals, depth and height offset when it
  // starts the generation.
  ComponentType<DistanceDuckGenerator>("DistanceDuckGenerator")
      .Method("ProcessDistanceDuckGeneration",
              &DistanceDuckGenerator::ProcessDistanceDuckGeneration)
      .Method("GenerateHighDistancePosition", &DistanceDuckGenerator::GenerateHighDistancePosition)
      .Method("GenerateSpawnPosition", &DistanceDuckGenerator::GenerateSpawnPosition)
      .Method("SpawnDuck", &DistanceDuckGenerator::SpawnDuck);

  // endPoint is a fixed position, already raised by kWaterRaise when SpawnWaterDuck sets it, while
  // highPoint refers to the marker object.
  ComponentType<WaterDuckController>("WaterDuckController")
      .Field("endPoint", &WaterDuckController::endPoint)
      .Field("highPoint", &WaterDuckController::highPoint)
      .Method("StartMovement", &WaterDuckController::StartMovement)
      .Method("Die", &WaterDuckController::Die)
      .RoutineMethod("WaterMovement", &WaterDuckController::WaterMovement);

  // Registered for their names alone; DuckCheck finds water through the string "WaterManipulator".
  ComponentType<WaterCollision>("WaterCollision");
  ComponentType<WaterManipulator>("WaterManipulator");

  ComponentType<BarricadeMovement>("BarricadeMovement")
      .RoutineMethod("MoveRight", &BarricadeMovement::MoveRight)
      .RoutineMethod("MoveLeft", &BarricadeMovement::MoveLeft);

  // A plain record held in a platform's list, not a component. SpawnWaterDuck needs all three
  // points and makes no duck when one is unset.
  RecordType<WaterDuckPointsHolder>("WaterDuckPointsHolder")
      .Field("startPoint", &WaterDuckPointsHolder::startPoint)
      .Field("endPoint", &WaterDuckPointsHolder::endPoint)
      .Field("highPoint", &WaterDuckPointsHolder::highPoint);
}

}  // namespace duckrail
