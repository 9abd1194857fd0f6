#include "engine/path/bezier_path.h"

#include <utility>

namespace duckrail {
namespace {

// Unit vector along v, or zero when v is too short to have a direction.
glm::vec3 SafeNormalize(const glm::vec3& v) {
  const float len = glm::length(v);
  return len > 1e-6f ? v / len : glm::vec3(0.0f);
}

}  // namespace

BezierPath::BezierPath(std::vector<glm::vec3> anchors, bool closed, float controlLength)
    : anchors_(std::move(anchors)), closed_(closed), controlLength_(controlLength) {
  PlaceControls();
}

void BezierPath::SetAnchors(std::vector<glm::vec3> anchors) {
  anchors_ = std::move(anchors);
  PlaceControls();
}

void BezierPath::SetClosed(bool closed) {
  closed_ = closed;
  PlaceControls();
}

void BezierPath::SetControlLength(float controlLength) {
  controlLength_ = controlLength;
  PlaceControls();
}

int BezierPath::NumSegments() const {
  const int n = NumAnchors();
  if (n < 2) return 0;
  return closed_ ? n : n - 1;
}

std::array<glm::vec3, 4> BezierPath::SegmentPoints(int segment) const {
  const int n = NumAnchors();
  const int next = (segment + 1) % n;
  return {anchors_[segment], after_[segment], before_[next], anchors_[next]};
}

glm::vec3 BezierPath::Evaluate(int segment, float t) const {
  const auto p = SegmentPoints(segment);
  const float u = 1.0f - t;
  return u * u * u * p[0] + 3.0f * u * u * t * p[1] + 3.0f * u * t * t * p[2] + t * t * t * p[3];
}

glm::vec3 BezierPath::Derivative(int segment, float t) const {
  const auto p = SegmentPoints(segment);
  const float u = 1.0f - t;
  return 3.0f * u * u * (p[1] - p[0]) + 6.0f * u * t * (p[2] - p[1]) + 3.0f * t * t * (p[3] - p[2]);
}

void BezierPath::PlaceControls() {
  const int n = NumAnchors();
  before_.assign(anchors_.begin(), anchors_.end());
  after_.assign(anchors_.begin(), anchors_.end());
  if (n < 2) return;

  // Inner anchors (every anchor of a closed path): handles along the bisector of the
  // incoming and outgoing directions, each as long as its own segment allows.
  for (int i = 0; i < n; ++i) {
    if (!closed_ && (i == 0 || i == n - 1)) continue;
    const glm::vec3& p = anchors_[i];
    const glm::vec3& a = anchors_[(i + n - 1) % n];
    const glm::vec3& b = anchors_[(i + 1) % n];
    const glm::vec3 dir = SafeNormalize(SafeNormalize(p - a) + SafeNormalize(b - p));
    before_[i] = p - dir * glm::length(p - a) * controlLength_;
    after_[i] = p + dir * glm::length(b - p) * controlLength_;
  }
  if (closed_) return;

  // Open ends: aim at the neighbour's nearest handle (straight at the neighbour for two
  // anchors, whose handles are not placed yet).
  const auto endHandle = [this](const glm::vec3& end, const glm::vec3& neighbour,
                                const glm::vec3& neighbourHandle) {
    glm::vec3 dir = SafeNormalize(neighbourHandle - end);
    if (dir == glm::vec3(0.0f)) dir = SafeNormalize(neighbour - end);
    return end + dir * glm::length(neighbour - end) * controlLength_;
  };
  const glm::vec3 secondBefore = n > 2 ? before_[1] : anchors_[1];
  const glm::vec3 lastButOneAfter = n > 2 ? after_[n - 2] : anchors_[0];
  after_[0] = endHandle(anchors_[0], anchors_[1], secondBefore);
  before_[n - 1] = endHandle(anchors_[n - 1], anchors_[n - 2], lastButOneAfter);
}

}  // namespace duckrail
