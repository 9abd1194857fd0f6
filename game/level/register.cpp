/*
 * Makes the start-up loader and the level manager known to the content module by text names,
 * together with the fields and methods listed for each.
 */
#include "game/level/register.h"

#include "engine/content/component_types.h"
#include "engine/ui/image.h"
#include "game/level/game_manager.h"
#include "game/level/level_loader.h"

namespace duckrail {

void RegisterLevelTypes() {
  ComponentType<LevelLoader>("LevelLoader").Field("Level", &LevelLoader::Level);

  // These names are plain text that the compiler can't check against their other uses.
  // "FillDistanceBar" is also what GameManager passes to StartRoutine and StopRoutine, so renaming
  // it means changing all of those places together.
  ComponentType<GameManager>("GameManager")
      .Field("bossDuckHolder", &GameManager::bossDuckHolder)
      .Field("worldArrow", &GameManager::worldArrow)
      .Field("crosshair", &GameManager::crosshair)
      .Method("CheckPermissionToGoToTheNextPlatform",
              &GameManager::CheckPermissionToGoToTheNextPlatform)
      .Method("UpdateHuntedDuckAmount", &GameManager::UpdateHuntedDuckAmount)
      .Method("UpdateUsedBulletAmount", &GameManager::UpdateUsedBulletAmount)
      .Method("UpdateDucksNumber", &GameManager::UpdateDucksNumber)
      .Method("PlayerGotDamaged", &GameManager::PlayerGotDamaged)
      .Method("ShakeCamera", &GameManager::ShakeCamera)
      .Method("Die", &GameManager::Die)
      .Method("StopDistanceBar", &GameManager::StopDistanceBar)
      .Method("GoNextLevel", &GameManager::GoNextLevel)
      .Method("RestartScene", &GameManager::RestartScene)
      .Method("SetPlayerHealth", &GameManager::SetPlayerHealth)
      .RoutineMethod("FillDistanceBar", &GameManager::FillDistanceBar);
}

}  // namespace duckrail
