/*
 * Checks the values that animation curves and colour gradients return at chosen times. A curve key
 * is written as time, value, arriving slope and leaving slope; a gradient takes a list of colour
 * keys and a list of alpha keys, each key ending in its time. The tests build these objects from
 * literals, evaluate them on, between and outside the keys, and compare with results worked out by
 * hand.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "engine/anim/animation_curve.h"
#include "engine/anim/gradient.h"
#include "tests/support/test_helpers.h"

namespace duckrail {
namespace {

using testing::ExpectNear;

void ExpectNear4(const glm::vec4& a, const glm::vec4& b) {
  ExpectNear(a, b, 1e-5f);
}

TEST(AnimationCurve, HermiteMeetsTheKeysAndFollowsTheTangentsBetween) {
  // From (0, 0) leaving with slope 2 to (2, 1) arriving with slope -1.
  const AnimationCurve curve({{0, 0, 0, 2}, {2, 1, -1, 0}});
  EXPECT_FLOAT_EQ(curve.Evaluate(0.0f), 0.0f);
  EXPECT_FLOAT_EQ(curve.Evaluate(2.0f), 1.0f);
  // Half-way: h10 = 1/8, h01 = 1/2, h11 = -1/8 with a span of 2.
  EXPECT_NEAR(curve.Evaluate(1.0f), 0.125f * 2 * 2 + 0.5f * 1 + -0.125f * 2 * -1, 1e-6f);
  // The slopes at the ends are the tangents.
  const float h = 1e-3f;
  // These two keys reduce to 2t - 0.75t*t, so a step of 0.001 misses the true slope by 0.00075,
  // well inside the 0.01 allowed.
  EXPECT_NEAR((curve.Evaluate(h) - curve.Evaluate(0.0f)) / h, 2.0f, 1e-2f);
  EXPECT_NEAR((curve.Evaluate(2.0f) - curve.Evaluate(2.0f - h)) / h, -1.0f, 1e-2f);
}

TEST(AnimationCurve, HelpersMakeTheirShapes) {
  const AnimationCurve line = AnimationCurve::Linear(0, 0, 2, 4);
  const AnimationCurve ease = AnimationCurve::EaseInOut(0, 0, 1, 1);
  const AnimationCurve flat = AnimationCurve::Constant(0, 1, 3);
  for (float t : {0.0f, 0.25f, 0.5f, 1.3f, 2.0f}) EXPECT_NEAR(line.Evaluate(t), 2.0f * t, 1e-5f);
  EXPECT_NEAR(ease.Evaluate(0.5f), 0.5f, 1e-6f);
  // The ease is 3t*t - 2t*t*t, which gives 0.15625 at a quarter.
  EXPECT_NEAR(ease.Evaluate(0.25f), -2.0f / 64.0f + 3.0f / 16.0f, 1e-6f);
  EXPECT_LT(ease.Evaluate(0.01f), 0.001f);  // starts flat
  for (float t : {-1.0f, 0.0f, 0.4f, 1.0f, 5.0f}) EXPECT_FLOAT_EQ(flat.Evaluate(t), 3.0f);

  // Smooth keys pass through their points; two points make a straight line.
  const AnimationCurve hump = AnimationCurve::Smooth({{0, 0}, {0.5f, 1}, {1, 0}});
  EXPECT_FLOAT_EQ(hump.Evaluate(0.5f), 1.0f);
  // Straight lines between the points would give exactly 0.5 here, so the curve has to bulge above
  // them.
  EXPECT_GT(hump.Evaluate(0.25f), 0.5f);
  const AnimationCurve two = AnimationCurve::Smooth({{0, 1}, {4, 3}});
  EXPECT_NEAR(two.Evaluate(1.0f), 1.5f, 1e-5f);
}

TEST(AnimationCurve, ClampedOutsideTheKeysAndZeroWhenEmpty) {
  const AnimationCurve curve({{1, 5, 0, 0}, {3, 7, 0, 0}});
  struct Row {
    float time;
    float value;
  };
  // NaN fails every ordered comparison, so it needs a rule of its own: it gives the first key's
  // value.
  for (const Row& row : std::vector<Row>{{-10, 5}, {1, 5}, {3, 7}, {100, 7}, {NAN, 5}}) {
    EXPECT_FLOAT_EQ(curve.Evaluate(row.time), row.value) << row.time;
  }
  EXPECT_FLOAT_EQ(AnimationCurve().Evaluate(0.5f), 0.0f);
  // A lone key has no segment, so its slopes of 1 are ignored and 9 holds on both sides.
  EXPECT_FLOAT_EQ(AnimationCurve({{2, 9, 1, 1}}).Evaluate(-4.0f), 9.0f);
  EXPECT_FLOAT_EQ(AnimationCurve({{2, 9, 1, 1}}).Evaluate(4.0f), 9.0f);
}

TEST(AnimationCurve, InfiniteTangentHoldsAStep) {
  const float inf = std::numeric_limits<float>::infinity();
  const AnimationCurve step({{0, 1, 0, inf}, {1, 2, 0, 0}});
  EXPECT_FLOAT_EQ(step.Evaluate(0.99f), 1.0f);
  EXPECT_FLOAT_EQ(step.Evaluate(1.0f), 2.0f);
}

TEST(AnimationCurve, KeysStayInTimeOrder) {
  AnimationCurve curve({{2, 20, 0, 0}, {0, 0, 0, 0}});
  EXPECT_FLOAT_EQ(curve.Keys()[0].time, 0.0f);
  // AddKey returns the index where the key landed: 1 between times 0 and 2, then 3 at the end.
  EXPECT_EQ(curve.AddKey({1, 10, 0, 0}), 1);
  EXPECT_EQ(curve.AddKey({5, 50, 0, 0}), 3);
  ASSERT_EQ(curve.NumKeys(), 4);
  for (int i = 1; i < curve.NumKeys(); ++i) {
    EXPECT_LT(curve.Keys()[i - 1].time, curve.Keys()[i].time);
  }
  EXPECT_FLOAT_EQ(curve.Evaluate(1.0f), 10.0f);
}

TEST(Gradient, BlendsColourAndAlphaSeparatelyAndClamps) {
  const Gradient g({{{1, 0, 0}, 0.2f}, {{0, 0, 1}, 0.8f}}, {{1, 0}, {0, 0.5f}});
  ExpectNear4(g.Evaluate(0.0f), {1, 0, 0, 1});
  ExpectNear4(g.Evaluate(0.2f), {1, 0, 0, 0.6f});
  // Colour is (0.35 - 0.2) / 0.6 = 0.25 of the way to blue, while alpha is 1 - 0.35 / 0.5 = 0.3 on
  // its own keys.
  ExpectNear4(g.Evaluate(0.35f), {0.75f, 0, 0.25f, 0.3f});
  ExpectNear4(g.Evaluate(0.5f), {0.5f, 0, 0.5f, 0.0f});
  ExpectNear4(g.Evaluate(0.9f), {0, 0, 1, 0});
  ExpectNear4(g.Evaluate(7.0f), {0, 0, 1, 0});

  const Gradient two = Gradient::TwoColor({0, 1, 0, 1}, {1, 1, 1, 0});
  ExpectNear4(two.Evaluate(0.25f), {0.25f, 1, 0.25f, 0.75f});
}

TEST(Gradient, FixedModeTakesTheNextKeyAndEmptyIsOpaqueWhite) {
  const Gradient fixed({{{1, 0, 0}, 0.25f}, {{0, 1, 0}, 0.5f}, {{0, 0, 1}, 1.0f}}, {},
                       GradientMode::Fixed);
  ExpectNear4(fixed.Evaluate(0.1f), {1, 0, 0, 1});
  // A time equal to a key's still takes that key, while 0.3 already takes the one at 0.5. The
  // empty alpha list gives alpha 1.
  ExpectNear4(fixed.Evaluate(0.25f), {1, 0, 0, 1});
  ExpectNear4(fixed.Evaluate(0.3f), {0, 1, 0, 1});
  ExpectNear4(fixed.Evaluate(0.75f), {0, 0, 1, 1});
  ExpectNear4(Gradient().Evaluate(0.5f), {1, 1, 1, 1});

  // Keys given out of order are put in time order.
  const Gradient swapped({{{0, 0, 1}, 1.0f}, {{1, 0, 0}, 0.0f}}, {});
  ExpectNear4(swapped.Evaluate(0.0f), {1, 0, 0, 1});
}

}  // namespace
}  // namespace duckrail
