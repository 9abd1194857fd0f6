// The desktop's fire keys: Space and the right mouse button tap the shoot button, so a shot
// from the keyboard goes the same way as a press of the on-screen control. Behind the shoot
// tutorial the key is also the first press that starts the level, as a tap would be.
#pragma once

#include "engine/core/behaviour.h"
#include "engine/core/object.h"

namespace duckrail {

class Button;

/// Sits on the shoot button.
class ShootKeys : public Behaviour {
 public:
  /// The shoot control the keys stand for; the button on this object when not set.
  Ref<Button> button;

  void OnStart() override;
  void OnUpdate() override;
};

}  // namespace duckrail
