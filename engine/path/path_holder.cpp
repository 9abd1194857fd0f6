/*
 * Keeps a Bezier path together with a sampled copy that is rebuilt lazily. Setters that alter the
 * shape or the spacing only mark the copy stale, so several changes in a row cost one resampling
 * at the next lookup. Lookups by distance read the copy in path space, then apply the object's
 * current transform unless the space is World.
 */
#include "engine/path/path_holder.h"

#include <cmath>
#include <utility>

#include "engine/core/math.h"
#include "engine/core/transform.h"

namespace duckrail {
namespace {

// The tolerance is relative to x, and mirrored or zero scales do not count as uniform.
bool UniformScale(const glm::vec3& s) {
  return s.x > 0.0f && std::abs(s.x - s.y) < 1e-5f * s.x && std::abs(s.x - s.z) < 1e-5f * s.x;
}

}  // namespace

void PathHolder::SetBezierPath(BezierPath path) {
  path_ = std::move(path);
  dirty_ = true;
}

void PathHolder::SetPath(std::vector<glm::vec3> anchors, bool closed) {
  SetBezierPath(BezierPath(std::move(anchors), closed, path_.ControlLength()));
}

void PathHolder::SetAnchors(std::vector<glm::vec3> anchors) {
  path_.SetAnchors(std::move(anchors));
  dirty_ = true;
}

void PathHolder::SetClosed(bool closed) {
  path_.SetClosed(closed);
  dirty_ = true;
}

void PathHolder::SetControlLength(float controlLength) {
  path_.SetControlLength(controlLength);
  dirty_ = true;
}

void PathHolder::SetSpacing(float spacing) {
  spacing_ = spacing;
  dirty_ = true;
}

// Const lookups may write the cache here. The returned reference is to the member, so its contents
// change at the next rebuild.
const VertexPath& PathHolder::Vertex() const {
  if (dirty_) {
    vertex_ = VertexPath(path_, spacing_);
    dirty_ = false;
  }
  return vertex_;
}

glm::vec3 PathHolder::GetPointAtDistance(float distance) const {
  const glm::vec3 p = Vertex().GetPointAtDistance(distance);
  return space_ == PathSpace::World ? p : GetTransform().TransformPoint(p);
}

glm::quat PathHolder::GetRotationAtDistance(float distance) const {
  const glm::quat local = Vertex().GetRotationAtDistance(distance);
  if (space_ == PathSpace::World) return local;
  const Transform& t = GetTransform();
  const glm::quat rotation = t.Rotation();
  if (UniformScale(t.LossyScale())) return glm::normalize(rotation * local);
  // A stretched holder bends the path: face the stretched direction instead.
  return LookRotation(GetDirectionAtDistance(distance), rotation * (local * kUp));
}

glm::vec3 PathHolder::GetDirectionAtDistance(float distance) const {
  const glm::vec3 local = Vertex().GetDirectionAtDistance(distance);
  if (space_ == PathSpace::World) return local;
  const Transform& t = GetTransform();
  // With no rotation, scale (2, 1, 1) turns (0.6, 0.8, 0) into (1.2, 0.8, 0), which normalizes to
  // about (0.83, 0.55, 0).
  const glm::vec3 d = t.Rotation() * (t.LossyScale() * local);
  const float len = glm::length(d);
  return len > 1e-6f ? d / len : local;
}

}  // namespace duckrail
