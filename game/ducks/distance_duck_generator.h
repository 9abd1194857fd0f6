// The one creator of a level's distance ducks. A platform that starts spawning hands it its
// delays, a depth and a height offset; one routine per delay then waits and creates a duck
// high above the level with a hover point, successive hover points at least 4 apart sideways.
#pragma once

#include <vector>

#include <glm/glm.hpp>

#include "engine/content/templates.h"
#include "engine/core/behaviour.h"

namespace duckrail {

/// The level's distance-duck generator.
class DistanceDuckGenerator : public Behaviour {
 public:
  /// Sideways range of the hover points.
  static constexpr float kHoverHalfWidth = 10.0f;
  /// Least sideways distance between one hover point and the next.
  static constexpr float kHoverSpacing = 4.0f;

  /// The hover point chosen last.
  glm::vec3 distancePostion{0.0f};
  /// The spawn point chosen last.
  glm::vec3 spawnPosition{0.0f};
  /// The template "Distance Duck".
  TemplateRef distanceDuckTemplate{"Distance Duck"};
  /// The delays of the latest hand-over, in seconds.
  std::vector<float> spawnIntervals;
  /// World z of the hover and spawn points.
  float distance = 0.0f;
  /// Lowers the hover height.
  float highOffset = 0.0f;
  /// The hover x values chosen since the latest hand-over.
  std::vector<float> xPositions;

  /// The hand-over from a platform.
  void StartProcessDistanceDuckGeneration(const std::vector<float>& newIntervals, float z,
                                          float highOffset);
  /// Starts one routine per delay.
  void ProcessDistanceDuckGeneration();
  /// Waits `delay` seconds, then creates one duck.
  Routine ProcessDistanceDuckGenerationRoutine(float delay);
  /// Chooses the hover point.
  void GenerateHighDistancePosition();
  /// Chooses the spawn point.
  void GenerateSpawnPosition();
  /// Creates the duck at the spawn point.
  void SpawnDuck();
};

}  // namespace duckrail
