// The path component: a scene object (a flight-pattern template, the boss's loop) that carries
// a Bezier path and its sampled form.
//
// The anchors are given in the holder's own space: the world lookups carry the points through
// the object's transform at the moment of the call, so a pattern spawned at an anchor point
// flies where it was spawned and follows its object if that moves. With PathSpace::World the
// anchors are world positions and the transform is ignored. Distances along the path are in
// path units (world units for an unscaled holder).
#pragma once

#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/component.h"
#include "engine/path/bezier_path.h"
#include "engine/path/vertex_path.h"

namespace duckrail {

/// What the anchors of a path holder are relative to.
enum class PathSpace { Local, World };

/// A component holding a Bezier path; answers lookups by travelled distance in world space.
class PathHolder : public Component {
 public:
  /// The Bezier path, in the holder's path space.
  const BezierPath& GetBezierPath() const { return path_; }
  /// Replaces the Bezier path; the sampled form follows the new shape.
  void SetBezierPath(BezierPath path);
  /// Replaces the path with a new one through `anchors`, closed back to the first when asked.
  void SetPath(std::vector<glm::vec3> anchors, bool closed);

  /// The anchors of the current path.
  const std::vector<glm::vec3>& Anchors() const { return path_.Anchors(); }
  /// Replaces the anchors, keeping the closed flag.
  void SetAnchors(std::vector<glm::vec3> anchors);
  /// True when the path joins back to its first anchor.
  bool Closed() const { return path_.IsClosed(); }
  /// Opens or closes the path.
  void SetClosed(bool closed);
  /// The handle length fraction of the automatic control points.
  float ControlLength() const { return path_.ControlLength(); }
  /// Changes the handle length fraction.
  void SetControlLength(float controlLength);
  /// The sample spacing of the sampled form, in path units.
  float Spacing() const { return spacing_; }
  /// Changes the sample spacing.
  void SetSpacing(float spacing);
  /// What the anchors are relative to.
  PathSpace GetSpace() const { return space_; }
  /// Sets what the anchors are relative to.
  void SetSpace(PathSpace space) { space_ = space; }

  /// The sampled form in path space (sampled again after any change).
  const VertexPath& Vertex() const;
  /// Total length of the sampled path.
  float Length() const { return Vertex().Length(); }
  /// World point at a travelled distance, wrapping past the end (and before the start).
  glm::vec3 GetPointAtDistance(float distance) const;
  /// World rotation facing along the path at a travelled distance, wrapping.
  glm::quat GetRotationAtDistance(float distance) const;
  /// World unit direction of travel at a travelled distance, wrapping.
  glm::vec3 GetDirectionAtDistance(float distance) const;

 private:
  BezierPath path_;
  float spacing_ = VertexPath::kDefaultSpacing;
  PathSpace space_ = PathSpace::Local;
  mutable VertexPath vertex_;
  mutable bool dirty_ = true;
};

}  // namespace duckrail
