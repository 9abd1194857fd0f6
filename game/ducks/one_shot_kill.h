// The hit shared by the ducks one shot kills (the swimming and the distance ducks): the "Hit"
// line and the hit marker, the duck hunted for its score, the kind's own death, and the hit
// part taken off the gun's layers.
#pragma once

#include <functional>

#include "game/player/shot_target.h"

namespace duckrail {

class SceneObject;
class VfxManager;

/// Runs the hit on `hitObject`; `die` is the kind's death with its explosion (`vfx` may be
/// null).
ShotOutcome KillWithOneShot(SceneObject& hitObject,
                            const std::function<void(VfxManager* vfx)>& die);

}  // namespace duckrail
