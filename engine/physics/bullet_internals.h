// What the physics world relies on inside Bullet, beyond its public interface: everything
// here was read against Bullet 3.24 (Debian's float build), and the configure step refuses any
// other version. A new Bullet means going through this list against its sources, and the
// bit-for-bit tests (the committed replay, the autoplay hashes) saying the world still steps
// as it did.
//
// DynamicsWorld (below, engine/physics/dynamics_world.cpp) derives from
// btDiscreteDynamicsWorld and reads or writes these protected members:
//   m_constraints, m_sortedConstraints   the joints, and the island-sorted copy it fills
//                                        itself (solveConstraints)
//   m_constraintSolver, m_dispatcher1    handed to the solver per island, as the base does
//   m_islandManager, m_ownsIslandManager replaced by its own island manager at construction
//   m_nonStaticRigidBodies               walked where the base walks every collision object
//   m_synchronizeAllMotionStates         honoured as the base honours it
// and reproduces, step for step, the base class's virtuals it overrides: solveConstraints
// (its island batching through btSimulationIslandManager::IslandCallback and
// m_minimumSolverBatchSize, and btAlignedObjectArray::quickSort's order, which decides the
// joints' order among equal islands), saveKinematicState, updateActivationState (with the
// globals gDisableDeactivation and gDeactivationTime), predictUnconstraintMotion and
// synchronizeMotionStates. Its island manager overrides btSimulationIslandManager's
// updateActivationState and storeIslandActivationState, and relies on the union-find's
// element m_sz holding each island member's index into the collision object array after
// storing (Bullet's island walk reads it back).
//
// Elsewhere the world relies on:
//   btDbvtBroadphase::m_sets[0..1].m_root    its two trees, walked in the order of Bullet's own
//                                            box query (PhysicsWorldImpl::WakeAround)
//   btDbvtBroadphase::m_deferedcollide       new pairs found once per step (BuildWorld)
//   gContactStartedCallback, gContactEndedCallback
//                                            set around each step to collect touches
//   btBroadphaseProxy::m_clientObject, m_collisionFilterGroup/Mask, m_aabbMin/Max
//                                            read, and the filter rewritten when a body
//                                            turns dynamic in place (ReleaseInPlace)
#pragma once

#include <BulletCollision/CollisionDispatch/btSimulationIslandManager.h>
#include <LinearMath/btScalar.h>
#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <vector>

static_assert(BT_BULLET_VERSION == 324,
              "the physics world was checked against Bullet 3.24 only (bullet_internals.h)");

namespace duckrail {

/// Bullet's world, stepping exactly as the base class does with less work where a level's
/// hundreds of sleeping bodies and joints make the base class's loops long (the overrides
/// below). It lets go of the contacts it predicted for fast bodies when it is destroyed: once
/// the manifold pool has run dry those come from the heap, and the base class leaves them there.
class DynamicsWorld final : public btDiscreteDynamicsWorld {
 public:
  /// Bullet's island building, walking the level's static colliders and frozen corpses once a
  /// step instead of twice. Bullet numbers the objects that are neither static nor kinematic,
  /// unites them, then walks every object again to store each one's island. Here the first walk
  /// already gives the static and kinematic objects the marks Bullet's second walk would (no
  /// island, no solver body: nothing between the walks reads them) and notes where the others
  /// lie, so the second walk visits only those. Island ids, the order of the islands' bodies
  /// and every object's marks are Bullet's.
  class Islands final : public btSimulationIslandManager {
   public:
    void updateActivationState(btCollisionWorld* world, btDispatcher* dispatcher) override;
    void storeIslandActivationState(btCollisionWorld* world) override;

   private:
    btAlignedObjectArray<int> numbered_;  // where each numbered object lies in the world's array
  };

  DynamicsWorld(btDispatcher* dispatcher, btBroadphaseInterface* broadphase,
                btConstraintSolver* solver, btCollisionConfiguration* config);
  ~DynamicsWorld() override { releasePredictiveContacts(); }

