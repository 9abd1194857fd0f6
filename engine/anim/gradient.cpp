/*
 * Keeps colour and alpha keys as two lists sorted by time and reads both with one lookup, so their
 * counts and times may differ. SetKeys does the sorting that the binary search behind Evaluate
 * depends on; the key constructor and TwoColor both go through it.
 */
#include "engine/anim/gradient.h"

#include <algorithm>
#include <utility>

namespace duckrail {
namespace {

// The value of sorted keys at `time`: blended between neighbours, or the first key at or
// after `time` when fixed; the end values outside.
template <typename Key, typename Value, typename Get>
Value Lookup(const std::vector<Key>& keys, float time, GradientMode mode, Value none, Get get) {
  if (keys.empty()) return none;
  // The negated test also sends a NaN time to the first key, so the search below never sees one.
  if (!(time > keys.front().time)) return get(keys.front());
  if (time >= keys.back().time) return get(keys.back());
  const auto next = std::lower_bound(keys.begin(), keys.end(), time,
                                     [](const Key& k, float t) { return k.time < t; });
  if (mode == GradientMode::Fixed || next->time == time) return get(*next);
  const Key& a = *(next - 1);
  const Key& b = *next;
  // Here a.time < time < b.time, so the divisor is above zero even when keys share a time. Keys at
  // 0.2 and 0.6 read at 0.3 give f = 0.25.
  const float f = (time - a.time) / (b.time - a.time);
  return get(a) + (get(b) - get(a)) * f;
}

template <typename Key>
void SortByTime(std::vector<Key>& keys) {
  // Stable, so keys sharing a time keep their given order: between the ends, blending arrives at
  // the first and leaves from the last, a hard step.
  std::stable_sort(keys.begin(), keys.end(),
                   [](const Key& a, const Key& b) { return a.time < b.time; });
}

}  // namespace

Gradient::Gradient(std::vector<GradientColorKey> colorKeys, std::vector<GradientAlphaKey> alphaKeys,
                   GradientMode mode)
    : mode_(mode) {
  SetKeys(std::move(colorKeys), std::move(alphaKeys));
}

Gradient Gradient::TwoColor(const glm::vec4& start, const glm::vec4& end) {
  return Gradient({{glm::vec3(start), 0.0f}, {glm::vec3(end), 1.0f}},
                  {{start.a, 0.0f}, {end.a, 1.0f}});
}

void Gradient::SetKeys(std::vector<GradientColorKey> colorKeys,
                       std::vector<GradientAlphaKey> alphaKeys) {
  colorKeys_ = std::move(colorKeys);
  alphaKeys_ = std::move(alphaKeys);
  SortByTime(colorKeys_);
  SortByTime(alphaKeys_);
}

glm::vec4 Gradient::Evaluate(float time) const {
  const glm::vec3 rgb = Lookup(colorKeys_, time, mode_, glm::vec3(1.0f),
                               [](const GradientColorKey& k) { return k.color; });
  const float a =
      Lookup(alphaKeys_, time, mode_, 1.0f, [](const GradientAlphaKey& k) { return k.alpha; });
  return glm::vec4(rgb, a);
}

}  // namespace duckrail
