// Math conventions of the game world: y up, +z forward along the rail, +x to the right.
// A positive angle about +y turns +z toward +x; a positive angle about +x turns +z toward -y.
// Euler angles are degrees, applied z first, then x, then y; read back each lies in [0, 360).
#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace duckrail {

/// World axes.
inline constexpr glm::vec3 kUp{0.0f, 1.0f, 0.0f};
inline constexpr glm::vec3 kForward{0.0f, 0.0f, 1.0f};
inline constexpr glm::vec3 kRight{1.0f, 0.0f, 0.0f};

/// Rotation from Euler angles in degrees (z, then x, then y).
glm::quat Euler(const glm::vec3& degrees);
/// Rotation from Euler angles in degrees (z, then x, then y).
glm::quat Euler(float x, float y, float z);
/// Euler angles in degrees of a rotation, each in [0, 360).
glm::vec3 EulerAngles(const glm::quat& rotation);
/// Rotation that turns +z onto `forward` with +y as close to `up` as possible.
glm::quat LookRotation(const glm::vec3& forward, const glm::vec3& up = kUp);
/// Rotation of `degrees` about `axis`.
glm::quat AngleAxis(float degrees, const glm::vec3& axis);
/// Linear interpolation with t clamped to [0, 1].
float Lerp(float a, float b, float t);
/// Linear interpolation with t clamped to [0, 1].
glm::vec3 Lerp(const glm::vec3& a, const glm::vec3& b, float t);
/// Linear interpolation without clamping t.
glm::vec3 LerpUnclamped(const glm::vec3& a, const glm::vec3& b, float t);
/// Spherical interpolation with t clamped to [0, 1].
glm::quat Slerp(const glm::quat& a, const glm::quat& b, float t);
/// Moves `current` toward `target` by at most `maxDelta`.
float MoveTowards(float current, float target, float maxDelta);
/// Moves `current` toward `target` by at most `maxDelta`.
glm::vec3 MoveTowards(const glm::vec3& current, const glm::vec3& target, float maxDelta);
/// Clamps to [0, 1].
float Clamp01(float v);
/// Angle in degrees between two directions, in [0, 180].
float Angle(const glm::vec3& a, const glm::vec3& b);
/// Wraps an angle in degrees into [0, 360).
float WrapAngle360(float degrees);
/// Wraps an angle in degrees into (-180, 180].
float WrapAngle180(float degrees);
/// The shortest signed difference `target - current` in degrees, in (-180, 180].
float DeltaAngle(float current, float target);
/// Distance between two points.
float Distance(const glm::vec3& a, const glm::vec3& b);
/// Local-to-world matrix from position, rotation and scale.
glm::mat4 TRS(const glm::vec3& position, const glm::quat& rotation, const glm::vec3& scale);

}  // namespace duckrail
