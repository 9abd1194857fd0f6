// Animation curves: a value over time given by keys (time, value, in and out tangents),
// evaluated as a cubic Hermite spline between neighbouring keys.
//
// Between key a and key b the curve runs from a.value with slope a.outTangent to b.value with
// slope b.inTangent (slopes in value per time unit). An infinite tangent on either side holds
// a.value until b (a step). Before the first key the curve keeps the first value, after the
// last the last value; a curve without keys is 0 everywhere.
//
// In content files a curve is an array of keys, each [time, value], [time, value, inTangent,
// outTangent] or {"time", "value", "inTangent", "outTangent"}, in time order. Keys without
// tangents get smooth ones: the slope through their neighbours (one-sided at the ends), so
// [[0, 0], [1, 1]] is a straight line.
#pragma once

#include <vector>

#include <glm/glm.hpp>

#include "engine/content/codec_fwd.h"

namespace duckrail {

/// One key of an animation curve.
struct Keyframe {
  float time = 0.0f;
  float value = 0.0f;
  /// Slope arriving at the key.
  float inTangent = 0.0f;
  /// Slope leaving the key.
  float outTangent = 0.0f;
  friend bool operator==(const Keyframe&, const Keyframe&) = default;
};

/// A float over time, from Hermite keys; a plain value type.
class AnimationCurve {
 public:
  /// A curve without keys (0 everywhere).
  AnimationCurve() = default;
  /// A curve with these keys (put in time order; keys of equal time keep their order).
  explicit AnimationCurve(std::vector<Keyframe> keys);

  /// A straight line from (t0, v0) to (t1, v1), flat outside.
  static AnimationCurve Linear(float t0, float v0, float t1, float v1);
  /// From (t0, v0) to (t1, v1) with flat tangents at both ends (smooth start and stop).
  static AnimationCurve EaseInOut(float t0, float v0, float t1, float v1);
  /// The same value from t0 to t1.
  static AnimationCurve Constant(float t0, float t1, float value);
  /// Keys through `points` (x = time, y = value) with smooth tangents.
  static AnimationCurve Smooth(const std::vector<glm::vec2>& points);

  /// The value at `time`.
  float Evaluate(float time) const;

  /// The keys in time order.
  const std::vector<Keyframe>& Keys() const { return keys_; }
  /// Replaces the keys (put in time order).
  void SetKeys(std::vector<Keyframe> keys);
  /// Adds a key in time order (after keys of the same time); returns its index.
  int AddKey(const Keyframe& key);
  /// Gives key `index` the slope through its neighbours (one-sided at the ends).
  void SmoothTangents(int index);
  /// Number of keys.
  int NumKeys() const { return static_cast<int>(keys_.size()); }

  friend bool operator==(const AnimationCurve&, const AnimationCurve&) = default;

 private:
  std::vector<Keyframe> keys_;
};

/// Reads a curve from a content file (see the top of this header).
template <>
struct FieldCodec<AnimationCurve, void> {
  static bool Read(const nlohmann::ordered_json& json, AnimationCurve& out, FieldContext& ctx);
};

}  // namespace duckrail
