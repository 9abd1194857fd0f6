#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/path/bezier_path.h"
#include "engine/path/vertex_path.h"

namespace duckrail {
namespace {

constexpr float kPi = 3.14159265f;

void ExpectNear(const glm::vec3& a, const glm::vec3& b, float tolerance = 1e-3f) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
  EXPECT_NEAR(a.z, b.z, tolerance);
}

bool Finite(const glm::vec3& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool Finite(const glm::quat& q) {
  return std::isfinite(q.w) && std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z);
}

// Four anchors on a circle of radius r in the ground plane, clockwise seen from above
// (+z, then +x...).
std::vector<glm::vec3> Circle(float r) {
  return {{0, 0, r}, {r, 0, 0}, {0, 0, -r}, {-r, 0, 0}};
}

// A winding flight path in full 3D.
BezierPath Winding() {
  return BezierPath({{0, 0, 0}, {4, 2, 6}, {-3, 5, 12}, {2, 1, 18}, {8, 3, 14}}, false);
}

TEST(BezierPath, CurvePassesThroughAnchorsAndHandlesFollowTheAutoRule) {
  const BezierPath path({{0, 0, 0}, {10, 0, 0}, {10, 0, 20}});
  ASSERT_EQ(path.NumSegments(), 2);
  ExpectNear(path.Evaluate(0, 0.0f), {0, 0, 0});
  ExpectNear(path.Evaluate(0, 1.0f), {10, 0, 0});
  ExpectNear(path.Evaluate(1, 1.0f), {10, 0, 20});

  // The inner handle lies on the bisector of the turn, each side scaled by its own segment.
  const glm::vec3 u = glm::normalize(glm::vec3(1, 0, 1));
  const float k = BezierPath::kDefaultControlLength;
  ExpectNear(path.ControlBefore(1), glm::vec3(10, 0, 0) - u * 10.0f * k);
  ExpectNear(path.ControlAfter(1), glm::vec3(10, 0, 0) + u * 20.0f * k);
  // The open start aims its handle at the next anchor's near handle.
  const glm::vec3 toward = glm::normalize(path.ControlBefore(1));
  ExpectNear(path.ControlAfter(0), toward * 10.0f * k);

  const BezierPath closed(Circle(5), true);
  EXPECT_EQ(closed.NumSegments(), 4);
  ExpectNear(closed.Evaluate(3, 1.0f), closed.Anchors()[0]);
}

TEST(VertexPath, StraightLineHasItsLengthAndEvenSamples) {
  // Uneven anchor gaps still give samples even in distance along the line.
  const VertexPath path(BezierPath({{0, 0, 0}, {0, 0, 2}, {0, 0, 10}}));
  EXPECT_NEAR(path.Length(), 10.0f, 1e-3f);
  EXPECT_LE(path.Spacing(), VertexPath::kDefaultSpacing + 1e-6f);
  for (float d : {0.0f, 1.0f, 2.5f, 6.3f, 9.9f}) {
    ExpectNear(path.GetPointAtDistance(d), {0, 0, d});
    ExpectNear(path.GetDirectionAtDistance(d), kForward);
  }
  const glm::quat r = path.GetRotationAtDistance(4.0f);
  ExpectNear(r * kForward, kForward);
  ExpectNear(r * kUp, kUp);
}

TEST(VertexPath, SamplesAreEvenlySpacedAlongACurve) {
  const VertexPath path(Winding(), 0.25f);
  const auto& points = path.Points();
  ASSERT_GT(points.size(), 10u);
  EXPECT_LE(path.Spacing(), 0.25f);
  float total = 0.0f;
  for (std::size_t i = 1; i < points.size(); ++i) {
    const float gap = glm::length(points[i] - points[i - 1]);
    EXPECT_NEAR(gap, path.Spacing(), path.Spacing() * 0.02f) << "at sample " << i;
    total += gap;
  }
  EXPECT_NEAR(total, path.Length(), path.Length() * 0.01f);
}

TEST(VertexPath, DistancesWrapPastTheEndAndBeforeTheStart) {
  const VertexPath open(BezierPath({{0, 0, 0}, {0, 0, 10}}));
  struct Row {
    float distance;
    float expectedZ;
  };
  for (const Row& row : std::vector<Row>{{12, 2}, {10, 0}, {25, 5}, {-3, 7}, {-10, 0}, {-21, 9}}) {
    SCOPED_TRACE(row.distance);
    EXPECT_NEAR(open.WrapDistance(row.distance), row.expectedZ, 1e-3f);
    ExpectNear(open.GetPointAtDistance(row.distance), {0, 0, row.expectedZ});
  }
}

TEST(VertexPath, ClosedLoopWrapsSmoothlyBackToItsStart) {
  const float r = 5.0f;
  const VertexPath loop(BezierPath(Circle(r), true));
  EXPECT_TRUE(loop.IsClosed());
  EXPECT_NEAR(loop.Length(), 2.0f * kPi * r, 2.0f * kPi * r * 0.015f);
  for (const glm::vec3& p : loop.Points()) EXPECT_NEAR(glm::length(p), r, r * 0.01f);

  const float len = loop.Length();
  ExpectNear(loop.GetPointAtDistance(0.0f), {0, 0, r});
  ExpectNear(loop.GetPointAtDistance(len), {0, 0, r});
  ExpectNear(loop.GetPointAtDistance(len + 3.0f), loop.GetPointAtDistance(3.0f));
  ExpectNear(loop.GetPointAtDistance(-1.0f), loop.GetPointAtDistance(len - 1.0f));
  // No kink at the seam: travel just before the end points where travel at the start does.
  const glm::vec3 before = loop.GetDirectionAtDistance(len - 0.01f);
  const glm::vec3 after = loop.GetDirectionAtDistance(0.01f);
  EXPECT_GT(glm::dot(before, after), 0.999f);
  // Clockwise from +z seen from above: the start travels toward +x.
  ExpectNear(loop.GetDirectionAtDistance(0.0f), kRight, 1e-2f);
}

TEST(VertexPath, RotationFacesAlongTravelWithUpKeptUp) {
  const VertexPath path(Winding());
  const float len = path.Length();
  for (int i = 0; i < 40; ++i) {
    const float d = len * (static_cast<float>(i) + 0.5f) / 40.0f;
    SCOPED_TRACE(d);
    const glm::quat r = path.GetRotationAtDistance(d);
    const glm::vec3 travel =
        glm::normalize(path.GetPointAtDistance(d + 0.05f) - path.GetPointAtDistance(d - 0.05f));
    EXPECT_GT(glm::dot(r * kForward, travel), 0.999f);
    ExpectNear(r * kForward, path.GetDirectionAtDistance(d), 1e-3f);
    // No roll: the right axis stays level and the up axis points upward.
    EXPECT_NEAR((r * kRight).y, 0.0f, 1e-3f);
    EXPECT_GT((r * kUp).y, 0.0f);
  }
}

TEST(VertexPath, RotationUsesTheGameAxes) {
  // Travel along +x is a turn of +90 degrees about up; climbing at 45 degrees is a pitch of -45.
  const VertexPath sideways(BezierPath({{0, 0, 0}, {10, 0, 0}}));
  ExpectNear(EulerAngles(sideways.GetRotationAtDistance(5.0f)), {0, 90, 0}, 1e-2f);
  const VertexPath climb(BezierPath({{0, 0, 0}, {0, 10, 10}}));
  ExpectNear(EulerAngles(climb.GetRotationAtDistance(5.0f)), {315, 0, 0}, 1e-2f);
}

TEST(VertexPath, VerticalTravelKeepsAFiniteSteadyFrame) {
  // Straight up: the frame cannot keep +y up, but it stays the same all the way.
  const VertexPath up(BezierPath({{0, 0, 0}, {0, 10, 0}}));
  const glm::quat first = up.GetRotationAtDistance(0.0f);
  ASSERT_TRUE(Finite(first));
  for (float d : {0.0f, 2.5f, 5.0f, 9.9f}) {
    const glm::quat r = up.GetRotationAtDistance(d);
    ExpectNear(r * kForward, kUp);
    EXPECT_NEAR(std::abs(glm::dot(r, first)), 1.0f, 1e-5f) << d;
  }
  // A climb that passes through the vertical: still facing along travel at every point.
  const VertexPath climb(BezierPath({{0, 0, 0}, {0, 0, 5}, {0, 10, 5}, {0, 10, 10}}));
  for (int i = 0; i <= 50; ++i) {
    const float d = climb.Length() * static_cast<float>(i) / 50.0f;
    const glm::quat r = climb.GetRotationAtDistance(d);
    ASSERT_TRUE(Finite(r)) << d;
    EXPECT_NEAR(glm::length(r), 1.0f, 1e-4f);
    EXPECT_GT(glm::dot(r * kForward, climb.GetDirectionAtDistance(d)), 0.999f) << d;
  }
}

TEST(VertexPath, DegenerateInputsGiveASafeSinglePointOrStraightRuns) {
  struct Row {
    std::string name;
    std::vector<glm::vec3> anchors;
    bool closed;
    float length;
    float probe;
    glm::vec3 point;
  };
  const std::vector<Row> rows = {
      {"no anchors", {}, false, 0.0f, 3.0f, {0, 0, 0}},
      {"no anchors closed", {}, true, 0.0f, -3.0f, {0, 0, 0}},
      {"one anchor", {{1, 2, 3}}, false, 0.0f, 7.0f, {1, 2, 3}},
      {"one anchor closed", {{1, 2, 3}}, true, 0.0f, 7.0f, {1, 2, 3}},
      {"all coincident", {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}}, false, 0.0f, 2.0f, {1, 1, 1}},
      {"all coincident closed", {{1, 1, 1}, {1, 1, 1}}, true, 0.0f, 2.0f, {1, 1, 1}},
      {"a doubled anchor",
       {{0, 0, 0}, {0, 0, 5}, {0, 0, 5}, {0, 0, 10}},
       false,
       10.0f,
       7.0f,
       {0, 0, 7}},
      // Closed through two anchors: out along the line and straight back.
      {"two anchors closed", {{0, 0, 0}, {0, 0, 4}}, true, 8.0f, 6.0f, {0, 0, 2}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const VertexPath path(BezierPath(row.anchors, row.closed));
    EXPECT_NEAR(path.Length(), row.length, 1e-3f);
    ExpectNear(path.GetPointAtDistance(row.probe), row.point);
    for (float d : {-1.0f, 0.0f, 0.5f, 1e6f}) {
      EXPECT_TRUE(Finite(path.GetPointAtDistance(d)));
      EXPECT_TRUE(Finite(path.GetDirectionAtDistance(d)));
      EXPECT_TRUE(Finite(path.GetRotationAtDistance(d)));
      EXPECT_NEAR(glm::length(path.GetDirectionAtDistance(d)), 1.0f, 1e-4f);
    }
    if (row.length == 0.0f) {
      ExpectNear(path.GetDirectionAtDistance(1.0f), kForward);
      EXPECT_NEAR(glm::dot(path.GetRotationAtDistance(1.0f), glm::quat(1, 0, 0, 0)), 1.0f, 1e-6f);
    }
  }
  const VertexPath none;
  ExpectNear(none.GetPointAtDistance(4.0f), {0, 0, 0});
}

TEST(VertexPath, UnusableSpacingFallsBackToTheDefault) {
  const BezierPath line({{0, 0, 0}, {0, 0, 10}});
  for (float spacing : {0.0f, -1.0f, NAN}) {
    const VertexPath path(line, spacing, 0);
    EXPECT_NEAR(path.Length(), 10.0f, 1e-3f);
    EXPECT_NEAR(path.Spacing(), VertexPath::kDefaultSpacing, 1e-6f);
  }
}

}  // namespace
}  // namespace duckrail
