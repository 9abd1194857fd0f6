#include "game/ui/tap_hint.h"

#include <algorithm>
#include <cmath>

#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/ui/image.h"
#include "engine/ui/ui_rect.h"

namespace duckrail {
namespace {

float Smooth(float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  return t * t * (3.0f - 2.0f * t);
}

}  // namespace

void TapHint::OnCreate() {
  if (hand) handRest_ = hand->anchoredPosition;
  if (ring) {
    ringRest_ = ring->sizeDelta;
    ringImage_ = ring->Owner().GetComponent<UiImage>();
    if (ringImage_) ringAlpha_ = ringImage_->color.a;
  }
}

void TapHint::OnEnable() {
  phase_ = 0.0f;
}

void TapHint::OnUpdate() {
  if (period <= 0.0f) return;
  phase_ = std::fmod(phase_ + Time::UnscaledDelta() / period, 1.0f);
  Pose(phase_);
}

void TapHint::Pose(float phase) {
  // The hand lifts away, comes down onto the button (the tap at 0.5), holds and lifts again.
  const float down = phase < 0.35f  ? 0.0f
                     : phase < 0.5f ? Smooth((phase - 0.35f) / 0.15f)
                     : phase < 0.6f ? 1.0f
                     : phase < 0.8f ? 1.0f - Smooth((phase - 0.6f) / 0.2f)
                                    : 0.0f;
  // Toward the button: up and to the right.
  if (hand) hand->anchoredPosition = handRest_ + glm::vec2(0.55f, 1.0f) * pressDepth * down;
  // The ring answers the tap: it swells and fades after the touch, then comes back.
  const float wave = phase >= 0.5f ? Smooth((phase - 0.5f) / 0.5f) : 0.0f;
  if (ring) ring->sizeDelta = ringRest_ * (1.0f + ringGrowth * wave);
  if (ringImage_) ringImage_->color.a = ringAlpha_ * (1.0f - 0.8f * wave);
}

}  // namespace duckrail
