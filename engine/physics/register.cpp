/*
 * Makes the fields of the physics components reachable by name, tying each string to a getter and
 * setter, so that a value read by name passes through the same setter that code calls. Fields
 * shared by all colliders or all joints are listed once, on Collider and Joint, and the concrete
 * types refer to those through Base. Both base types are registered ahead of the types that name
 * them.
 */
#include "engine/physics/register.h"

#include "engine/content/component_types.h"
#include "engine/physics/colliders.h"
#include "engine/physics/joints.h"
#include "engine/physics/rigid_body.h"

namespace duckrail {

// These are the names for the direction property of CapsuleCollider; a new enumerator needs its
// own entry here to have one.
DUCKRAIL_ENUM_NAMES(CapsuleDirection, {{"X", CapsuleDirection::X},
                                       {"Y", CapsuleDirection::Y},
                                       {"Z", CapsuleDirection::Z}})

void RegisterPhysicsTypes() {
  // The setters of velocity and angularVelocity ignore their value while the body is kinematic,
  // and a body released from kinematic starts at rest. isKinematic therefore has to be settled
  // before either velocity, and it is listed ahead of them.
  ComponentType<RigidBody>("RigidBody")
      .Property("mass", &RigidBody::Mass, &RigidBody::SetMass)
      .Property("isKinematic", &RigidBody::IsKinematic, &RigidBody::SetIsKinematic)
      .Property("useGravity", &RigidBody::UseGravity, &RigidBody::SetUseGravity)
      .Property("drag", &RigidBody::Drag, &RigidBody::SetDrag)
      .Property("angularDrag", &RigidBody::AngularDrag, &RigidBody::SetAngularDrag)
      .Property("sleepVelocity", &RigidBody::SleepVelocity, &RigidBody::SetSleepVelocity)
      .Property("sleepAngularVelocity", &RigidBody::SleepAngularVelocity,
                &RigidBody::SetSleepAngularVelocity)
      .Property("maxAngularVelocity", &RigidBody::MaxAngularVelocity,
                &RigidBody::SetMaxAngularVelocity)
      .Property("rollingFriction", &RigidBody::RollingFriction, &RigidBody::SetRollingFriction)
      .Property("velocity", &RigidBody::Velocity, &RigidBody::SetVelocity)
      .Property("angularVelocity", &RigidBody::AngularVelocity, &RigidBody::SetAngularVelocity);

  ComponentType<Collider>("Collider")
      .Property("isTrigger", &Collider::IsTrigger, &Collider::SetIsTrigger);
  ComponentType<BoxCollider>("BoxCollider")
      .Base<Collider>()
      .Property("size", &BoxCollider::Size, &BoxCollider::SetSize)
      .Property("center", &BoxCollider::Center, &BoxCollider::SetCenter);
  ComponentType<SphereCollider>("SphereCollider")
      .Base<Collider>()
      .Property("radius", &SphereCollider::Radius, &SphereCollider::SetRadius)
      .Property("center", &SphereCollider::Center, &SphereCollider::SetCenter);
  ComponentType<CapsuleCollider>("CapsuleCollider")
      .Base<Collider>()
      .Property("radius", &CapsuleCollider::Radius, &CapsuleCollider::SetRadius)
      .Property("height", &CapsuleCollider::Height, &CapsuleCollider::SetHeight)
      .Property("direction", &CapsuleCollider::Direction, &CapsuleCollider::SetDirection)
      .Property("center", &CapsuleCollider::Center, &CapsuleCollider::SetCenter);
  // Unlike the box, sphere and capsule, this type lists no center; its shape is described by
  // points or primitive.
  ComponentType<MeshCollider>("MeshCollider")
      .Base<Collider>()
      .Property("convex", &MeshCollider::Convex, &MeshCollider::SetConvex)
      .Property("points", &MeshCollider::Points, &MeshCollider::SetPoints)
      .Property("primitive", &MeshCollider::Primitive, &MeshCollider::SetPrimitive);

  ComponentType<Joint>("Joint")
      .Property("connectedBody", &Joint::ConnectedBody, &Joint::SetConnectedBody)
      .Property("anchor", &Joint::Anchor, &Joint::SetAnchor)
      .Property("enableCollision", &Joint::EnableCollision, &Joint::SetEnableCollision);
  // Adds no fields of its own, but still needs an entry to be known by its own name.
  ComponentType<FixedJoint>("FixedJoint").Base<Joint>();
  // The two axes and three limits come on top of the connected body, anchor and collision switch
  // listed for Joint.
  ComponentType<LimbJoint>("LimbJoint")
      .Base<Joint>()
      .Property("axis", &LimbJoint::Axis, &LimbJoint::SetAxis)
      .Property("swingAxis", &LimbJoint::SwingAxis, &LimbJoint::SetSwingAxis)
      .Property("swing1Limit", &LimbJoint::Swing1Limit, &LimbJoint::SetSwing1Limit)
      .Property("swing2Limit", &LimbJoint::Swing2Limit, &LimbJoint::SetSwing2Limit)
      .Property("twistLimit", &LimbJoint::TwistLimit, &LimbJoint::SetTwistLimit);
}

}  // namespace duckrail
