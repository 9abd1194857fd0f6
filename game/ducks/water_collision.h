// The water tiles, which each get a thin solid body to land on and a trigger that splashes
// once: the first thing that enters the tile's trigger raises one splash half a unit above the
// tile; then the tile stays quiet for the rest of the level.
#pragma once

#include "engine/core/behaviour.h"

namespace duckrail {

/// Prepares the box colliders of a patch of water tiles at creation, each with its splash.
class WaterManipulator : public Behaviour {
 public:
  void OnCreate() override;
};

/// On each water tile, added by `WaterManipulator`.
class WaterCollision : public Behaviour {
 public:
  void OnTriggerEnter(Collider& other) override;
};

}  // namespace duckrail
