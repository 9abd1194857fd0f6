// The egg that a distance duck or a boss throws back at the hunter: made from the thrower's
// "Bullet" template half a unit below it, flown in a straight line to a fixed point in one
// second of game time, and there it costs the hunter a heart and shakes the view. The egg breaks
// on arrival and is removed, whoever threw it; an egg whose thrower is removed in flight (or in
// the very frame it arrives) does no harm and breaks where it is at the next frame (left hanging
// in the air it would sit in the view, close in front of the eye when the thrower was shot late),
// and one that arrives after the main boss's death breaks harmlessly.
#pragma once

#include <glm/glm.hpp>

#include "engine/content/templates.h"
#include "engine/core/behaviour.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"

namespace duckrail {

class FirstPersonController;
class SceneObject;
class Transform;

/// On every egg: breaks it once its thrower is gone (or going) before the flight has ended.
class EggFlight : public Behaviour {
 public:
  /// The behaviour whose routine flies the egg.
  Ref<Behaviour> thrower;

  void OnUpdate() override;
};

/// Creates one egg from `bulletTemplate` at `thrower`'s position + (0, -0.5, 0), unrotated, in
/// the scene root; null (and one log line naming `what`) when the template is missing. Every egg
/// of the game is thrown here.
SceneObject* SpawnEgg(Behaviour& thrower, TemplateRef& bulletTemplate, const char* what);

/// The egg's flight from where it is to `target` (t from 0 to 1 by the frame time), then the
/// damage: the hunter's egg explosion, one heart, the view's shake; the egg is removed. Run it on
/// `thrower` (StartRoutine): it ends with the thrower's routines.
Routine FlyEgg(Behaviour& thrower, Ref<Transform> egg, glm::vec3 target,
               Ref<FirstPersonController> hunter);

}  // namespace duckrail
