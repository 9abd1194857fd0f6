#include "game/ui/damage_flash.h"

#include <algorithm>

#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/ui/image.h"
#include "engine/ui/ui_rect.h"

namespace duckrail {

void DamageFlash::OnCreate() {
  for (const Ref<UiImage>& edge : edges) {
    peaks_.push_back(edge ? edge->color.a : 0.0f);
    if (edge) edge->SetEnabled(false);
  }
  if (heartPop) {
    popRect_ = heartPop->Owner().GetComponent<UiRect>();
    heartPop->SetEnabled(false);
  }
}

void DamageFlash::Play(const SceneObject* lostHeart) {
  left_ = std::max(duration, 1e-3f);
  const UiRect* heart = lostHeart ? lostHeart->GetComponent<UiRect>() : nullptr;
  if (popRect_ && heart) {
    // Over the lost heart: the pop and the hearts share their parent and their anchoring.
    popRect_->anchorMin = heart->anchorMin;
    popRect_->anchorMax = heart->anchorMax;
    popRect_->anchoredPosition = heart->anchoredPosition - heart->sizeDelta * (heart->pivot - 0.5f);
    popRect_->pivot = glm::vec2(0.5f);
    popSize_ = heart->sizeDelta;
  }
  Apply();
}

void DamageFlash::OnUpdate() {
  if (left_ <= 0.0f) return;
  left_ -= Time::UnscaledDelta();
  Apply();
}

void DamageFlash::Apply() {
  const bool on = left_ > 0.0f;
  if (!on) left_ = 0.0f;
  const float age = 1.0f - left_ / std::max(duration, 1e-3f);  // 0 → 1
  // The edges strike at once and fade; the heart swells quickly and fades as it swells.
  const float fade = on ? (1.0f - age) * (1.0f - age) : 0.0f;
  for (std::size_t i = 0; i < edges.size(); ++i) {
    if (!edges[i]) continue;
    edges[i]->color.a = peaks_[i] * fade;
    edges[i]->SetEnabled(on);
  }
  if (heartPop) {
    heartPop->color.a = on ? 1.0f - age : 0.0f;
    heartPop->SetEnabled(on && popRect_);
    if (popRect_) popRect_->sizeDelta = popSize_ * (1.0f + (popScale - 1.0f) * std::sqrt(age));
  }
}

}  // namespace duckrail
