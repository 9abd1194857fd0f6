// The settings panel's look-speed slider: how fast a drag turns the view, kept in the save.
#pragma once

#include "engine/core/behaviour.h"
#include "engine/core/object.h"

namespace duckrail {

class Slider;
class Text;

/// Sits on a `Slider` of the settings panel. The slider's middle is the view's own speed (the
/// hunter's sensitivities as the scene sets them); its ends turn four times slower or faster.
/// A change is saved under "LOOK SPEED" and applies to the hunter at once.
class LookSpeedSlider : public Behaviour {
 public:
  /// Shows the speed (for example "1.0×").
  Ref<Text> valueText;

  void OnCreate() override;
  void OnDestroy() override;

  /// The speed of a slider position (0 to 1): 0.25 to 4, 1 in the middle.
  static float SpeedOf(float position);
  /// The slider position of a speed (the inverse; out-of-range speeds land on the ends).
  static float PositionOf(float speed);

 private:
  void Changed(float position);
  void Show(float speed);
  Ref<Slider> slider_;
  int listener_ = 0;
};

}  // namespace duckrail
