// The ducks of a platform's entries, made as the platform's plan says: the flying duck on its
// flight path, the swimmer at its water points, and the distance ducks handed to the generator.
// Each kind is made here, beside its own behaviour; the platform starts the entries
// (game/spawning/platform.cpp), the boss entry is game/boss/boss_spawn.cpp.
#include <string>

#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"
#include "engine/path/path_holder.h"
#include "game/ducks/distance_duck_generator.h"
#include "game/ducks/duck_controller.h"
#include "game/ducks/water_duck_controller.h"
#include "game/level/game_manager.h"
#include "game/spawning/platform.h"

namespace duckrail {

Routine Platform::SpawnDuckRoutine(float delay, int pathIndex, DuckType kind) {
  co_await Seconds(delay);
  switch (kind) {
    case DuckType::Normal:
      if (const Template* tpl = duckTemplate.Get(); Required(tpl, "the flying duck's template")) {
        SceneObject* duck =
            Spawn(*tpl, glm::vec3(0.0f, -10.0f, 0.0f), glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
        if (duck) {
          duck->SetName("Normal Duck");
          if (auto* controller = duck->GetComponent<DuckController>()) {
            if (pathIndex >= 0 && pathIndex < static_cast<int>(mainPath.size())) {
              controller->mainPath = mainPath[pathIndex];
            }
          }
        }
      }
      break;
    case DuckType::Water:
      SpawnWaterDuck(pathIndex);
      break;
    case DuckType::Boss:
      SpawnBossGroup();
      break;
  }
  if (GameManager::instance) GameManager::instance->UpdateDucksNumber();
}

void Platform::SpawnWaterDuck(int holderIndex) {
  const Template* tpl = waterDuckTemplate.Get();
  if (!Required(tpl, "the swimming duck's template")) return;
  if (holderIndex < 0 || holderIndex >= static_cast<int>(waterDuckPointsHolders.size())) {
    Log::Warning("{}: water duck entry {} has no water points", Owner().Name(), holderIndex);
    return;
  }
  const WaterDuckPointsHolder& h = waterDuckPointsHolders[holderIndex];
  if (!h.startPoint || !h.endPoint || !h.highPoint) {
    Log::Warning("{}: water points {} are incomplete", Owner().Name(), holderIndex);
    return;
  }
  const glm::vec3 raise(0.0f, kWaterRaise, 0.0f);
  SceneObject* duck =
      Spawn(*tpl, h.startPoint->Position() + raise, glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
  if (!duck) return;
  duck->SetName("Water Duck");
  auto& controller = duck->AddComponent<WaterDuckController>();
  controller.endPoint = h.endPoint->Position() + raise;
  controller.highPoint = h.highPoint;
  controller.StartMovement();
}

void Platform::StartSpawningDistanceDucks() {
  if (distanceDuckIntervals.empty()) return;
  GameManager* gm = GameManager::instance.Get();
  if (!gm || !gm->distanceDuckGenerator) {
    Log::Warning("{}: no distance-duck generator in the scene", Owner().Name());
    return;
  }
  const float highOffset = static_cast<float>(GetTransform().GetSiblingIndex() * 2 - 2);
  gm->distanceDuckGenerator->StartProcessDistanceDuckGeneration(
      distanceDuckIntervals, GetTransform().Position().z + 20.0f, highOffset);
}

}  // namespace duckrail
