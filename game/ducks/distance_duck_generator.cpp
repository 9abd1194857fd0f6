/*
 * Turns a list of delays into ducks: a hand-over stores the depth and height offset, then starts
 * one routine per delay, and each routine waits, picks a hover point and a spawn point, and
 * creates a duck. The steps pass their results through member fields, so both points must be
 * chosen before SpawnDuck reads them.
 */
#include "game/ducks/distance_duck_generator.h"

#include <cmath>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/scene.h"
#include "game/ducks/distance_duck_controller.h"

namespace duckrail {

void DistanceDuckGenerator::StartProcessDistanceDuckGeneration(
    const std::vector<float>& newIntervals, float z, float newHighOffset) {
  distance = z;
  spawnIntervals = newIntervals;
  highOffset = newHighOffset;
  // Comes last because the routines take the depth and height offset from the fields when they
  // wake, not as arguments.
  ProcessDistanceDuckGeneration();
}

void DistanceDuckGenerator::ProcessDistanceDuckGeneration() {
  xPositions.clear();
  for (float d : spawnIntervals) {
    Log::Info("Delay: {}", d);
    StartRoutine(ProcessDistanceDuckGenerationRoutine(d));
  }
}

Routine DistanceDuckGenerator::ProcessDistanceDuckGenerationRoutine(float delay) {
  co_await Seconds(delay);
  GenerateHighDistancePosition();
  GenerateSpawnPosition();
  SpawnDuck();
}

void DistanceDuckGenerator::GenerateHighDistancePosition() {
  float x = Random::Range(-kHoverHalfWidth, kHoverHalfWidth);
  if (!xPositions.empty()) {
    // Redraws until x is far enough from the previous hover point only; older ones may be close.
    // After x = 0 the band from -4 to 4 is refused, which still leaves 12 of the 20 units, so the
    // loop can find a value.
    while (std::abs(x - xPositions.back()) < kHoverSpacing) {
      x = Random::Range(-kHoverHalfWidth, kHoverHalfWidth);
    }
  }
  xPositions.push_back(x);
  distancePostion = glm::vec3(x, 12.0f - highOffset, distance);
}

void DistanceDuckGenerator::GenerateSpawnPosition() {
  spawnPosition = glm::vec3(Random::Range(-18.0f, 18.0f), 40.0f, distance);
}

void DistanceDuckGenerator::SpawnDuck() {
  const Template* tpl = distanceDuckTemplate.Get();
  if (!tpl) {
    Log::Warning("{}: no \"Distance Duck\" template to spawn", Owner().Name());
    return;
  }
  SceneObject* duck = Spawn(*tpl, spawnPosition, glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
  if (!duck) return;
  duck->SetName("Distance Duck");
  auto& controller = duck->AddComponent<DistanceDuckController>();
  // The hover point arrives after AddComponent returns, so nothing that runs inside that call can
  // use it.
  controller.HighPosition = distancePostion;
}

}  // namespace duckrail
