#include "game/spawning/platform.h"

#include <string>

#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"
#include "engine/path/path_holder.h"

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

}  // namespace duckrail
