// Level furniture on the water: the record of a swimming duck's points and the barricade that
// slides from side to side between the hunter and the ducks. The water tiles, with their splash,
// are game/ducks/water_collision.h.
#pragma once

#include <glm/glm.hpp>

#include "engine/core/behaviour.h"
#include "engine/core/object.h"

namespace duckrail {

class Transform;

/// Where a swimming duck starts, where it swims to and where it flies off to.
struct WaterDuckPointsHolder {
  /// Where the duck is created (raised 1.3 by the platform).
  Ref<Transform> startPoint;
  /// Where the swim ends (raised 1.3 by the platform).
  Ref<Transform> endPoint;
  /// The point the duck flies to; reaching it, the duck has escaped.
  Ref<Transform> highPoint;
};

/// Slides its obstacle 3 units either side of where it was authored, one second per leg.
class BarricadeMovement : public Behaviour {
 public:
  /// Half the sideways travel.
  static constexpr float kReach = 3.0f;

  /// The right end of the slide (set at the first frame).
  glm::vec3 rightPos{0.0f};
  /// The left end of the slide (set at the first frame).
  glm::vec3 leftPos{0.0f};

  void OnStart() override;

  /// The leg to the right end.
  Routine MoveRight();
  /// The leg to the left end.
  Routine MoveLeft();

 private:
  using Step = Routine (BarricadeMovement::*)();
  /// One leg to `endPos`; at its end starts `next` and stops `self`.
  Routine Leg(glm::vec3 endPos, Step next, Step self);
};

}  // namespace duckrail
