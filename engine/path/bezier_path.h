// Bezier paths: a chain of cubic Bezier segments through anchor points in 3D, open or closed
// back to the first anchor, with control points placed automatically.
//
// Automatic control points. At an inner anchor p with neighbours a (before) and b (after),
// the tangent direction is the bisector of the incoming and outgoing directions,
// u = normalize(normalize(p - a) + normalize(b - p)); the control point before p lies at
// p - u * |p - a| * controlLength and the one after at p + u * |b - p| * controlLength, so each
// handle scales with the segment it belongs to. The two ends of an open path aim their handle
// at the neighbour's nearest control point (with the same length rule), so two anchors make a
// straight segment. Where the direction cannot be formed (coincident anchors, a full reversal)
// the handles collapse onto the anchor, which leaves a corner instead of a loop.
// The default controlLength, 0.4, draws four anchors on a circle within 1 % of the circle.
#pragma once

#include <array>
#include <vector>

#include <glm/glm.hpp>

namespace duckrail {

/// A piecewise cubic Bezier curve through anchor points, with automatic control points.
class BezierPath {
 public:
  /// Handle length as a fraction of the neighbouring segment's length.
  static constexpr float kDefaultControlLength = 0.4f;

  /// An empty path (no anchors, no segments).
  BezierPath() = default;
  /// A path through `anchors` in order; `closed` joins the last anchor back to the first.
  explicit BezierPath(std::vector<glm::vec3> anchors, bool closed = false,
                      float controlLength = kDefaultControlLength);

  /// The anchor points, in order.
  const std::vector<glm::vec3>& Anchors() const { return anchors_; }
  /// Replaces the anchors; the control points are placed again.
  void SetAnchors(std::vector<glm::vec3> anchors);
  /// True when the last anchor joins back to the first.
  bool IsClosed() const { return closed_; }
  /// Opens or closes the path; the control points are placed again.
  void SetClosed(bool closed);
  /// The handle length fraction in use.
  float ControlLength() const { return controlLength_; }
  /// Changes the handle length fraction; the control points are placed again.
  void SetControlLength(float controlLength);

  /// Number of anchors.
  int NumAnchors() const { return static_cast<int>(anchors_.size()); }
  /// Number of cubic segments: anchors - 1 when open, anchors when closed (none below 2).
  int NumSegments() const;
  /// The control point before anchor `i` (the anchor itself at the start of an open path).
  glm::vec3 ControlBefore(int i) const { return before_[i]; }
  /// The control point after anchor `i` (the anchor itself at the end of an open path).
  glm::vec3 ControlAfter(int i) const { return after_[i]; }
  /// The four points of segment `segment`: anchor, its after-handle, the next anchor's
  /// before-handle, the next anchor.
  std::array<glm::vec3, 4> SegmentPoints(int segment) const;
  /// The point at parameter t in [0, 1] of a segment.
  glm::vec3 Evaluate(int segment, float t) const;
  /// The derivative with respect to t at parameter t of a segment.
  glm::vec3 Derivative(int segment, float t) const;

 private:
  void PlaceControls();

  std::vector<glm::vec3> anchors_;
  std::vector<glm::vec3> before_;
  std::vector<glm::vec3> after_;
  bool closed_ = false;
  float controlLength_ = kDefaultControlLength;
};

}  // namespace duckrail
