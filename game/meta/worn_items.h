// The worn items on the hunter: the colour of each gun in first person and the hat on the
// thrower's head in the post-level throw.
#pragma once

#include "engine/core/behaviour.h"
#include "engine/core/object.h"

namespace duckrail {

class SceneObject;

/// Dresses the hunter in the items worn in the save.
class WornItems : public Behaviour {
 public:
  /// The two gun models (the parts a colour paints are found by name below them).
  Ref<SceneObject> shotgun;
  Ref<SceneObject> bazooka;
  /// The thrower's head and its own cap, hidden under a worn hat; the hats are its children,
  /// named as in the catalogue.
  Ref<SceneObject> hatHolder;
  Ref<SceneObject> cap;

  void OnStart() override;

  /// Puts the worn items on (and the others off).
  void Apply();
  /// Applies the save on every hunter of the scene (after a purchase).
  static void ApplyAll();
};

}  // namespace duckrail
