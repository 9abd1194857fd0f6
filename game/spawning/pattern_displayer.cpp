/*
 * Each time it is enabled, it gathers its children as anchors, removes the instance it showed
 * before and spawns the selected pattern's template at the matching anchor.
 */
#include "game/spawning/pattern_displayer.h"

#include <string>

#include "engine/content/templates.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"

namespace duckrail {

void PatternDisplayer::OnEnable() {
  patternPointsParent = &GetTransform();
  patternPoints.clear();
  for (Transform* child : GetTransform().Children()) patternPoints.push_back(child);
  // Only this displayer's own instance is replaced; a "Path" of another displayer stays.
  if (FindByName("Path") && path) DestroyImmediate(*path);
  SpawnPattern();
}

void PatternDisplayer::SpawnPattern() {
  const int k = static_cast<int>(pattern);
  // A value without a child to stand on shows nothing, and the Point members keep their earlier
  // values.
  if (k < 0 || k > 4 || k >= static_cast<int>(patternPoints.size()) || !patternPoints[k]) return;
  const Template* tpl = Templates::Load("Pattern " + std::to_string(k + 1));
  if (!tpl) return;
  PointIndex = k;
  PointPosition = patternPoints[k]->Position();
  PointRotation = patternPoints[k]->Rotation();
  SceneObject* instance = Spawn(*tpl, PointPosition, PointRotation);
  path = instance;
  // OnEnable looks for this name before it destroys the old instance, so the two strings must
  // agree.
  if (instance) instance->SetName("Path");
}

}  // namespace duckrail
