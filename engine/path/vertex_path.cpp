/*
 * Turns a Bezier path into points at equal steps of arc length, each with a direction and a
 * rotation, so a lookup by travelled distance needs a division instead of a search. The
 * constructor measures the curve with short chords, picks a step that divides the total evenly,
 * evaluates the curve at each target distance, fills in directions where the curve has none, and
 * lets BuildFrames derive the rotations. Lookups wrap the distance, locate the interval and blend
 * its two ends.
 */
#include "engine/path/vertex_path.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/math.h"
#include "engine/path/bezier_path.h"

namespace duckrail {
namespace {

// Upper bound on the measuring steps of one path, whatever the accuracy asked for.
constexpr double kMaxMeasureSteps = 2.0e6;

// One measuring step: a global curve parameter (segment index + t) and the arc length so far.
struct Measure {
  // For example, 2.25 is t = 0.25 on segment 2, which is generally not a quarter of its length.
  double u;
  double length;
};

glm::vec3 SafeNormalize(const glm::vec3& v) {
  const float len = glm::length(v);
  return len > 1e-6f ? v / len : glm::vec3(0.0f);
}

using Cubic = std::array<glm::vec3, 4>;

glm::vec3 Point(const Cubic& p, float t) {
  const float u = 1.0f - t;
  return u * u * u * p[0] + 3.0f * u * u * t * p[1] + 3.0f * u * t * t * p[2] + t * t * t * p[3];
}

glm::vec3 Tangent(const Cubic& p, float t) {
  const float u = 1.0f - t;
  return 3.0f * u * u * (p[1] - p[0]) + 6.0f * u * t * (p[2] - p[1]) + 3.0f * t * t * (p[3] - p[2]);
}

}  // namespace

// Holds one point at the origin, so lookups can read element 0 without a check for an empty path.
VertexPath::VertexPath() {
  points_ = {glm::vec3(0.0f)};
  BuildFrames();
}

VertexPath::VertexPath(const BezierPath& path, float spacing, int accuracy) {
  closed_ = path.IsClosed();
  const int segments = path.NumSegments();
  const glm::vec3 first = path.NumAnchors() > 0 ? path.Anchors()[0] : glm::vec3(0.0f);
  // The negated comparison also catches NaN, which would pass a plain `spacing <= 0` test.
  if (!(spacing > 0.0f) || !std::isfinite(spacing)) spacing = kDefaultSpacing;
  accuracy = std::max(accuracy, 1);

  // Measure the arc length with small chords; each segment gets steps in proportion to its
  // control polygon, which bounds its length from above.
  std::vector<Cubic> cubics(segments);
  std::vector<double> nets(segments);
  double totalNet = 0.0;
  for (int s = 0; s < segments; ++s) {
    const Cubic& p = cubics[s] = path.SegmentPoints(s);
    nets[s] = glm::length(p[1] - p[0]) + glm::length(p[2] - p[1]) + glm::length(p[3] - p[2]);
    totalNet += nets[s];
  }
  double fineStep = static_cast<double>(spacing) / accuracy;
  // A tiny spacing on a long path would otherwise make the measuring table grow without bound.
  if (totalNet / fineStep > kMaxMeasureSteps) fineStep = totalNet / kMaxMeasureSteps;

  std::vector<Measure> measures;
  measures.reserve(static_cast<std::size_t>(totalNet / fineStep) + segments + 1);
  measures.push_back({0.0, 0.0});
  glm::vec3 previous = first;
  double length = 0.0;
  for (int s = 0; s < segments; ++s) {
    // Even a segment of zero length gets one step, so the table has an entry at the end of each
    // segment.
    const int steps = std::max(1, static_cast<int>(std::ceil(nets[s] / fineStep)));
    for (int j = 1; j <= steps; ++j) {
      const float t = static_cast<float>(j) / static_cast<float>(steps);
      const glm::vec3 p = Point(cubics[s], t);
      length += glm::length(p - previous);
      previous = p;
      measures.push_back({s + static_cast<double>(j) / steps, length});
    }
  }

  // Fewer than two anchors, or anchors all in one place, leave a single point; returning here
  // keeps the code below from dividing by a zero length.
  if (segments == 0 || length < 1e-6) {
    points_ = {first};
    BuildFrames();
    return;
  }

  length_ = static_cast<float>(length);
  // Rounding up makes the step at most the spacing asked for: length 10 with spacing 3 gives 4
  // intervals of 2.5 and 5 samples. Only the cap below can make the step longer.
  long intervals = std::max(1L, static_cast<long>(std::ceil(length / spacing)));
  if (intervals > kMaxSamples - 1) {
    intervals = kMaxSamples - 1;
    Log::Warning("path of length {} sampled with spacing {} instead of {}", length_,
                 length / intervals, spacing);
  }
  const double step = length / static_cast<double>(intervals);
  step_ = static_cast<float>(step);

  // Evenly spaced samples: find each target distance among the measuring steps and evaluate
  // the curve at the matching parameter.
  points_.reserve(intervals + 1);
  directions_.reserve(intervals + 1);
  std::vector<bool> flat;
  // Targets grow with i, so k only moves forward and the table is walked once. It stops at the
  // last pair, which keeps k + 1 valid.
  std::size_t k = 0;
  for (long i = 0; i <= intervals; ++i) {
    // The last target is the exact length, free of the rounding in step * i.
    const double target = i == intervals ? length : step * static_cast<double>(i);
    while (k + 2 < measures.size() && measures[k + 1].length < target) ++k;
    const Measure& a = measures[k];
    const Measure& b = measures[k + 1];
    const double span = b.length - a.length;
    const double f = span > 0.0 ? std::clamp((target - a.length) / span, 0.0, 1.0) : 0.0;
    const double u = a.u + (b.u - a.u) * f;
    // At the end of the path u equals the number of segments; the clamp selects the last segment
    // with t = 1 instead of one past it.
    const int segment = std::min(static_cast<int>(u), segments - 1);
    const float t = static_cast<float>(u - segment);
    points_.push_back(Point(cubics[segment], t));
    const glm::vec3 d = SafeNormalize(Tangent(cubics[segment], t));
    directions_.push_back(d);
    flat.push_back(d == glm::vec3(0.0f));
  }

  // Where the curve stops for an instant (a collapsed handle), travel follows the chord.
  const int n = NumPoints();
  // Runs in ascending order so that directions_[i - 1] is already filled in when a zero chord
  // falls back on it.
  for (int i = 0; i < n; ++i) {
    if (!flat[i]) continue;
    const glm::vec3 chord = points_[std::min(i + 1, n - 1)] - points_[std::max(i - 1, 0)];
    glm::vec3 d = SafeNormalize(chord);
    if (d == glm::vec3(0.0f)) d = i > 0 ? directions_[i - 1] : kForward;
    directions_[i] = d;
  }
  BuildFrames();
}

void VertexPath::BuildFrames() {
  // The single-point cases arrive without directions and get the forward axis.
  if (directions_.size() != points_.size()) directions_.assign(points_.size(), kForward);
  rotations_.resize(points_.size());
  glm::vec3 up = kUp;
  for (std::size_t i = 0; i < points_.size(); ++i) {
    const glm::vec3& d = directions_[i];
    // Keep the world up where the path is not vertical; on a vertical stretch keep the last
    // up axis so the frame carries on without a sudden spin.
    const glm::vec3 wanted = glm::length(glm::cross(d, kUp)) > 1e-3f ? kUp : up;
    rotations_[i] = LookRotation(d, wanted);
    up = rotations_[i] * kUp;
  }
}

// Brings a distance into [0, length): with length 10, 12 becomes 2, -3 becomes 7 and 10 becomes 0.
// Open paths wrap too, jumping from the end to the start.
float VertexPath::WrapDistance(float distance) const {
  if (!(length_ > 0.0f) || !std::isfinite(distance)) return 0.0f;
  float d = std::fmod(distance, length_);
  if (d < 0.0f) d += length_;
  // A tiny negative remainder plus the length can round to the length itself.
  if (d >= length_) d = 0.0f;
  return d;
}

void VertexPath::Locate(float distance, int& index, float& fraction) const {
  const int n = NumPoints();
  if (n < 2 || !(step_ > 0.0f)) {
    index = 0;
    fraction = 0.0f;
    return;
  }
  const float d = WrapDistance(distance);
  // With step 2.5, distance 6 gives index 2 and fraction 0.4. The limit n - 2 keeps index + 1 a
  // valid sample for the callers.
  index = std::clamp(static_cast<int>(d / step_), 0, n - 2);
  fraction = std::clamp((d - static_cast<float>(index) * step_) / step_, 0.0f, 1.0f);
}

glm::vec3 VertexPath::GetPointAtDistance(float distance) const {
  int i = 0;
  float f = 0.0f;
  Locate(distance, i, f);
  if (NumPoints() < 2) return points_[0];
  return points_[i] + (points_[i + 1] - points_[i]) * f;
}

glm::vec3 VertexPath::GetDirectionAtDistance(float distance) const {
  int i = 0;
  float f = 0.0f;
  Locate(distance, i, f);
  if (NumPoints() < 2) return directions_[0];
  const glm::vec3 d = SafeNormalize(directions_[i] + (directions_[i + 1] - directions_[i]) * f);
  // Opposite directions cancel out halfway between samples, so the earlier sample's direction is
  // used there.
  return d == glm::vec3(0.0f) ? directions_[i] : d;
}

glm::quat VertexPath::GetRotationAtDistance(float distance) const {
  int i = 0;
  float f = 0.0f;
  Locate(distance, i, f);
  if (NumPoints() < 2) return rotations_[0];
  return glm::normalize(glm::slerp(rotations_[i], rotations_[i + 1], f));
}

}  // namespace duckrail
