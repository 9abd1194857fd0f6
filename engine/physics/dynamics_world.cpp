// Bullet's world with a cheaper way from islands to their joints: the same work in the same
// order as the base class, found without searching.
#include <BulletCollision/CollisionDispatch/btSimulationIslandManager.h>

#include <algorithm>
#include <vector>

#include "engine/physics/physics_local.h"

namespace duckrail {

namespace {

/// The island a joint is solved in: its first body's, or its second's when the first is
/// static or kinematic (both: none). The base class orders joints by the same rule.
int IslandOf(const btTypedConstraint& joint) {
  const int a = joint.getRigidBodyA().getIslandTag();
  return a >= 0 ? a : joint.getRigidBodyB().getIslandTag();
}

struct ByIsland {
  bool operator()(const DynamicsWorld::IslandJoint& a, const DynamicsWorld::IslandJoint& b) const {
    return a.island < b.island;
  }
};

bool SameKeys(const btAlignedObjectArray<DynamicsWorld::IslandJoint>& a,
              const btAlignedObjectArray<DynamicsWorld::IslandJoint>& b) {
  if (a.size() != b.size()) return false;
  for (int i = 0; i < a.size(); ++i) {
    if (!(a[i] == b[i])) return false;
  }
  return true;
}

}  // namespace

/// Hands the islands to the solver: on their own when the world asks for it, else gathered
/// into batches until a batch holds more joints and contacts than the world's batch size.
class IslandSolver final : public btSimulationIslandManager::IslandCallback {
 public:
  IslandSolver(DynamicsWorld& world, const btContactSolverInfo& info)
      : world_(&world), info_(&info) {}

  void processIsland(btCollisionObject** bodies, int numBodies, btPersistentManifold** manifolds,
                     int numManifolds, int islandId) override {
    DynamicsWorld& w = *world_;
    btTypedConstraint** all = w.m_sortedConstraints.size() ? &w.m_sortedConstraints[0] : nullptr;
    if (islandId < 0) {
      // Islands not split: everything is solved at once.
      Solve(bodies, numBodies, manifolds, numManifolds, all, w.m_sortedConstraints.size());
      return;
    }
    btTypedConstraint** joints = nullptr;
    int numJoints = 0;
    const DynamicsWorld::SortedJoints& sorted = w.joints_;
    if (static_cast<std::size_t>(islandId) < sorted.runs.size()) {
      const DynamicsWorld::IslandRun& run = sorted.runs[static_cast<std::size_t>(islandId)];
      if (run.sort == sorted.sorts) {
        joints = all + run.first;
        numJoints = run.count;
      }
    }
    if (info_->m_minimumSolverBatchSize <= 1) {
      Solve(bodies, numBodies, manifolds, numManifolds, joints, numJoints);
      return;
    }
    for (int i = 0; i < numBodies; ++i) w.batchBodies_.push_back(bodies[i]);
    for (int i = 0; i < numManifolds; ++i) w.batchManifolds_.push_back(manifolds[i]);
    for (int i = 0; i < numJoints; ++i) w.batchJoints_.push_back(joints[i]);
    if (w.batchJoints_.size() + w.batchManifolds_.size() > info_->m_minimumSolverBatchSize)
      SolveBatch();
  }

  /// Solves what the batch holds (also when it is empty, as the base class does).
  void SolveBatch() {
    DynamicsWorld& w = *world_;
    Solve(w.batchBodies_.size() ? &w.batchBodies_[0] : nullptr, w.batchBodies_.size(),
          w.batchManifolds_.size() ? &w.batchManifolds_[0] : nullptr, w.batchManifolds_.size(),
          w.batchJoints_.size() ? &w.batchJoints_[0] : nullptr, w.batchJoints_.size());
    w.batchBodies_.resize(0);
    w.batchManifolds_.resize(0);
    w.batchJoints_.resize(0);
  }

 private:
  void Solve(btCollisionObject** bodies, int numBodies, btPersistentManifold** manifolds,
             int numManifolds, btTypedConstraint** joints, int numJoints) {
    DynamicsWorld& w = *world_;
    w.m_constraintSolver->solveGroup(bodies, numBodies, manifolds, numManifolds, joints, numJoints,
                                     *info_, w.getDebugDrawer(), w.m_dispatcher1);
  }

