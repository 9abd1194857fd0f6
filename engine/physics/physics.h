// Physics: rigid bodies, colliders, joints, ray and sphere casts, and contact callbacks, on
// Bullet underneath.
//
// - `RigidBody` (rigid_body.h) makes its object simulated (dynamic) or moved by its transform
//   (kinematic). Colliders (colliders.h) give it shape: a collider belongs to the nearest body
//   on its object or an ancestor, so one body can own a compound of colliders on child objects.
//   A collider with no body is static and follows its transform when it moves.
// - Joints (joints.h) tie a body to another body or to the world: `FixedJoint` and the ragdoll
//   `LimbJoint` (cone and twist limits).
// - `Physics::Raycast` / `Physics::SphereCast` return the first solid collider hit on the
//   layers of a mask; triggers are never hit.
// - After each physics step, new touches call `OnCollisionEnter` and new trigger overlaps call
//   `OnTriggerEnter` on the behaviours of the colliders' objects and of their bodies' objects.
//
// One `PhysicsWorld` per scene (physics_world.h) owns every Bullet object; `InstallPhysics`
// gives each new scene one. Steps run in the fixed-step phase of the frame (0.02 s of game
// time, none while the time scale is 0).
//
// How it behaves where a game might wonder:
// - Only what moved is synced: the world compares transforms' change stamps, then poses.
//   Casts first take the poses of transforms moved since the last sync, so a cast sees an
//   object where it was just put. Setting a dynamic body's transform teleports it (its
//   velocity stays); a kinematic body gets the velocity of its motion.
// - A body at rest is held still while something lands on it (a pile of corpses sleeps on under
//   a fresh one); a push, a teleport or a moved collider wakes it with what touches it.
// - A body released from kinematic starts at rest. Switching kinematic starts the body's
//   touches afresh, so touches that go on are reported again.
// - Compound bodies keep their centre of mass at the body object's origin. Fast bodies use
//   continuous collision on their own.
// - Triggers report pairs in which at least one side has a body (never static against
//   static); a trigger on a moving body follows its transform, one step behind the body.
// - Contacts are per collider pair; callbacks go to enabled behaviours only.
// - Casts match the layer of the collider's own object (a wing on its own layer can be left
//   out); the layer collision matrix decides which pairs may touch.
// - Limb joints limit each axis of their frame (twist about the limb last); sleep speeds are
//   per body (a ragdoll's limbs sleep below 2.5 rad/s, as Bullet's ragdolls do).
// - Physics components on objects kept across a scene load join the new scene's world at
//   its first frame.
#pragma once

#include <limits>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/layer_mask.h"
#include "engine/core/object.h"
#include "engine/core/scene_object.h"

namespace duckrail {

class Engine;
class Collider;
class RigidBody;

/// What a ray or sphere cast met first.
struct RaycastHit {
  /// The collider that was hit.
  Ref<Collider> collider;
  /// The rigid body the collider belongs to, or null for a static collider.
  Ref<RigidBody> rigidBody;
  /// The hit object: the body's object, else the collider's own object.
  Ref<SceneObject> object;
  /// World point of the hit (on the collider's surface).
  glm::vec3 point{0.0f};
  /// World surface normal at the hit, pointing back toward the cast.
  glm::vec3 normal{0.0f};
  /// How far the ray (or the sphere's centre) travelled to the hit.
  float distance = 0.0f;
};

/// One point where two colliders touch.
struct ContactPoint {
  /// World position of the contact.
  glm::vec3 point{0.0f};
  /// World normal, pointing from the other collider toward the receiving one.
  glm::vec3 normal{0.0f};
  /// Distance between the surfaces (negative when they overlap).
  float separation = 0.0f;
};

/// What `OnCollisionEnter` receives: the other side of a new touch.
struct Collision {
  /// The other collider.
  Ref<Collider> collider;
  /// The other collider's body, or null when it is static.
  Ref<RigidBody> rigidBody;
  /// The other side's object: its body's object, else its collider's object.
  Ref<SceneObject> object;
  /// The receiving side's collider.
  Ref<Collider> thisCollider;
  /// The other side's velocity minus the receiving side's, just before the step.
  glm::vec3 relativeVelocity{0.0f};
  /// The points of the touch.
  std::vector<ContactPoint> contacts;
};

/// Scene queries and project-wide settings of the active scene's physics.
class Physics {
 public:
  /// The gravity of new worlds and of the active one, (0, -9.81, 0) by default.
  static constexpr glm::vec3 kDefaultGravity{0.0f, -9.81f, 0.0f};
  /// Casts are cut at this distance (an infinite maximum distance means this far).
  static constexpr float kMaxCastDistance = 10000.0f;
  static constexpr float kInfinity = std::numeric_limits<float>::infinity();

  /// The first solid collider on a layer of `layerMask` along the ray; false when none.
  static bool Raycast(const glm::vec3& origin, const glm::vec3& direction, RaycastHit& hit,
                      float maxDistance = kInfinity, LayerMask layerMask = LayerMask::All());
  /// The first solid collider on a layer of `layerMask` met by a sphere of `radius` swept
  /// along the ray; colliders the sphere overlaps at its start are not hit. False when none.
  static bool SphereCast(const glm::vec3& origin, float radius, const glm::vec3& direction,
                         RaycastHit& hit, float maxDistance = kInfinity,
                         LayerMask layerMask = LayerMask::All());

  /// The project-wide gravity.
  static glm::vec3 Gravity();
  /// Sets the project-wide gravity (the active world's too).
  static void SetGravity(const glm::vec3& gravity);
  /// Makes colliders on layers `a` and `b` pass through each other (or collide again).
  static void IgnoreLayerCollision(int a, int b, bool ignore = true);
  /// True when layers `a` and `b` do not collide.
  static bool GetIgnoreLayerCollision(int a, int b);
  /// Brings the active world up to date with moved transforms now (queries do this themselves).
  static void SyncTransforms();
};

/// Gives every scene of `engine` (the current one included) a physics world.
void InstallPhysics(Engine& engine);

}  // namespace duckrail
