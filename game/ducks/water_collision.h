// The splash of a water tile: the first thing that enters the tile's trigger raises one
// splash half a unit above the tile; then the tile stays quiet for the rest of the level.
#pragma once

#include "engine/core/behaviour.h"

namespace duckrail {

/// On each water tile, added by `WaterManipulator`.
class WaterCollision : public Behaviour {
 public:
  void OnTriggerEnter(Collider& other) override;
};

}  // namespace duckrail