  /// A joint and the simulation island it is solved in (below 0: none, it is not solved).
  struct IslandJoint {
    int island = -1;
    btTypedConstraint* constraint = nullptr;
    bool operator==(const IslandJoint&) const = default;
  };
  /// Where one island's joints lie in the sorted list.
  struct IslandRun {
    std::int64_t sort = -1;  // the sort that found it (an older one: the island has none)
    int first = 0;
    int count = 0;
  };
  /// The joints of a step, sorted by island in exactly the base class's order, and the run of
  /// each island among them.
  struct SortedJoints {
    btAlignedObjectArray<IslandJoint> keys;    // in the world's order, as of the last sort
    btAlignedObjectArray<IslandJoint> fresh;   // in the world's order, as of this step
    btAlignedObjectArray<IslandJoint> sorted;  // by island
    std::vector<IslandRun> runs;               // by island
    std::int64_t steps = 0;                    // steps solved
    std::int64_t sorts = 0;  // of them, the steps whose joints had to be sorted again
  };
  const SortedJoints& Joints() const { return joints_; }

  /// Add and remove bodies as the base class does, keeping note of those added static.
  void addRigidBody(btRigidBody* body) override;
  void addRigidBody(btRigidBody* body, int group, int mask) override;
  void removeRigidBody(btRigidBody* body) override;
  /// Tells the motion state of each awake body that its body moved. The base class first
  /// works out a pose between the last two steps for it, which our motion states never read
  /// (see BodyMotionState): after a step they only note the body, and its pose is read from
  /// the body itself.
  void synchronizeMotionStates() override {
    if (m_synchronizeAllMotionStates) {
      btDiscreteDynamicsWorld::synchronizeMotionStates();
      return;
    }
    for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
      btRigidBody* body = m_nonStaticRigidBodies[i];
      if (!body->isActive() || body->isStaticOrKinematicObject() || !body->getMotionState())
        continue;
      body->getMotionState()->setWorldTransform(body->getWorldTransform());
    }
  }

 protected:
  /// Solves each awake island with its joints as the base class does, batch for batch and in
  /// the same order, so the simulation is the same to the last bit; but the base class sorts
  /// every joint by island each step and then searches the whole sorted list for each
  /// island's joints. Here the sort is redone only when some joint's island has changed, and
  /// each island finds its joints in one look.
  void solveConstraints(btContactSolverInfo& solverInfo) override;
  /// Lets the awake kinematic bodies note where they were, for the speed they move at. The
  /// base class looks through every collision object for them, the level's static colliders
  /// included; they are all among the moving bodies, unless a body was static when added.
  void saveKinematicState(btScalar timeStep) override;
  /// Counts down to sleep and puts bodies to sleep as the base class does, passing over the
  /// sleeping bodies held still (frozen corpses, carried limbs): all it would do to one of
  /// them is put it to sleep again.
  void updateActivationState(btScalar timeStep) override;

  /// Damps and predicts the awake bodies only. The base class does it for every dynamic body,
  /// asleep or not: a level's hundreds of corpses cost a prediction each step, yet a sleeping
  /// body has no velocity and its prediction stays its pose.
  void predictUnconstraintMotion(btScalar timeStep) override {
    for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
      btRigidBody* body = m_nonStaticRigidBodies[i];
      if (body->isStaticOrKinematicObject() || !body->isActive()) continue;
      body->applyDamping(timeStep);
      body->predictIntegratedTransform(timeStep, body->getInterpolationWorldTransform());
    }
  }

 private:
  Islands islands_;
  SortedJoints joints_;
  std::vector<btRigidBody*> staticBodies_;  // bodies that were static when added (not moving)
  // Islands too small to be worth a solver call of their own wait here for the next ones.
  btAlignedObjectArray<btCollisionObject*> batchBodies_;
  btAlignedObjectArray<btPersistentManifold*> batchManifolds_;
  btAlignedObjectArray<btTypedConstraint*> batchJoints_;
  friend class IslandSolver;
};

}  // namespace duckrail
