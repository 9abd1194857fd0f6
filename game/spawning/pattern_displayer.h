// Shows one of the numbered flight-pattern templates at its anchor, so that a level's author
// sees where a pattern will stand.
#pragma once

#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/behaviour.h"
#include "engine/core/object.h"

namespace duckrail {

class SceneObject;
class Transform;

/// Displays the pattern selected by `pattern` at child `pattern` of its object.
class PatternDisplayer : public Behaviour {
 public:
  /// The patterns it can show ("Pattern 1" to "Pattern 5").
  enum class Pattern { Pattern1 = 0, Pattern2, Pattern3, Pattern4, Pattern5 };

  int PointIndex = 0;
  glm::vec3 PointPosition{0.0f};
  glm::quat PointRotation{1.0f, 0.0f, 0.0f, 0.0f};
  /// The displayer's own transform.
  Ref<Transform> patternPointsParent;
  /// The displayer's children: child k anchors pattern k.
  std::vector<Ref<Transform>> patternPoints;
  /// Which pattern to show.
  Pattern pattern = Pattern::Pattern2;
  /// The instance shown.
  Ref<SceneObject> path;

  void OnEnable() override;
  /// Creates the shown instance.
  void SpawnPattern();
};

}  // namespace duckrail
