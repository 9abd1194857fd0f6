// The physics of one scene: owns every Bullet object and mirrors the scene's bodies, colliders
// and joints.
//
// Each fixed step: pending changes are built, moved static colliders and kinematic bodies take
// their transforms' poses (only what moved since the last step), the world steps, dynamic
// bodies that moved write their poses to their transforms, and the new touches and trigger
// overlaps are handed to the behaviours. Queries first bring the world up to date with moved
// transforms.
#pragma once

#include <memory>

#include <glm/glm.hpp>

#include "engine/core/layer_mask.h"
#include "engine/core/scene.h"
#include "engine/physics/physics.h"

namespace duckrail {

struct PhysicsWorldImpl;

/// The per-scene physics world.
class PhysicsWorld final : public SceneSystem {
 public:
  explicit PhysicsWorld(Scene& scene);
  ~PhysicsWorld() override;
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  /// The world of `scene`, or null when physics is not installed.
  static PhysicsWorld* Of(const Scene& scene);
  /// The world of the running engine's active scene, or null.
  static PhysicsWorld* Active();

  /// Steps in the fixed-step phase.
  void RunPhase(FramePhase phase, float dt) override;
  /// One step of `dt` seconds with the syncs around it and the callbacks after it.
  void Step(float dt);

  /// See Physics::Raycast.
  bool Raycast(const glm::vec3& origin, const glm::vec3& direction, RaycastHit& hit,
               float maxDistance = Physics::kInfinity, LayerMask layerMask = LayerMask::All());
  /// See Physics::SphereCast.
  bool SphereCast(const glm::vec3& origin, float radius, const glm::vec3& direction,
                  RaycastHit& hit, float maxDistance = Physics::kInfinity,
                  LayerMask layerMask = LayerMask::All());
  /// Builds pending changes and takes the poses of moved transforms now.
  void SyncTransforms();

  /// This world's gravity.
  glm::vec3 Gravity() const;
  void SetGravity(const glm::vec3& gravity);

  /// Counts of what the world holds, for tests and tools.
  struct Stats {
    int bodies = 0;            ///< rigid bodies in the simulation
    int kinematicBodies = 0;   ///< of those, the kinematic ones
    int awakeBodies = 0;       ///< the dynamic ones not sleeping
    int colliders = 0;         ///< registered colliders
    int staticColliders = 0;   ///< colliders with no body (triggers excluded)
    int triggers = 0;          ///< trigger colliders
    int joints = 0;            ///< joints holding their bodies
    int idleJoints = 0;        ///< of those, the ones off while their ragdoll falls in one piece
    int collisionObjects = 0;  ///< objects in the Bullet world
    int steps = 0;             ///< steps run so far
    int touchingPairs = 0;     ///< contact manifolds (pairs whose bounds overlap)
    bool built = false;        ///< Bullet's world exists (made once something joins it)
  };
  Stats GetStats();

  /// The scene this world belongs to.
  Scene& GetScene() const;

 private:
  friend struct PhysicsWorldImpl;
  friend class RigidBody;
  friend class Collider;
  friend class Joint;
  friend class MeshCollider;
  friend class Physics;
  std::unique_ptr<PhysicsWorldImpl> impl_;
};

}  // namespace duckrail
