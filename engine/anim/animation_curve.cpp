/*
 * Stores curve keys sorted by time and evaluates them by finding the two keys around a moment and
 * blending their values and slopes. The factories, the constructor and SetKeys all pass through
 * one stable sort, and AddKey inserts at the sorted place, because the binary search in Evaluate
 * depends on that order. Tangents are plain stored numbers: after adding or replacing keys,
 * SmoothTangents has to be called again for the affected keys.
 */
#include "engine/anim/animation_curve.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace duckrail {

AnimationCurve::AnimationCurve(std::vector<Keyframe> keys) {
  SetKeys(std::move(keys));
}

AnimationCurve AnimationCurve::Linear(float t0, float v0, float t1, float v1) {
  // Two equal times would divide by zero, so the slope is then 0.
  const float slope = t1 != t0 ? (v1 - v0) / (t1 - t0) : 0.0f;
  return AnimationCurve({{t0, v0, slope, slope}, {t1, v1, slope, slope}});
}

AnimationCurve AnimationCurve::EaseInOut(float t0, float v0, float t1, float v1) {
  return AnimationCurve({{t0, v0, 0.0f, 0.0f}, {t1, v1, 0.0f, 0.0f}});
}

AnimationCurve AnimationCurve::Constant(float t0, float t1, float value) {
  return AnimationCurve({{t0, value, 0.0f, 0.0f}, {t1, value, 0.0f, 0.0f}});
}

AnimationCurve AnimationCurve::Smooth(const std::vector<glm::vec2>& points) {
  std::vector<Keyframe> keys;
  keys.reserve(points.size());
  for (const glm::vec2& p : points) keys.push_back({p.x, p.y, 0.0f, 0.0f});
  AnimationCurve curve(std::move(keys));
  // Slopes are set after the constructor has sorted the keys, so the points may come in any order.
  for (int i = 0; i < curve.NumKeys(); ++i) curve.SmoothTangents(i);
  return curve;
}

void AnimationCurve::SetKeys(std::vector<Keyframe> keys) {
  keys_ = std::move(keys);
  std::stable_sort(keys_.begin(), keys_.end(),
                   [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
}

int AnimationCurve::AddKey(const Keyframe& key) {
  const auto at = std::upper_bound(keys_.begin(), keys_.end(), key.time,
                                   [](float t, const Keyframe& k) { return t < k.time; });
  // The index is taken before the insertion, which can invalidate the iterator.
  const auto index = at - keys_.begin();
  keys_.insert(at, key);
  return static_cast<int>(index);
}

void AnimationCurve::SmoothTangents(int index) {
  const int n = NumKeys();
  if (index < 0 || index >= n) return;
  // Clamping makes an end key its own neighbour, which gives the one-sided slope. With a single
  // key a and b are the same, dt is 0 and the slope is 0.
  const Keyframe& a = keys_[std::max(index - 1, 0)];
  const Keyframe& b = keys_[std::min(index + 1, n - 1)];
  const float dt = b.time - a.time;
  const float slope = dt > 0.0f ? (b.value - a.value) / dt : 0.0f;
  keys_[index].inTangent = slope;
  keys_[index].outTangent = slope;
}

float AnimationCurve::Evaluate(float time) const {
  if (keys_.empty()) return 0.0f;
  if (!(time > keys_.front().time)) return keys_.front().value;  // also NaN
  if (time >= keys_.back().time) return keys_.back().value;

  // The early returns leave a time strictly between the first and last key, so next has a key
  // before it, is never end(), and dt is above 0 even where keys share a time.
  const auto next = std::upper_bound(keys_.begin(), keys_.end(), time,
                                     [](float t, const Keyframe& k) { return t < k.time; });
  const Keyframe& b = *next;
  const Keyframe& a = *(next - 1);
  if (!std::isfinite(a.outTangent) || !std::isfinite(b.inTangent)) return a.value;

  // Slopes are per time unit while s runs from 0 to 1, hence the factor dt on both tangents.
  // EaseInOut(0, 0, 2, 10) at 0.5 has s = 0.25 and h01 = 0.15625, giving 1.5625.
  const float dt = b.time - a.time;
  const float s = (time - a.time) / dt;
  const float s2 = s * s;
  const float s3 = s2 * s;
  const float h00 = 2.0f * s3 - 3.0f * s2 + 1.0f;
  const float h10 = s3 - 2.0f * s2 + s;
  const float h01 = -2.0f * s3 + 3.0f * s2;
  const float h11 = s3 - s2;
  return h00 * a.value + h10 * dt * a.outTangent + h01 * b.value + h11 * dt * b.inTangent;
}

}  // namespace duckrail
