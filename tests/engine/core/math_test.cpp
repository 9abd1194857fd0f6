/*
 * Pins down the engine's rotation conventions and checks the scalar, vector and angle helpers and
 * the seeded random source. Rotations are judged mainly by where they carry the basis vectors, so
 * a flipped sign or a changed axis order shows up as a wrong direction.
 */
#include <gtest/gtest.h>

#include "engine/core/math.h"
#include "engine/core/random.h"
#include "tests/support/test_helpers.h"

namespace duckrail {
namespace {

using testing::ExpectNear;

TEST(MathConventions, PositiveYawTurnsForwardTowardRight) {
  ExpectNear(Euler(0, 90, 0) * kForward, kRight);
  ExpectNear(Euler(0, -90, 0) * kForward, -kRight);
}

TEST(MathConventions, NegativePitchRaisesTheNose) {
  const glm::vec3 f = Euler(-4, 0, 0) * kForward;
  EXPECT_GT(f.y, 0.0f);
  // Forward has length 1, so a 4 degree pitch lifts its tip by sin(4°), about 0.07.
  EXPECT_NEAR(f.y, std::sin(glm::radians(4.0f)), 1e-5f);
  EXPECT_LT((Euler(30, 0, 0) * kForward).y, 0.0f);
}

TEST(MathConventions, EulerAppliesZThenXThenY) {
  // Roll 90 then yaw 90: local up (+y) first rolls to -x, then yaw turns -x to +z.
  ExpectNear(Euler(0, 90, 90) * kUp, kForward);
}

TEST(MathConventions, EulerAnglesReadBackInRange) {
  const glm::vec3 cases[] = {{-4, 0, 0},   {10, 20, 30}, {0, -90, 0}, {-30, 200, -10},
                             {45, 359, 1}, {0, 0, 0},    {89, 10, 0}, {-60, -170, 170}};
  for (const glm::vec3& c : cases) {
    const glm::vec3 e = EulerAngles(Euler(c));
    for (int i = 0; i < 3; ++i) {
      EXPECT_GE(e[i], 0.0f);
      // The upper end is excluded: a full turn has to read as 0, not 360.
      EXPECT_LT(e[i], 360.0f);
    }
    // Same rotation back.
    const glm::quat a = Euler(c), b = Euler(e);
    // q and -q are the same rotation, so a dot product of -1 is as good as 1.
    EXPECT_NEAR(std::abs(glm::dot(a, b)), 1.0f, 1e-4f) << c.x << "," << c.y << "," << c.z;
  }
  ExpectNear(EulerAngles(Euler(-4, 0, 0)), {356, 0, 0}, 1e-3f);
}

TEST(MathConventions, LookRotationFacesTheDirection) {
  const glm::vec3 dir = glm::normalize(glm::vec3(1, 2, 3));
  ExpectNear(LookRotation(dir) * kForward, dir);
  EXPECT_GT((LookRotation(dir) * kUp).y, 0.0f);
  ExpectNear(LookRotation(kUp) * kForward, kUp);  // parallel to up: still valid
}

TEST(MathHelpers, MoveTowardsAndAngles) {
  EXPECT_FLOAT_EQ(MoveTowards(0.0f, 10.0f, 3.0f), 3.0f);
  // Only 1 is left to go, less than the step of 3, so it stops at 10 instead of reaching 12.
  EXPECT_FLOAT_EQ(MoveTowards(9.0f, 10.0f, 3.0f), 10.0f);
  ExpectNear(MoveTowards(glm::vec3(0), glm::vec3(0, 0, 10), 4.0f), {0, 0, 4});
  // The short way crosses 360: 10 - 350 is -340, and one full turn more gives 20.
  EXPECT_FLOAT_EQ(DeltaAngle(350.0f, 10.0f), 20.0f);
  EXPECT_FLOAT_EQ(WrapAngle360(-30.0f), 330.0f);
  EXPECT_NEAR(Angle(kForward, kRight), 90.0f, 1e-4f);
}

TEST(SharedRandom, SeededRunsRepeatAndFloatRangeIncludesBothEnds) {
  Random::Seed(42);
  const float a = Random::Range(-1.0f, 1.0f);
  const int b = Random::Range(0, 10);
  // Restarts the sequence, so the draws below must repeat the first two in the same order and with
  // the same bounds.
  Random::Seed(42);
  EXPECT_EQ(a, Random::Range(-1.0f, 1.0f));
  EXPECT_EQ(b, Random::Range(0, 10));
  for (int i = 0; i < 10000; ++i) {
    const float v = Random::Range(-10.0f, 10.0f);
    ASSERT_GE(v, -10.0f);
    ASSERT_LE(v, 10.0f);
  }
  EXPECT_EQ(Random::Range(3.0f, 3.0f), 3.0f);
  EXPECT_EQ(Random::Range(5, 5), 5);
}

}  // namespace
}  // namespace duckrail
