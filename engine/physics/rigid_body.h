// Rigid bodies: dynamic (simulated, writing their pose back to the transform after each step)
// or kinematic (following the transform, pushing dynamic bodies out of the way).
#pragma once

#include <glm/glm.hpp>

#include "engine/core/component.h"

namespace duckrail {

class PhysicsWorld;
struct PhysicsWorldImpl;

/// Makes its object a rigid body. Colliders on this object and on descendants without a
/// nearer body give it its shape; a body without colliders still falls.
class RigidBody final : public Component {
 public:
  RigidBody() = default;
  ~RigidBody() override;

  /// Mass in kilograms (default 1; kept above 0).
  float Mass() const { return mass_; }
  void SetMass(float mass);
  /// Kinematic: moved by its transform only, unaffected by forces, contacts and gravity.
  bool IsKinematic() const { return isKinematic_; }
  /// Switches kinematic on or off; a body released from kinematic starts at rest.
  void SetIsKinematic(bool kinematic);
  /// Whether gravity pulls the body (default on).
  bool UseGravity() const { return useGravity_; }
  void SetUseGravity(bool useGravity);
  /// Linear damping per second (default 0).
  float Drag() const { return drag_; }
  void SetDrag(float drag);
  /// Angular damping per second (default 0.05).
  float AngularDrag() const { return angularDrag_; }
  void SetAngularDrag(float angularDrag);
  /// A body (with everything joined to it or resting on it) slower than this for two seconds
  /// goes to sleep: linear speed, units per second (default 0.8).
  float SleepVelocity() const { return sleepVelocity_; }
  void SetSleepVelocity(float speed);
  /// The angular speed below which the body may sleep, radians per second (default 1).
  float SleepAngularVelocity() const { return sleepAngularVelocity_; }
  void SetSleepAngularVelocity(float speed);

  /// How much the body resists rolling and spinning on what it lies on, as a lever arm in
  /// units (default 0, none). A round or rocking body (a helmet) with some comes to rest
  /// instead of rocking on and on.
  float RollingFriction() const { return rollingFriction_; }
  void SetRollingFriction(float friction);

  /// The fastest the body may spin, radians per second (default 7); faster spins, from
  /// torque impulses or contacts, are slowed to it before each step.
  float MaxAngularVelocity() const { return maxAngularVelocity_; }
  void SetMaxAngularVelocity(float speed);

  /// Linear velocity in world axes (units per second).
  glm::vec3 Velocity() const;
  /// Sets the linear velocity (ignored while kinematic) and wakes the body.
  void SetVelocity(const glm::vec3& velocity);
  /// Angular velocity in world axes (radians per second).
  glm::vec3 AngularVelocity() const;
  /// Sets the angular velocity (ignored while kinematic) and wakes the body.
  void SetAngularVelocity(const glm::vec3& velocity);

  /// Adds an impulse through the centre of mass, in world axes (velocity change × mass).
  void AddForce(const glm::vec3& impulse);
  /// Adds a torque impulse in world axes.
  void AddTorque(const glm::vec3& impulse);

  /// True while the body rests and takes no part in the simulation.
  bool IsSleeping() const;
  /// Wakes a sleeping body.
  void WakeUp();

  void OnEnable() override;
  void OnDisable() override;

 private:
  friend struct PhysicsWorldImpl;
  void Changed();

  float mass_ = 1.0f;
  bool isKinematic_ = false;
  bool useGravity_ = true;
  float drag_ = 0.0f;
  float angularDrag_ = 0.05f;
  float sleepVelocity_ = 0.8f;
  float sleepAngularVelocity_ = 1.0f;
  float maxAngularVelocity_ = 7.0f;
  float rollingFriction_ = 0.0f;
  // The velocities kept while the body is not in a world.
  glm::vec3 velocity_{0.0f};
  glm::vec3 angularVelocity_{0.0f};

  PhysicsWorld* world_ = nullptr;
  int slot_ = -1;
};

}  // namespace duckrail
