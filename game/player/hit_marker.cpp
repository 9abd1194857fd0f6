/*
 * Show restarts a countdown, OnUpdate runs it down, and both go through Apply, which works out
 * size and opacity from the time left alone.
 */
#include "game/player/hit_marker.h"

#include <algorithm>

#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/ui/image.h"
#include "engine/ui/ui_rect.h"

namespace duckrail {

void HitMarker::OnCreate() {
  if (!image) return;
  rect_ = image->Owner().GetComponent<UiRect>();
  if (rect_) restSize_ = rect_->sizeDelta;
  image->SetEnabled(false);
}

void HitMarker::Show(bool killed) {
  // The same floor as in Apply, so a zero duration neither divides by zero there nor hides the
  // marker at once.
  left_ = std::max(duration, 1e-3f);
  color_ = killed ? killColor : hitColor;
  Apply();
}

void HitMarker::OnUpdate() {
  if (left_ <= 0.0f) return;
  left_ -= Time::UnscaledDelta();
  Apply();
}

void HitMarker::Apply() {
  if (!image) return;
  if (left_ <= 0.0f) {
    left_ = 0.0f;
    image->SetEnabled(false);
    if (rect_) rect_->sizeDelta = restSize_;
    return;
  }
  const float age = 1.0f - left_ / std::max(duration, 1e-3f);  // 0 → 1
  // Pops in over the first fifth, then holds and fades out over the last half.
  const float pop = std::clamp(age / 0.2f, 0.0f, 1.0f);
  // Eases out towards the rest size: with popScale 1.4, a pop of 0, 0.5 and 1 gives scales of 1.4,
  // 1.1 and 1.0.
  const float scale = popScale + (1.0f - popScale) * pop * (2.0f - pop);
  const float alpha = std::clamp((1.0f - age) / 0.5f, 0.0f, 1.0f);
  image->color = {color_.r, color_.g, color_.b, color_.a * alpha};
  image->SetEnabled(true);
  if (rect_) rect_->sizeDelta = restSize_ * scale;
}

}  // namespace duckrail
