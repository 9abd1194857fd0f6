// Joints: tie the body on the joint's object to a connected body, or to the world when none is
// set. Destroying the joint, or either body, sets the other body free.
#pragma once

#include <glm/glm.hpp>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/physics/rigid_body.h"

namespace duckrail {

class PhysicsWorld;
struct PhysicsWorldImpl;

/// The kinds of joint.
enum class JointKind { Fixed, Limb };

/// Base of the joints. Needs a RigidBody on its own object.
class Joint : public Component {
 public:
  ~Joint() override;

  /// The kind of joint.
  virtual JointKind Kind() const = 0;

  /// The other body; never set = the world. Once set and then destroyed, the joint holds
  /// nothing.
  Ref<RigidBody> ConnectedBody() const { return connectedBody_; }
  void SetConnectedBody(Ref<RigidBody> body);
  /// The joint's point in the own body's local space (default the body's origin).
  glm::vec3 Anchor() const { return anchor_; }
  void SetAnchor(const glm::vec3& anchor);
  /// Whether the two joined bodies still collide with each other (default no).
  bool EnableCollision() const { return enableCollision_; }
  void SetEnableCollision(bool enable);

  /// True while the joint holds its bodies in the running simulation.
  bool IsConnected() const;

  void OnEnable() override;
  void OnDisable() override;

 protected:
  Joint() = default;
  /// Tells the world to build the joint again.
  void Changed();

 private:
  friend struct PhysicsWorldImpl;
  Ref<RigidBody> connectedBody_;
  glm::vec3 anchor_{0.0f};
  bool enableCollision_ = false;
  PhysicsWorld* world_ = nullptr;
  int slot_ = -1;
};

/// Holds the two bodies (or the body and the world) in their relative pose of the moment the
/// joint is made.
class FixedJoint final : public Joint {
 public:
  JointKind Kind() const override { return JointKind::Fixed; }
};

/// A ball joint for ragdoll limbs: swing limits about two axes and a twist limit about the
/// limb's own axis. The frame is the own body's: `axis` is the twist axis, `swingAxis` the
/// first swing axis, the second is square to both; the rest pose is the pose of the moment the
/// joint is made.
class LimbJoint final : public Joint {
 public:
  JointKind Kind() const override { return JointKind::Limb; }
  /// Twist axis in the own body's local space (default +x).
  glm::vec3 Axis() const { return axis_; }
  void SetAxis(const glm::vec3& axis);
  /// First swing axis in local space (default +y); made square to `axis`.
  glm::vec3 SwingAxis() const { return swingAxis_; }
  void SetSwingAxis(const glm::vec3& axis);
  /// Swing limit either way about the swing axis, degrees (default 30, at most 85).
  float Swing1Limit() const { return swing1Limit_; }
  void SetSwing1Limit(float degrees);
  /// Swing limit either way about the third axis (axis × swing axis), degrees (default 30).
  float Swing2Limit() const { return swing2Limit_; }
  void SetSwing2Limit(float degrees);
  /// Twist limit either way about the axis, degrees (default 20).
  float TwistLimit() const { return twistLimit_; }
  void SetTwistLimit(float degrees);

 private:
  glm::vec3 axis_{1.0f, 0.0f, 0.0f};
  glm::vec3 swingAxis_{0.0f, 1.0f, 0.0f};
  float swing1Limit_ = 30.0f;
  float swing2Limit_ = 30.0f;
  float twistLimit_ = 20.0f;
};

}  // namespace duckrail