  DynamicsWorld* world_;
  const btContactSolverInfo* info_;
};

void DynamicsWorld::Islands::updateActivationState(btCollisionWorld* world,
                                                   btDispatcher* dispatcher) {
  btCollisionObjectArray& objects = world->getCollisionObjectArray();
  numbered_.resize(0);
  for (int i = 0; i < objects.size(); ++i) {
    btCollisionObject* object = objects[i];
    object->setHitFraction(btScalar(1));
    if (object->isStaticOrKinematicObject()) {
      object->setIslandTag(-1);
      object->setCompanionId(-2);
    } else {
      object->setIslandTag(numbered_.size());
      object->setCompanionId(-1);
      numbered_.push_back(i);
    }
  }
  initUnionFind(numbered_.size());
  findUnions(dispatcher, world);
}

void DynamicsWorld::Islands::storeIslandActivationState(btCollisionWorld* world) {
  btCollisionObjectArray& objects = world->getCollisionObjectArray();
  btUnionFind& unions = getUnionFind();
  for (int index = 0; index < numbered_.size(); ++index) {
    const int i = numbered_[index];
    objects[i]->setIslandTag(unions.find(index));
    unions.getElement(index).m_sz = i;
  }
}

DynamicsWorld::DynamicsWorld(btDispatcher* dispatcher, btBroadphaseInterface* broadphase,
                             btConstraintSolver* solver, btCollisionConfiguration* config)
    : btDiscreteDynamicsWorld(dispatcher, broadphase, solver, config) {
  // The base class made its own island manager; ours takes its place, with its settings.
  islands_.setSplitIslands(m_islandManager->getSplitIslands());
  if (m_ownsIslandManager) {
    m_islandManager->~btSimulationIslandManager();
    btAlignedFree(m_islandManager);
  }
  m_islandManager = &islands_;
  m_ownsIslandManager = false;
}

void DynamicsWorld::solveConstraints(btContactSolverInfo& solverInfo) {
  SortedJoints& s = joints_;
  ++s.steps;
  const int count = m_constraints.size();
  s.fresh.resize(count);
  for (int i = 0; i < count; ++i)
    s.fresh[i] = IslandJoint{IslandOf(*m_constraints[i]), m_constraints[i]};
  if (!SameKeys(s.fresh, s.keys)) {
    // The sort works from comparisons alone, so sorting the islands with their joints beside
    // them gives the order the base class's sort of the joints themselves gives.
    ++s.sorts;
    s.keys = s.fresh;
    s.sorted = s.keys;
    s.sorted.quickSort(ByIsland());
    m_sortedConstraints.resize(count);
    for (int i = 0; i < count; ++i) {
      const IslandJoint& key = s.sorted[i];
      m_sortedConstraints[i] = key.constraint;
      if (key.island < 0) continue;
      const auto island = static_cast<std::size_t>(key.island);
      if (island >= s.runs.size()) s.runs.resize(island + 1);
      IslandRun& run = s.runs[island];
      if (run.sort != s.sorts) run = IslandRun{s.sorts, i, 0};
      ++run.count;
    }
  }
  IslandSolver islands(*this, solverInfo);
  m_constraintSolver->prepareSolve(getNumCollisionObjects(), m_dispatcher1->getNumManifolds());
  m_islandManager->buildAndProcessIslands(m_dispatcher1, this, &islands);
  islands.SolveBatch();
  m_constraintSolver->allSolved(solverInfo, getDebugDrawer());
}

void DynamicsWorld::addRigidBody(btRigidBody* body) {
  if (body->getCollisionShape() && body->isStaticObject()) staticBodies_.push_back(body);
  btDiscreteDynamicsWorld::addRigidBody(body);
}

void DynamicsWorld::addRigidBody(btRigidBody* body, int group, int mask) {
  if (body->getCollisionShape() && body->isStaticObject()) staticBodies_.push_back(body);
  btDiscreteDynamicsWorld::addRigidBody(body, group, mask);
}

void DynamicsWorld::removeRigidBody(btRigidBody* body) {
  if (!staticBodies_.empty())
    staticBodies_.erase(std::remove(staticBodies_.begin(), staticBodies_.end(), body),
                        staticBodies_.end());
  btDiscreteDynamicsWorld::removeRigidBody(body);
}

void DynamicsWorld::saveKinematicState(btScalar timeStep) {
  // A body added static and made kinematic later is not among the moving ones.
  if (!staticBodies_.empty()) {
    btDiscreteDynamicsWorld::saveKinematicState(timeStep);
    return;
  }
  for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
    btRigidBody* body = m_nonStaticRigidBodies[i];
    if (body->getActivationState() != ISLAND_SLEEPING && body->isKinematicObject())
      body->saveKinematicState(timeStep);
  }
}

void DynamicsWorld::updateActivationState(btScalar timeStep) {
  const bool sleepAllowed = !gDisableDeactivation && gDeactivationTime != btScalar(0);
  for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
    btRigidBody* body = m_nonStaticRigidBodies[i];
    if (!body) continue;
    if (sleepAllowed && body->getActivationState() == ISLAND_SLEEPING &&
        body->isStaticOrKinematicObject())
      continue;
    body->updateDeactivation(timeStep);
    if (!body->wantsSleeping()) {
      if (body->getActivationState() != DISABLE_DEACTIVATION) body->setActivationState(ACTIVE_TAG);
    } else if (body->isStaticOrKinematicObject()) {
      body->setActivationState(ISLAND_SLEEPING);
    } else {
      if (body->getActivationState() == ACTIVE_TAG) body->setActivationState(WANTS_DEACTIVATION);
      if (body->getActivationState() == ISLAND_SLEEPING) {
        body->setAngularVelocity(btVector3(0, 0, 0));
        body->setLinearVelocity(btVector3(0, 0, 0));
      }
    }
  }
}

}  // namespace duckrail
