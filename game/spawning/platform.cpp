#include "game/spawning/platform.h"

#include <string>

#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"
#include "engine/path/path_holder.h"
#include "game/ducks/distance_duck_generator.h"
#include "game/ducks/duck_controller.h"
#include "game/ducks/water_duck_controller.h"
#include "game/level/game_manager.h"

namespace duckrail {

namespace {

Transform* ChildAt(Transform& t, int index) {
  return index >= 0 ? t.GetChild(index) : nullptr;
}

}  // namespace

void Platform::OnCreate() {
  if (SceneObject* bossPathObject = Owner().GetScene().FindByName("Boss Path")) {
    bossPath = bossPathObject->GetComponent<PathHolder>();
  }
  Transform& self = GetTransform();
  startPoint = ChildAt(self, kStartPointChild);
  endPoint = ChildAt(self, kEndPointChild);
  overallDucksNumber = duckNumbers + static_cast<int>(distanceDuckIntervals.size());
  const int count = self.ChildCount();
  patternPointsParent = ChildAt(self, count - 1);
  barricadePointsParent = ChildAt(self, count - 2);
  patternPoints.clear();
  barricadePoints.clear();
  if (patternPointsParent) {
    for (Transform* child : patternPointsParent->Children()) patternPoints.push_back(child);
  }
  if (barricadePointsParent) {
    for (Transform* child : barricadePointsParent->Children()) barricadePoints.push_back(child);
  }
  bossPoint = ChildAt(self, kBossPointChild);
  mainPath.assign(static_cast<std::size_t>(std::max(duckNumbers, 0)), Ref<PathHolder>());
}

void Platform::OnStart() {
  SpawnPath();
  SpawnDuck();
  CallLater(&Platform::StartSpawningDistanceDucks, 0.5f);
}

void Platform::SpawnPath() {
  const Template* tpl = nullptr;
  for (std::size_t j = 0; j < pattern.size(); ++j) {
    const int k = static_cast<int>(pattern[j]);
    if (k >= 0 && k <= 5) {
      tpl = Templates::Load("Pattern " + std::to_string(k + 1));
      PointIndex = k;
    }
    if (PointIndex >= static_cast<int>(patternPoints.size()) || !patternPoints[PointIndex]) {
      continue;
    }
    PointPosition = patternPoints[PointIndex]->Position();
    PointRotation = patternPoints[PointIndex]->Rotation();
    if (!Required(tpl, "the flight pattern's template")) continue;
    SceneObject* instance = Spawn(*tpl, PointPosition, PointRotation);
    if (instance && j < mainPath.size()) mainPath[j] = instance->GetComponent<PathHolder>();
  }
}

void Platform::SpawnDuck() {
  int waterCounter = 0;
  for (int j = 0; j < duckNumbers; ++j) {
    const DuckType kind = j < static_cast<int>(duckType.size()) ? duckType[j] : DuckType::Normal;
    const int pathIndex = kind == DuckType::Normal ? j : waterCounter;
    const float delay = j < static_cast<int>(duckIntervals.size()) ? duckIntervals[j] : 0.0f;
    StartRoutine(SpawnDuckRoutine(delay, pathIndex, kind));
    if (kind == DuckType::Water) waterCounter += 1;
  }
}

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
