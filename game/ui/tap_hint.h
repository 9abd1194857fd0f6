// The shoot tutorial's hint in motion: the hand taps the shoot button over and over and the
// ring around the button swells and fades with each tap, so the frozen screen behind the
// tutorial never looks stuck. It runs on real time (the game is frozen while it shows).
#pragma once

#include <glm/glm.hpp>

#include "engine/core/behaviour.h"
#include "engine/core/object.h"

namespace duckrail {

class UiImage;
class UiRect;

/// Moves the tutorial's hand and ring in a tap.
class TapHint : public Behaviour {
 public:
  /// The hand that taps.
  Ref<UiRect> hand;
  /// The ring around the button that answers each tap.
  Ref<UiRect> ring;
  /// Seconds of one tap cycle.
  float period = 1.1f;
  /// How far the hand moves toward the button, in canvas units.
  float pressDepth = 45.0f;
  /// How much the ring grows with a tap.
  float ringGrowth = 0.3f;

  void OnCreate() override;
  void OnEnable() override;
  void OnUpdate() override;

  /// Poses the hint at `phase` (0 to 1) of its cycle.
  void Pose(float phase);

 private:
  float phase_ = 0.0f;
  glm::vec2 handRest_{0.0f};
  glm::vec2 ringRest_{0.0f};
  float ringAlpha_ = 1.0f;
  Ref<UiImage> ringImage_;
};

}  // namespace duckrail
