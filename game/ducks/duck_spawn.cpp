// The ducks of a platform's entries, made as the platform's plan says: the flying duck on its
// flight path, the swimmer at its water points, and the distance ducks handed to the generator.
// Each kind is made here, beside its own behaviour; the platform starts the entries and reaches
// these makers through `Platform::DuckMakers` (game/spawning/platform.cpp), the boss entry is
// game/boss/boss_spawn.cpp.
#include "game/ducks/duck_spawn.h"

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

namespace {

void SpawnFlyingDuck(Platform& platform, int pathIndex) {
  const Template* tpl = platform.duckTemplate.Get();
  if (!Required(tpl, "the flying duck's template")) return;
  SceneObject* duck = Spawn(*tpl, glm::vec3(0.0f, -10.0f, 0.0f), glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
  if (!duck) return;
  duck->SetName("Normal Duck");
  if (auto* controller = duck->GetComponent<DuckController>()) {
    if (pathIndex >= 0 && pathIndex < static_cast<int>(platform.mainPath.size())) {
      controller->mainPath = platform.mainPath[pathIndex];
    }
  }
}

void SpawnWaterDuck(Platform& platform, int holderIndex) {
  const Template* tpl = platform.waterDuckTemplate.Get();
  if (!Required(tpl, "the swimming duck's template")) return;
  if (holderIndex < 0 || holderIndex >= static_cast<int>(platform.waterDuckPointsHolders.size())) {
    Log::Warning("{}: water duck entry {} has no water points", platform.Owner().Name(),
                 holderIndex);
    return;
  }
  const WaterDuckPointsHolder& h = platform.waterDuckPointsHolders[holderIndex];
  if (!h.startPoint || !h.endPoint || !h.highPoint) {
    Log::Warning("{}: water points {} are incomplete", platform.Owner().Name(), holderIndex);
    return;
  }
  const glm::vec3 raise(0.0f, Platform::kWaterRaise, 0.0f);
  SceneObject* duck =
      Spawn(*tpl, h.startPoint->Position() + raise, glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
  if (!duck) return;
  duck->SetName("Water Duck");
  auto& controller = duck->AddComponent<WaterDuckController>();
  controller.endPoint = h.endPoint->Position() + raise;
  controller.highPoint = h.highPoint;
  controller.StartMovement();
}

void StartSpawningDistanceDucks(Platform& platform) {
  if (platform.distanceDuckIntervals.empty()) return;
  GameManager* gm = GameManager::instance.Get();
  if (!gm || !gm->distanceDuckGenerator) {
    Log::Warning("{}: no distance-duck generator in the scene", platform.Owner().Name());
    return;
  }
  const Transform& self = platform.GetTransform();
  const float highOffset = static_cast<float>(self.GetSiblingIndex() * 2 - 2);
  gm->distanceDuckGenerator->StartProcessDistanceDuckGeneration(
      platform.distanceDuckIntervals, self.Position().z + 20.0f, highOffset);
}

}  // namespace

void InstallDuckMakers() {
  Platform::duckMakers.flyingDuck = SpawnFlyingDuck;
  Platform::duckMakers.waterDuck = SpawnWaterDuck;
  Platform::duckMakers.distanceDucks = StartSpawningDistanceDucks;
}

}  // namespace duckrail
