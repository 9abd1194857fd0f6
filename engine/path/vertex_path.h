// The sampled form of a Bezier path: points evenly spaced by arc length, with the direction
// of travel and a rotation at each, for lookups by travelled distance.
//
// Lookups take any distance: past the end it continues from the start, and negative
// distances count back from the end (for open and closed paths alike), so a mover that adds
// speed * dt every step circles the path without end. The rotation at a point turns +z onto
// the direction of travel with +y as close to the world up axis as it can be; on a vertical
// stretch the up axis of the last non-vertical sample is kept, so the frame does not spin.
//
// A path with fewer than two anchors, or whose anchors all coincide, samples to a single
// point: length 0, every lookup gives that point (the origin for no anchors), direction +z,
// rotation identity.
#pragma once

#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace duckrail {

class BezierPath;

/// A Bezier path sampled at even arc-length spacing.
class VertexPath {
 public:
  /// Default distance between samples, in path units.
  static constexpr float kDefaultSpacing = 0.1f;
  /// Default number of measuring steps per sample spacing when finding arc length.
  static constexpr int kDefaultAccuracy = 2;
  /// Most samples a path keeps; the spacing widens beyond it.
  static constexpr int kMaxSamples = 200000;

  /// The single point at the origin.
  VertexPath();
  /// Samples `path` about every `spacing` units (the spacing is shrunk slightly so that the
  /// samples divide the length evenly); `accuracy` measuring steps per spacing.
  explicit VertexPath(const BezierPath& path, float spacing = kDefaultSpacing,
                      int accuracy = kDefaultAccuracy);

  /// Total arc length.
  float Length() const { return length_; }
  /// True when the path joins back to its start.
  bool IsClosed() const { return closed_; }
  /// The distance between neighbouring samples (0 for a single point).
  float Spacing() const { return step_; }
  /// Number of samples; the last one is the end (the start again when closed).
  int NumPoints() const { return static_cast<int>(points_.size()); }
  /// Sample points, at distances 0, Spacing(), 2 Spacing() ... Length().
  const std::vector<glm::vec3>& Points() const { return points_; }
  /// Unit direction of travel at each sample.
  const std::vector<glm::vec3>& Directions() const { return directions_; }
  /// Rotation at each sample.
  const std::vector<glm::quat>& Rotations() const { return rotations_; }

  /// `distance` folded into [0, Length()).
  float WrapDistance(float distance) const;
  /// The point at a travelled distance (wrapping).
  glm::vec3 GetPointAtDistance(float distance) const;
  /// The unit direction of travel at a travelled distance (wrapping).
  glm::vec3 GetDirectionAtDistance(float distance) const;
  /// The rotation facing along the path at a travelled distance (wrapping).
  glm::quat GetRotationAtDistance(float distance) const;

 private:
  // The sample index below a wrapped distance, and the fraction toward the next one.
  void Locate(float distance, int& index, float& fraction) const;
  void BuildFrames();

  std::vector<glm::vec3> points_;
  std::vector<glm::vec3> directions_;
  std::vector<glm::quat> rotations_;
  float length_ = 0.0f;
  float step_ = 0.0f;
  bool closed_ = false;
};

}  // namespace duckrail
