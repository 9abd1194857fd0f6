/*
 * Turns a slider position into a look speed on an exponential scale, where equal travel multiplies
 * the speed by an equal factor. On creation the saved speed places the handle and the label. Later
 * moves are saved, copied to the controllers found in the scene and shown again.
 */
#include "game/ui/look_speed_slider.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "game/player/first_person_controller.h"

namespace duckrail {

float LookSpeedSlider::SpeedOf(float position) {
  if (!std::isfinite(position)) return 1.0f;
  // Position 0.75 gives exponent 1 and speed 2; position 0.25 gives exponent -1 and speed 0.5.
  return std::exp2(4.0f * std::clamp(position, 0.0f, 1.0f) - 2.0f);
}

float LookSpeedSlider::PositionOf(float speed) {
  if (!std::isfinite(speed) || speed <= 0.0f) return 0.5f;
  return std::clamp((std::log2(speed) + 2.0f) / 4.0f, 0.0f, 1.0f);
}

void LookSpeedSlider::OnCreate() {
  slider_ = Owner().GetComponent<Slider>();
  const float speed = FirstPersonController::SavedLookSpeed();
  Show(speed);
  if (!slider_) return;
  slider_->SetValueWithoutNotify(PositionOf(speed));
  listener_ = slider_->valueChanged.AddListener([this](float position) { Changed(position); });
}

void LookSpeedSlider::OnDestroy() {
  if (slider_ && listener_ != 0) slider_->valueChanged.RemoveListener(listener_);
  listener_ = 0;
}

void LookSpeedSlider::Changed(float position) {
  // Near the middle the slider clicks into the view's own speed, so it can be found again.
  if (std::abs(position - 0.5f) < 0.025f && slider_) {
    position = 0.5f;
    // A notifying set here would re-enter Changed from inside its own listener call.
    slider_->SetValueWithoutNotify(position);
  }
  const float speed = SpeedOf(position);
  FirstPersonController::SaveLookSpeed(speed);
  for (FirstPersonController* hunter : Owner().GetScene().FindAll<FirstPersonController>()) {
    hunter->lookSpeed = speed;
  }
  Show(speed);
}

void LookSpeedSlider::Show(float speed) {
  if (valueText) valueText->text = fmt::format("{:.1f}×", speed);
}

}  // namespace duckrail
