/*
 * Builds and reads rotations, angles and interpolations on top of glm in the game's own
 * conventions. Euler composes three AngleAxis turns and EulerAngles takes that product apart
 * again, while the angle helpers all reduce to WrapAngle360. Near-zero directions get a fixed
 * answer in LookRotation and Angle, so that no division by zero spreads.
 */
#include "engine/core/math.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

namespace duckrail {

glm::quat AngleAxis(float degrees, const glm::vec3& axis) {
  // The axis may have any length except zero, which cannot be normalised.
  return glm::angleAxis(glm::radians(degrees), glm::normalize(axis));
}

glm::quat Euler(const glm::vec3& d) {
  // Applied to a vector: z first, then x, then y.
  return AngleAxis(d.y, kUp) * AngleAxis(d.x, kRight) * AngleAxis(d.z, kForward);
}

glm::quat Euler(float x, float y, float z) {
  return Euler(glm::vec3(x, y, z));
}

float WrapAngle360(float degrees) {
  float a = std::fmod(degrees, 360.0f);
  if (a < 0.0f) a += 360.0f;
  // A tiny negative angle plus 360 can round to exactly 360, which lies outside the range. An
  // ordinary one such as -30 has already become 330.
  if (a >= 360.0f) a -= 360.0f;
  return a;
}

float WrapAngle180(float degrees) {
  float a = WrapAngle360(degrees);
  return a > 180.0f ? a - 360.0f : a;
}

float DeltaAngle(float current, float target) {
  // From 350 to 10 the raw difference is -340, which wraps to 20: the short way round.
  return WrapAngle180(target - current);
}

glm::vec3 EulerAngles(const glm::quat& rotation) {
  // R = Ry * Rx * Rz; glm matrices are indexed [column][row].
  const glm::mat3 m = glm::mat3_cast(glm::normalize(rotation));
  // This element equals -sin(x), so x comes from asin and lies within 90 degrees of level. Other
  // inputs read back as an equal rotation: Euler(120, 0, 0) returns (60, 180, 180).
  const float m12 = m[2][1];
  float x, y, z;
  if (std::abs(m12) < 0.99999f) {
    x = std::asin(std::clamp(-m12, -1.0f, 1.0f));
    y = std::atan2(m[2][0], m[2][2]);
    z = std::atan2(m[0][1], m[1][1]);
  } else {
    // Looking straight up or down: z and y turn about the same axis; keep z at 0.
    x = m12 < 0.0f ? glm::half_pi<float>() : -glm::half_pi<float>();
    // With z fixed at 0, y takes up the whole turn: Euler(90, 30, 10) reads back as (90, 20, 0).
    y = std::atan2(-m[0][2], m[0][0]);
    z = 0.0f;
  }
  auto wrap = [](float radians) {
    float a = WrapAngle360(glm::degrees(radians));
    // Values within float noise of 360 read as 0.
    return a > 359.9999f ? 0.0f : a;
  };
  return {wrap(x), wrap(y), wrap(z)};
}

glm::quat LookRotation(const glm::vec3& forward, const glm::vec3& up) {
  const float len = glm::length(forward);
  if (len < 1e-7f) return glm::quat(1, 0, 0, 0);
  const glm::vec3 z = forward / len;
  glm::vec3 x = glm::cross(up, z);
  if (glm::length(x) < 1e-6f) {
    // Forward is parallel to up: pick any perpendicular right axis.
    x = glm::cross(std::abs(z.y) < 0.9f ? kUp : kForward, z);
  }
  x = glm::normalize(x);
  // Recomputed from z and x, since the given up need not be perpendicular to forward.
  const glm::vec3 y = glm::cross(z, x);
  return glm::normalize(glm::quat_cast(glm::mat3(x, y, z)));
}

float Clamp01(float v) {
  return std::clamp(v, 0.0f, 1.0f);
}

float Lerp(float a, float b, float t) {
  return a + (b - a) * Clamp01(t);
}

glm::vec3 Lerp(const glm::vec3& a, const glm::vec3& b, float t) {
  return a + (b - a) * Clamp01(t);
}

glm::vec3 LerpUnclamped(const glm::vec3& a, const glm::vec3& b, float t) {
  return a + (b - a) * t;
}

glm::quat Slerp(const glm::quat& a, const glm::quat& b, float t) {
  return glm::normalize(glm::slerp(a, b, Clamp01(t)));
}

float MoveTowards(float current, float target, float maxDelta) {
  // Returns the target itself when it is within reach, so repeated calls land on it exactly: 9
  // toward 10 by 2 gives 10, not 11.
  if (std::abs(target - current) <= maxDelta) return target;
  return current + (target > current ? maxDelta : -maxDelta);
}

glm::vec3 MoveTowards(const glm::vec3& current, const glm::vec3& target, float maxDelta) {
  const glm::vec3 d = target - current;
  const float dist = glm::length(d);
  // The zero test matters when maxDelta is negative, where the first test fails and the division
  // below would be by zero.
  if (dist <= maxDelta || dist == 0.0f) return target;
  return current + d / dist * maxDelta;
}

float Angle(const glm::vec3& a, const glm::vec3& b) {
  const float la = glm::length(a), lb = glm::length(b);
  if (la < 1e-7f || lb < 1e-7f) return 0.0f;
  // Rounding can push the cosine just past 1, where acos gives NaN.
  return glm::degrees(std::acos(std::clamp(glm::dot(a, b) / (la * lb), -1.0f, 1.0f)));
}

float Distance(const glm::vec3& a, const glm::vec3& b) {
  return glm::length(a - b);
}

glm::mat4 TRS(const glm::vec3& position, const glm::quat& rotation, const glm::vec3& scale) {
  glm::mat4 m = glm::mat4_cast(rotation);
  // Scaling the columns of the rotation applies the scale first, along the object's own axes.
  m[0] *= scale.x;
  m[1] *= scale.y;
  m[2] *= scale.z;
  m[3] = glm::vec4(position, 1.0f);
  return m;
}

}  // namespace duckrail
