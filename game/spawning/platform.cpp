/*
 * Runs the spawning of one stage. OnCreate resolves the numbered children and sizes the path
 * slots, which must exist before OnStart has SpawnPath fill them. SpawnDuck then starts one
 * delayed routine per entry, and each routine calls the maker installed for its kind in the shared
 * `duckMakers`. The level's duck total is computed here too, from the same plans.
 */
#include "game/spawning/platform.h"

#include <string>

#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"
#include "engine/path/path_holder.h"
#include "game/level/game_manager.h"

namespace duckrail {

namespace {

// A platform with fewer than two children makes `count - 2` negative; that gives a null point here
// instead of reaching GetChild.
Transform* ChildAt(Transform& t, int index) {
  return index >= 0 ? t.GetChild(index) : nullptr;
}

}  // namespace

Platform::DuckMakers Platform::duckMakers;

void Platform::OnCreate() {
  if (SceneObject* bossPathObject = Owner().GetScene().FindByName("Boss Path")) {
    bossPath = bossPathObject->GetComponent<PathHolder>();
  }
  Transform& self = GetTransform();
  startPoint = ChildAt(self, kStartPointChild);
  endPoint = ChildAt(self, kEndPointChild);
  // A boss entry counts as one here, while GetDucksCounts adds two more for it. Four entries and
  // three distance delays give 7.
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
  // The clamp keeps a negative entry count from turning into a huge unsigned size.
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
    // An element outside 0 to 5 keeps the template and anchor index of the element before it, so
    // it repeats that path at the same anchor. As the first element it has no template yet.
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
    // Patterns beyond the number of entries are still spawned but have no slot to be stored in. An
    // element skipped above leaves its slot empty.
    if (instance && j < mainPath.size()) mainPath[j] = instance->GetComponent<PathHolder>();
  }
}

void Platform::SpawnDuck() {
  int waterCounter = 0;
  for (int j = 0; j < duckNumbers; ++j) {
    const DuckType kind = j < static_cast<int>(duckType.size()) ? duckType[j] : DuckType::Normal;
    // A flying duck uses its own entry index as the path slot, a water duck its rank among the
    // water entries. Normal, Water, Normal, Water gives 0, 0, 2, 1. The boss ignores the value.
    const int pathIndex = kind == DuckType::Normal ? j : waterCounter;
    const float delay = j < static_cast<int>(duckIntervals.size()) ? duckIntervals[j] : 0.0f;
    // The routines run side by side, so delays are not added up: 2 and 5 mean two and five seconds
    // from now.
    StartRoutine(SpawnDuckRoutine(delay, pathIndex, kind));
    if (kind == DuckType::Water) waterCounter += 1;
  }
}

Routine Platform::SpawnDuckRoutine(float delay, int pathIndex, DuckType kind) {
  co_await Seconds(delay);
  switch (kind) {
    case DuckType::Normal:
      if (Required(duckMakers.flyingDuck, "the flying duck's maker")) {
        duckMakers.flyingDuck(*this, pathIndex);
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
  if (Required(duckMakers.waterDuck, "the swimming duck's maker")) {
    duckMakers.waterDuck(*this, holderIndex);
  }
}

void Platform::SpawnBossGroup() {
  if (Required(duckMakers.bossGroup, "the boss entry's maker")) duckMakers.bossGroup(*this);
}

void Platform::StartSpawningDistanceDucks() {
  if (Required(duckMakers.distanceDucks, "the distance ducks' maker")) {
    duckMakers.distanceDucks(*this);
  }
}

// The level's duck total is counted here, over the platforms' plans: it needs nothing above the
// platforms, and its readers (the HUD, the progress record) stand above them.
int GameManager::GetDucksCounts() const {
  int total = 0;
  int bossEntries = 0;
  for (const Ref<Platform>& ref : *platforms) {
    const Platform* platform = ref.Get();
    if (!platform) continue;
    // Read from the plan, not from spawned ducks. Five entries, one of them a boss, and two
    // distance delays give 7, then 9 with the boss's extra two.
    total += platform->duckNumbers + static_cast<int>(platform->distanceDuckIntervals.size());
    for (int j = 0; j < platform->duckNumbers && j < static_cast<int>(platform->duckType.size());
         ++j) {
      if (platform->duckType[j] == Platform::DuckType::Boss) ++bossEntries;
    }
  }
  // A boss entry counts once among the entries but gives three hunt events (two mini bosses
  // and the main boss): two more per boss entry, none in a level without the boss.
  return total + 2 * bossEntries;
}

}  // namespace duckrail
