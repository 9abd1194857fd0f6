#include "engine/physics/physics_world.h"

#include <algorithm>
#include <cmath>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/run_state.h"
#include "engine/physics/physics_local.h"

namespace duckrail {
namespace {

// How hard limb joints push back at their limits (Bullet's default of 0.2 keeps ragdolls
// resting on the ground trembling).
constexpr float kLimbStopErp = 0.1f;
constexpr float kMinMass = 1e-4f;
constexpr int kSolverIterations = 6;
// The smallest contact and pair pools a world gets.
constexpr int kSmallestPool = 1024;
// A dynamic body that has stayed within this distance and turn of one pose for kRestTime is at
// rest, however its limbs tremble on the spot; an island whose bodies all rest goes to sleep.
constexpr float kRestDrift = 0.1f;
constexpr float kRestTurnDegrees = 5.0f;
constexpr float kRestTime = 0.5f;
// A kinematic body that jumps farther than this between two steps was placed there: no speed
// comes from the jump (a duck taken to the start of its path, a boss set above the last
// platform, would otherwise strike what lies there at thousands of units a second).
constexpr float kPlacementJump = 5.0f;
// Once its torso rests, a skeleton's limbs lose this share of their speed every step, so that
// limbs swinging or trembling against the ground settle too.
constexpr float kLimbSettleDamping = 0.2f;
// A skeleton whose heaviest body has rested this long sleeps whole, even if a limb caught in
// the ground still trembles: no limb can go anywhere its still torso does not.
constexpr float kSkeletonRestTime = 1.0f;

// The world collecting contacts during its step (steps never nest).
thread_local PhysicsWorldImpl* tCollector = nullptr;

void OnContactStarted(btPersistentManifold* const& manifold) {
  if (tCollector) tCollector->started.push_back(manifold);
}

void OnContactEnded(btPersistentManifold* const& manifold) {
  if (!tCollector) return;
  // A manifold that began in this very step was not touching before it.
  const auto& started = tCollector->started;
  if (std::find(started.begin(), started.end(), manifold) != started.end()) return;
  tCollector->lapsed.push_back(ManifoldPair{manifold, manifold->getBody0(), manifold->getBody1()});
}

glm::mat3 RotationScale(const glm::quat& rotation, const glm::vec3& scale) {
  glm::mat3 m = glm::mat3_cast(rotation);
  m[0] *= scale.x;
  m[1] *= scale.y;
  m[2] *= scale.z;
  return m;
}

glm::vec3 ColliderCenter(const Collider& c) {
  switch (c.Shape()) {
    case ColliderShape::Box:
      return static_cast<const BoxCollider&>(c).Center();
    case ColliderShape::Sphere:
      return static_cast<const SphereCollider&>(c).Center();
    case ColliderShape::Capsule:
      return static_cast<const CapsuleCollider&>(c).Center();
    case ColliderShape::ConvexHull:
      return glm::vec3(0.0f);
  }
  return glm::vec3(0.0f);
}

/// The world placement of a collider's shape: its frame moved to the scaled centre.
btTransform ShapePlacement(const Frame& frame, const glm::vec3& center) {
  return ToBt(frame.position + frame.linear * center, frame.rotation);
}

/// Lets Bullet pair only what our rules allow.
class PairFilter final : public btOverlapFilterCallback {
 public:
  explicit PairFilter(const PhysicsWorldImpl& world) : world_(&world) {}
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
    return world_->PairAllowed(*static_cast<const btCollisionObject*>(p0->m_clientObject),
                               *static_cast<const btCollisionObject*>(p1->m_clientObject));
  }

 private:
  const PhysicsWorldImpl* world_;
};

/// Whether two of the broadphase's bounds overlap (touching counts), as Bullet's own test
/// tells it, but as one expression without a branch for each of its six compares: which way
/// each goes is hard to foretell, and mispredicted branches were most of a box query's time.
inline bool Meets(const btDbvtVolume& a, const btDbvtVolume& b) {
  const btVector3& aMin = a.Mins();
  const btVector3& aMax = a.Maxs();
  const btVector3& bMin = b.Mins();
  const btVector3& bMax = b.Maxs();
  const int x = static_cast<int>(aMin.x() <= bMax.x()) & static_cast<int>(aMax.x() >= bMin.x());
  const int y = static_cast<int>(aMin.y() <= bMax.y()) & static_cast<int>(aMax.y() >= bMin.y());
  const int z = static_cast<int>(aMin.z() <= bMax.z()) & static_cast<int>(aMax.z() >= bMin.z());
  return (x & y & z) != 0;
}

/// Wakes a dynamic body whose bounds a moved static collider touches.
void WakeTouched(PhysicsWorldImpl& world, btCollisionObject& object) {
  if (object.getInternalType() != btCollisionObject::CO_RIGID_BODY) return;
  const bool frozen =
      object.getUserIndex2() == kKindBody && world.bodies[object.getUserIndex()].frozen;
  if (frozen) {
    world.Activate(object);
  } else if (!object.isStaticOrKinematicObject()) {
    object.activate(false);
  } else {
    return;
  }
  // It may be pushed by what moved: its rest is measured again.
  if (object.getUserIndex2() == kKindBody) world.bodies[object.getUserIndex()].restFor = -1.0f;
}

}  // namespace

namespace {

// The run's layer matrix: bit b of entry a is set when layers a and b do not collide.
struct LayerMatrix {
  std::uint32_t ignored[32] = {};
};

}  // namespace

std::uint32_t* IgnoredLayers() {
  return RunState::Current().Get<LayerMatrix>().ignored;
}

namespace {

/// Composes `f` with the local poses of `chain[count - 1]` down to `chain[0]` (a chain listed
/// from a transform up towards the root).
void ComposeDown(Frame& f, const Transform* const* chain, int count) {
  for (int i = count - 1; i >= 0; --i) {
    const Transform& t = *chain[i];
    f.position += f.linear * t.LocalPosition();
    f.rotation = glm::normalize(f.rotation * t.LocalRotation());
    f.scale *= t.LocalScale();
    f.linear = f.linear * RotationScale(t.LocalRotation(), t.LocalScale());
  }
}

}  // namespace

Frame WorldFrame(const Transform& transform) {
  const Transform* chain[64];
  int count = 0;
  for (const Transform* t = &transform; t && count < 64; t = t->Parent()) chain[count++] = t;
  Frame f;
  const Transform& root = *chain[count - 1];
  f.position = root.LocalPosition();
  f.rotation = root.LocalRotation();
  f.scale = root.LocalScale();
  f.linear = RotationScale(f.rotation, f.scale);
  ComposeDown(f, chain, count - 1);
  return f;
}

Frame FrameIn(const Transform& transform, const Transform& ancestor,
              const glm::vec3& ancestorScale) {
  const Transform* chain[64];
  int count = 0;
  for (const Transform* t = &transform; t && t != &ancestor && count < 64; t = t->Parent())
    chain[count++] = t;
  Frame f;
  f.scale = ancestorScale;
  f.linear = glm::mat3(glm::vec3(ancestorScale.x, 0, 0), glm::vec3(0, ancestorScale.y, 0),
                       glm::vec3(0, 0, ancestorScale.z));
  ComposeDown(f, chain, count);
  return f;
}

bool SamePlace(const Pose& a, const glm::vec3& position, const glm::quat& rotation) {
  const glm::vec3 d = glm::abs(a.position - position);
  const glm::vec3 m = glm::abs(position);
  const float tol = 1e-5f * std::max({1.0f, m.x, m.y, m.z});
  if (d.x > tol || d.y > tol || d.z > tol) return false;
  const float sign = glm::dot(a.rotation, rotation) < 0.0f ? -1.0f : 1.0f;
  const glm::quat q = a.rotation - sign * rotation;
  constexpr float kRotTol = 1e-5f;
  return std::abs(q.x) <= kRotTol && std::abs(q.y) <= kRotTol && std::abs(q.z) <= kRotTol &&
         std::abs(q.w) <= kRotTol;
}

bool SameScale(const glm::vec3& a, const glm::vec3& b) {
  const glm::vec3 d = glm::abs(a - b);
  const glm::vec3 m = glm::abs(a);
  const float tol = 1e-5f * std::max({1.0f, m.x, m.y, m.z});
  return d.x <= tol && d.y <= tol && d.z <= tol;
}

// ---- the world ------------------------------------------------------------------------------

PhysicsWorldImpl::PhysicsWorldImpl(PhysicsWorld& o, Scene& s)
    : owner(&o), scene(&s), gravity(Physics::Gravity()) {
  emptyShape = std::make_unique<btEmptyShape>();
  syncStamp = Transform::ChangeCounter();
  parentStamp = Transform::ParentChangeCounter();
}

void PhysicsWorldImpl::BuildWorld() {
  // Built when the scene's first physics components are flushed, so a scene without physics
  // costs nothing, and with pools sized to what is there (Bullet's default is 4,096 of each).
  // Bullet takes from the heap once a pool runs dry, so a scene that grows later still works;
  // the floor leaves room for what a level spawns while it runs (ducks and their ragdolls).
  int objects = 0;
  for (const ColliderRec& c : colliders) objects += c.collider != nullptr;
  for (const BodyRec& b : bodies) objects += b.body != nullptr;
  const int pool = std::clamp(2 * objects, kSmallestPool, 4096);
  btDefaultCollisionConstructionInfo info;
  info.m_defaultMaxPersistentManifoldPoolSize = pool;
  info.m_defaultMaxCollisionAlgorithmPoolSize = pool;
  config = std::make_unique<btDefaultCollisionConfiguration>(info);
  dispatcher = std::make_unique<btCollisionDispatcher>(config.get());
  broadphase = std::make_unique<btDbvtBroadphase>();
  solver = std::make_unique<btSequentialImpulseConstraintSolver>();
  world = std::make_unique<DynamicsWorld>(dispatcher.get(), broadphase.get(), solver.get(),
                                          config.get());
  world->setGravity(ToBt(gravity));
  // Sleeping and unmoved objects keep their bounds; moved ones are updated where they move.
  world->setForceUpdateAllAabbs(false);
  // New pairs are looked for once per step, moved bounds against the rest in one pass, instead
  // of each moved bound on its own as it moves (hundreds of carried limbs move every step).
  broadphase->m_deferedcollide = true;
  // Six solver passes (with split impulse, on by default) keep ragdolls on their joints, resting
  // and falling asleep; Bullet's default ten cost more in a busy step for no visible gain.
  world->getSolverInfo().m_numIterations = kSolverIterations;
  filter = std::make_unique<PairFilter>(*this);
  broadphase->getOverlappingPairCache()->setOverlapFilterCallback(filter.get());
}

PhysicsWorldImpl::~PhysicsWorldImpl() {
  // Components still registered (objects kept across a scene load) are let go.
  for (JointRec& j : joints) {
    if (!j.joint) continue;
    if (j.constraint) world->removeConstraint(j.constraint.get());
    j.constraint.reset();
    j.joint->world_ = nullptr;
    j.joint->slot_ = -1;
  }
  for (ColliderRec& c : colliders) {
    if (!c.collider) continue;
    if (c.object) world->removeCollisionObject(c.object.get());
    c.object.reset();
    c.collider->world_ = nullptr;
    c.collider->slot_ = -1;
  }
  for (BodyRec& b : bodies) {
    if (!b.body) continue;
    if (b.inWorld) world->removeRigidBody(b.rb.get());
    b.rb.reset();
    b.body->world_ = nullptr;
    b.body->slot_ = -1;
  }
  world.reset();
  bodies.Clear();
  colliders.Clear();
  retiredShapes.clear();
}

void PhysicsWorldImpl::QueueCollider(int slot) {
  ColliderRec& c = colliders[slot];
  if (!c.queued) {
    c.queued = true;
    dirtyColliders.push_back(slot);
  }
  dirty = true;
}

void PhysicsWorldImpl::QueueBody(int slot) {
  BodyRec& b = bodies[slot];
  if (!b.queued) {
    b.queued = true;
    dirtyBodies.push_back(slot);
  }
  dirty = true;
}

void PhysicsWorldImpl::QueueJoint(int slot) {
  JointRec& j = joints[slot];
  if (!j.queued) {
    j.queued = true;
    dirtyJoints.push_back(slot);
  }
  dirty = true;
}

int PhysicsWorldImpl::BodySlotOf(const RigidBody* body) const {
  return body && body->world_ == owner ? body->slot_ : -1;
}

int PhysicsWorldImpl::FindOwner(const Collider& collider) const {
  for (const Transform* t = &collider.GetTransform(); t; t = t->Parent()) {
    for (const auto& component : t->Owner().Components()) {
      if (auto* body = dynamic_cast<const RigidBody*>(component.get())) {
        const int slot = BodySlotOf(body);
        if (slot >= 0) return slot;
      }
    }
  }
  return -1;
}

// ---- registration ---------------------------------------------------------------------------

void PhysicsWorldImpl::AddCollider(Collider& collider) {
  if (collider.world_) return;
  const int slot = colliders.Add();
  ColliderRec& c = colliders[slot];
  c.collider = &collider;
  c.transform = &collider.GetTransform();
  Mirror(*c.transform, 2 * slot + 1);
  collider.world_ = owner;
  collider.slot_ = slot;
  QueueCollider(slot);
}

void PhysicsWorldImpl::DetachCollider(int slot) {
  ColliderRec& c = colliders[slot];
  switch (c.mode) {
    case ColliderMode::Static:
    case ColliderMode::Trigger:
      if (c.object) world->removeCollisionObject(c.object.get());
      c.object.reset();
      if (c.mode == ColliderMode::Trigger && c.body >= 0) {
        auto& list = bodies[c.body].triggers;
        list.erase(std::remove(list.begin(), list.end(), slot), list.end());
      }
      break;
    case ColliderMode::Direct:
    case ColliderMode::Child:
    case ColliderMode::Pending:
      if (c.body >= 0) {
        BodyRec& b = bodies[c.body];
        auto& list = b.solids;
        if (std::find(list.begin(), list.end(), slot) != list.end()) {
          list.erase(std::remove(list.begin(), list.end(), slot), list.end());
          b.shapeDirty = true;
          QueueBody(c.body);
        }
      }
      break;
    case ColliderMode::Inert:
      break;
  }
  c.mode = ColliderMode::Pending;
  c.body = -1;
  c.child = -1;
}

void PhysicsWorldImpl::RemoveCollider(Collider& collider) {
  if (collider.world_ != owner || collider.slot_ < 0) return;
  const int slot = collider.slot_;
  DetachCollider(slot);
  ColliderRec& c = colliders[slot];
  // A body may still use the shape until it is rebuilt at the next flush.
  if (c.shape) retiredShapes.push_back(std::move(c.shape));
  Unmirror(*c.transform, 2 * slot + 1);
  colliders.Free(slot);
  collider.world_ = nullptr;
  collider.slot_ = -1;
  dirty = true;
}

void PhysicsWorldImpl::ColliderChanged(Collider& collider) {
  if (collider.world_ != owner || collider.slot_ < 0) return;
  colliders[collider.slot_].shapeDirty = true;
  QueueCollider(collider.slot_);
}

void PhysicsWorldImpl::AddBody(RigidBody& body) {
  if (body.world_) return;
  const int slot = bodies.Add();
  BodyRec& b = bodies[slot];
  b.body = &body;
  b.transform = &body.GetTransform();
  Mirror(*b.transform, 2 * slot);
  body.world_ = owner;
  body.slot_ = slot;
  QueueBody(slot);
  // Colliders below that belonged to a farther body, or to none, may come to this one.
  for (Collider* c : body.Owner().GetComponentsInChildren<Collider>(true)) {
    if (c->world_ == owner && c->slot_ >= 0) QueueCollider(c->slot_);
  }
  // Joints waiting for a body are tried again at the flush.
  bodiesAdded = true;
}

void PhysicsWorldImpl::RemoveFromWorld(BodyRec& b) {
  if (b.inWorld) world->removeRigidBody(b.rb.get());
  b.inWorld = false;
}

void PhysicsWorldImpl::RemoveBody(RigidBody& body) {
  if (body.world_ != owner || body.slot_ < 0) return;
  const int slot = body.slot_;
  BodyRec& b = bodies[slot];
  const std::vector<int> held = b.joints;
  for (int j : held) {
    DestroyConstraint(j);
    QueueJoint(j);
  }
  RemoveFromWorld(b);
  // Its colliders look for another body (or become static) at the next flush.
  const std::vector<int> solids = b.solids;
  const std::vector<int> triggers = b.triggers;
  for (int c : solids) {
    ColliderRec& rec = colliders[c];
    rec.mode = ColliderMode::Pending;
    rec.body = -1;
    rec.child = -1;
    QueueCollider(c);
  }
  for (int c : triggers) {
    ColliderRec& rec = colliders[c];
    rec.body = -1;
    QueueCollider(c);
  }
  b.rb.reset();
  b.motion.reset();
  b.compound.reset();
  Unmirror(*b.transform, 2 * slot);
  if (b.frozen) frozenLeft = true;
  bodies.Free(slot);
  awake.erase(std::remove(awake.begin(), awake.end(), slot), awake.end());
  body.world_ = nullptr;
  body.slot_ = -1;
  dirty = true;
}

void PhysicsWorldImpl::BodyChanged(RigidBody& body, bool mode) {
  const int slot = BodySlotOf(&body);
  if (slot < 0) return;
  BodyRec& b = bodies[slot];
  if (mode) b.modeDirty = true;
  b.propsDirty = true;
  QueueBody(slot);
}

void PhysicsWorldImpl::AddJoint(Joint& joint) {
  if (joint.world_) return;
  const int slot = joints.Add();
  JointRec& j = joints[slot];
  j.joint = &joint;
  joint.world_ = owner;
  joint.slot_ = slot;
  QueueJoint(slot);
}

void PhysicsWorldImpl::AnchorChanged(int slot) {
  // A shapeless body's gravity depends on whether a joint holds it.
  if (slot < 0) return;
  BodyRec& b = bodies[slot];
  if (!b.body || !b.rb || b.rb->getCollisionShape() != emptyShape.get()) return;
  ApplyBodyProps(b);
  Activate(*b.rb);
  MarkAwake(slot);
}

void PhysicsWorldImpl::DestroyConstraint(int slot) {
  JointRec& j = joints[slot];
  if (!j.constraint) return;
  world->removeConstraint(j.constraint.get());
  j.constraint.reset();
  skeletonsDirty = true;
  dirty = true;
  for (int side : {j.bodyA, j.bodyB}) {
    if (side < 0) continue;
    auto& list = bodies[side].joints;
    list.erase(std::remove(list.begin(), list.end(), slot), list.end());
    AnchorChanged(side);
    // What the joint held may have been asleep: a limb hanging still falls once it is let go.
    if (bodies[side].rb) {
      Activate(*bodies[side].rb);
      MarkAwake(side);
    }
  }
  j.bodyA = -1;
  j.bodyB = -1;
}

void PhysicsWorldImpl::RemoveJoint(Joint& joint) {
  if (joint.world_ != owner || joint.slot_ < 0) return;
  const int slot = joint.slot_;
  DestroyConstraint(slot);
  joints.Free(slot);
  joint.world_ = nullptr;
  joint.slot_ = -1;
}

void PhysicsWorldImpl::JointChanged(Joint& joint) {
  if (joint.world_ != owner || joint.slot_ < 0) return;
  DestroyConstraint(joint.slot_);
  QueueJoint(joint.slot_);
}

BodyRec* PhysicsWorldImpl::Body(const RigidBody& body) {
  const int slot = BodySlotOf(&body);
  if (slot < 0) return nullptr;
  Flush();
  BodyRec& b = bodies[slot];
  return b.rb ? &b : nullptr;
}

void PhysicsWorldImpl::MarkAwake(int slot, bool disturbed) {
  BodyRec& b = bodies[slot];
  if (disturbed) b.restFor = -1.0f;
  if (b.awakeMark == awakeEpoch) return;
  b.awakeMark = awakeEpoch;
  awake.push_back(slot);
}

// ---- flush ----------------------------------------------------------------------------------

void PhysicsWorldImpl::Flush() {
  if (!dirty) return;
  if (!world) BuildWorld();
  // Colliders first (they tell their bodies to rebuild), then bodies, then joints; a pass may
  // queue work for a later kind, never for an earlier one.
  while (!dirtyColliders.empty()) {
    const std::vector<int> list = std::move(dirtyColliders);
    dirtyColliders.clear();
    for (int slot : list) FlushCollider(slot);
  }
  while (!dirtyBodies.empty()) {
    const std::vector<int> list = std::move(dirtyBodies);
    dirtyBodies.clear();
    for (int slot : list) FlushBody(slot);
  }
  if (bodiesAdded) {
    bodiesAdded = false;
    for (int j = 0; j < joints.Size(); ++j) {
      if (joints[j].joint && !joints[j].constraint) QueueJoint(j);
    }
  }
  while (!dirtyJoints.empty()) {
    const std::vector<int> list = std::move(dirtyJoints);
    dirtyJoints.clear();
    for (int slot : list) FlushJoint(slot);
  }
  retiredShapes.clear();
  if (skeletonsDirty) GroupSkeletons();
  dirty = false;
}

void PhysicsWorldImpl::GroupSkeletons() {
  skeletonsDirty = false;
  std::vector<int> parent(static_cast<std::size_t>(bodies.Size()));
  for (std::size_t i = 0; i < parent.size(); ++i) parent[i] = static_cast<int>(i);
  auto find = [&](int x) {
    while (parent[static_cast<std::size_t>(x)] != x) x = parent[static_cast<std::size_t>(x)];
    return x;
  };
  for (const JointRec& j : joints) {
    if (!j.constraint || j.bodyA < 0 || j.bodyB < 0 || j.joint->EnableCollision()) continue;
    parent[static_cast<std::size_t>(find(j.bodyA))] = find(j.bodyB);
  }
  std::vector<int> heaviest(parent.size(), -1);
  for (int i = 0; i < bodies.Size(); ++i) {
    BodyRec& b = bodies[i];
    b.skeleton = b.body && !b.joints.empty() ? find(i) : -1;
    if (b.skeleton < 0) continue;
    int& top = heaviest[static_cast<std::size_t>(b.skeleton)];
    if (top < 0 || bodies[top].body->Mass() < b.body->Mass()) top = i;
  }
  for (BodyRec& b : bodies) {
    b.torso = b.skeleton >= 0 ? heaviest[static_cast<std::size_t>(b.skeleton)] : -1;
    if (b.rb) b.rb->setCcdMotionThreshold(b.ccdThreshold);
  }
  // The skeletons start whole again: every joint on, every swept test back.
  skeletons.clear();
  std::vector<int> index(parent.size(), -1);
  for (int i = 0; i < bodies.Size(); ++i) {
    const BodyRec& b = bodies[i];
    if (b.torso < 0) continue;
    int& k = index[static_cast<std::size_t>(b.torso)];
    if (k < 0) {
      k = static_cast<int>(skeletons.size());
      skeletons.emplace_back().torso = b.torso;
    }
    skeletons[static_cast<std::size_t>(k)].bodies.push_back(i);
  }
  for (int j = 0; j < joints.Size(); ++j) {
    JointRec& rec = joints[j];
    if (!rec.constraint) continue;
    rec.constraint->setEnabled(true);
    if (rec.bodyA < 0 || rec.bodyB < 0 || rec.joint->EnableCollision()) continue;
    const int torso = bodies[rec.bodyA].torso;
    if (torso >= 0 && torso == bodies[rec.bodyB].torso)
      skeletons[static_cast<std::size_t>(index[static_cast<std::size_t>(torso)])].joints.push_back(
          j);
  }
}

namespace {

/// Looks for anything in a box that one of a skeleton's bodies could touch.
struct ObstacleCallback final : btBroadphaseAabbCallback {
  ObstacleCallback(const PhysicsWorldImpl& world, const SkeletonRec& skeleton)
      : world_(&world), skeleton_(&skeleton) {}
  bool process(const btBroadphaseProxy* proxy) override {
    const auto& object = *static_cast<const btCollisionObject*>(proxy->m_clientObject);
    if (object.getUserIndex2() == kKindBody &&
        world_->bodies[object.getUserIndex()].torso == skeleton_->torso)
      return true;  // one of its own
    for (int slot : skeleton_->bodies) {
      if (world_->PairAllowed(object, *world_->bodies[slot].rb)) {
        found = true;
        return false;
      }
    }
    return true;
  }
  bool found = false;

 private:
  const PhysicsWorldImpl* world_;
  const SkeletonRec* skeleton_;
};

}  // namespace

bool PhysicsWorldImpl::Coasting(const SkeletonRec& s, float dt) const {
  // A ragdoll let go in mid-air falls in one piece: every body has the same velocity and none
  // spins, so its joints have nothing to hold, yet the solver would work through them every
  // step of the fall. They stay off until a body speeds or spins apart from the torso (a push,
  // a throw) or the skeleton comes within two steps' travel of anything it could touch.
  constexpr float kCoastDrift = 0.02f;  // units per second apart from the torso
  constexpr float kCoastSpin = 0.02f;   // radians per second
  constexpr float kCoastMargin = 0.1f;  // units kept clear beyond two steps' travel
  const BodyRec& torso = bodies[s.torso];
  if (!torso.rb || !torso.rb->isActive()) return false;
  const btVector3 velocity = torso.rb->getLinearVelocity();
  btVector3 low(0, 0, 0), high(0, 0, 0);
  bool first = true;
  for (int slot : s.bodies) {
    const BodyRec& b = bodies[slot];
    if (!b.rb || !b.inWorld || b.body->IsKinematic() || !b.rb->getBroadphaseHandle()) return false;
    if ((b.rb->getLinearVelocity() - velocity).length2() > kCoastDrift * kCoastDrift ||
        b.rb->getAngularVelocity().length2() > kCoastSpin * kCoastSpin)
      return false;
    const btBroadphaseProxy& proxy = *b.rb->getBroadphaseHandle();
    if (first) {
      low = proxy.m_aabbMin;
      high = proxy.m_aabbMax;
      first = false;
    } else {
      low.setMin(proxy.m_aabbMin);
      high.setMax(proxy.m_aabbMax);
    }
  }
  const btVector3 reach =
      velocity.absolute() * (2.0f * dt) + btVector3(kCoastMargin, kCoastMargin, kCoastMargin);
  ObstacleCallback obstacles(*this, s);
  broadphase->aabbTest(low - reach, high + reach, obstacles);
  return !obstacles.found;
}

void PhysicsWorldImpl::CoastSkeletons(float dt) {
  for (SkeletonRec& s : skeletons) {
    const bool coasting = Coasting(s, dt);
    if (coasting == s.coasting) continue;
    s.coasting = coasting;
    for (int j : s.joints) joints[j].constraint->setEnabled(!coasting);
    // Nothing lies within two steps of a coasting skeleton: its bodies need no swept tests.
    for (int slot : s.bodies) {
      BodyRec& b = bodies[slot];
      if (b.rb) b.rb->setCcdMotionThreshold(coasting ? 0.0f : b.ccdThreshold);
    }
  }
}

void PhysicsWorldImpl::BuildShape(ColliderRec& c, const glm::vec3& scale) {
  if (c.shape) retiredShapes.push_back(std::move(c.shape));
  const glm::vec3 s = glm::abs(scale);
  const Collider& collider = *c.collider;
  constexpr float kMinSize = 1e-3f;
  switch (collider.Shape()) {
    case ColliderShape::Box: {
      const glm::vec3 half =
          glm::max(glm::abs(static_cast<const BoxCollider&>(collider).Size()) * s * 0.5f,
                   glm::vec3(kMinSize));
      auto box = std::make_unique<btBoxShape>(ToBt(half));
      box->setMargin(std::min(0.04f, 0.2f * std::min({half.x, half.y, half.z})));
      c.shape = std::move(box);
      break;
    }
    case ColliderShape::Sphere: {
      const float r = std::max(std::abs(static_cast<const SphereCollider&>(collider).Radius()) *
                                   std::max({s.x, s.y, s.z}),
                               kMinSize);
      c.shape = std::make_unique<btSphereShape>(r);
      break;
    }
    case ColliderShape::Capsule: {
      const auto& capsule = static_cast<const CapsuleCollider&>(collider);
      const int axis = static_cast<int>(capsule.Direction());
      const float radial = axis == 0   ? std::max(s.y, s.z)
                           : axis == 1 ? std::max(s.x, s.z)
                                       : std::max(s.x, s.y);
      const float r = std::max(std::abs(capsule.Radius()) * radial, kMinSize);
      const float length = std::max(std::abs(capsule.Height()) * s[axis] - 2.0f * r, 0.0f);
      if (axis == 0)
        c.shape = std::make_unique<btCapsuleShapeX>(r, length);
      else if (axis == 1)
        c.shape = std::make_unique<btCapsuleShape>(r, length);
      else
        c.shape = std::make_unique<btCapsuleShapeZ>(r, length);
      break;
    }
    case ColliderShape::ConvexHull: {
      const auto& mesh = static_cast<const MeshCollider&>(collider);
      if (!mesh.Convex()) {
        Log::Warning("mesh collider on \"{}\": only convex hulls are supported; using the hull",
                     collider.Owner().Name());
      }
      std::string why;
      const std::vector<glm::vec3> points = mesh.HullPoints(&why);
      if (points.size() < 4) {
        Log::Warning("mesh collider on \"{}\": {}; it collides with nothing",
                     collider.Owner().Name(), why.empty() ? "fewer than 4 hull points" : why);
        break;
      }
      auto hull = std::make_unique<btConvexHullShape>();
      const auto known = std::find_if(hulls.begin(), hulls.end(),
                                      [&](const HullRec& h) { return h.points == points; });
      if (known != hulls.end()) {
        for (const btVector3& p : known->hull) hull->addPoint(p, false);
        hull->recalcLocalAabb();
      } else {
        for (const glm::vec3& p : points) hull->addPoint(ToBt(p), false);
        hull->recalcLocalAabb();
        hull->optimizeConvexHull();
        constexpr std::size_t kKeptHulls = 16;
        if (hulls.size() < kKeptHulls) {
          const btVector3* kept = hull->getUnscaledPoints();
          hulls.push_back(
              HullRec{points, std::vector<btVector3>(kept, kept + hull->getNumPoints())});
        }
      }
      hull->setLocalScaling(ToBt(glm::max(s, glm::vec3(kMinSize))));
      hull->setMargin(0.01f);
      c.shape = std::move(hull);
      break;
    }
  }
  c.shapeDirty = false;
}

void PhysicsWorldImpl::AttachCollider(int slot, int body, bool trigger) {
  ColliderRec& c = colliders[slot];
  c.body = body;
  if (!c.shape) {
    c.mode = ColliderMode::Inert;
    return;
  }
  if (body >= 0 && !trigger) {
    c.mode = ColliderMode::Pending;  // the body decides: direct shape or compound child
    BodyRec& b = bodies[body];
    b.solids.push_back(slot);
    b.shapeDirty = true;
    QueueBody(body);
    return;
  }
  const Frame frame = WorldFrame(*c.transform);
  auto object = std::make_unique<btCollisionObject>();
  object->setCollisionShape(c.shape.get());
  object->setWorldTransform(ShapePlacement(frame, ColliderCenter(*c.collider)));
  object->setUserIndex(slot);
  object->setUserIndex2(kKindColliderObject);
  if (trigger) {
    object->setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT |
                              btCollisionObject::CF_NO_CONTACT_RESPONSE);
    c.mode = ColliderMode::Trigger;
    if (body >= 0) bodies[body].triggers.push_back(slot);
    // Awake for the first step, so it finds what it was placed over.
    activeTriggers.push_back(slot);
  } else {
    object->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
    c.mode = ColliderMode::Static;
  }
  world->addCollisionObject(object.get());
  if (!trigger) object->setActivationState(ISLAND_SLEEPING);
  c.synced = Pose{frame.position, frame.rotation, frame.scale};
  c.object = std::move(object);
  btVector3 min, max;
  c.object->getCollisionShape()->getAabb(c.object->getWorldTransform(), min, max);
  WakeAround(min, max);
}

void PhysicsWorldImpl::FlushCollider(int slot) {
  ColliderRec& c = colliders[slot];
  c.queued = false;
  if (!c.collider) return;
  const int body = FindOwner(*c.collider);
  const bool trigger = c.collider->IsTrigger();
  const bool placed = c.mode != ColliderMode::Pending && c.mode != ColliderMode::Inert;
  if (placed && !c.shapeDirty && c.body == body && trigger == (c.mode == ColliderMode::Trigger))
    return;
  DetachCollider(slot);
  if (c.shapeDirty || !c.shape) BuildShape(c, WorldFrame(*c.transform).scale);
  AttachCollider(slot, body, trigger);
}

void PhysicsWorldImpl::RebuildBodyShape(BodyRec& b) {
  b.compound.reset();
  const Frame frame = WorldFrame(*b.transform);
  btCollisionShape* shape = emptyShape.get();
  if (b.solids.size() == 1) {
    ColliderRec& c = colliders[b.solids[0]];
    if (c.transform == b.transform && ColliderCenter(*c.collider) == glm::vec3(0.0f)) {
      c.mode = ColliderMode::Direct;
      c.child = -1;
      c.synced = Pose{frame.position, frame.rotation, frame.scale};
      shape = c.shape.get();
    }
  }
  if (shape == emptyShape.get() && !b.solids.empty()) {
    b.compound = std::make_unique<btCompoundShape>(b.solids.size() > 4);
    for (std::size_t i = 0; i < b.solids.size(); ++i) {
      ColliderRec& c = colliders[b.solids[i]];
      const Frame cf = FrameIn(*c.transform, *b.transform, frame.scale);
      const btTransform local = ShapePlacement(cf, ColliderCenter(*c.collider));
      b.compound->addChildShape(local, c.shape.get());
      c.mode = ColliderMode::Child;
      c.child = static_cast<int>(i);
      c.synced = Pose{ToGlm(local.getOrigin()), ToGlm(local.getRotation()), cf.scale};
      c.placed = Transform::ChangeCounter();
    }
    shape = b.compound.get();
  }
  b.rb->setCollisionShape(shape);
  b.synced.scale = frame.scale;
  // Continuous collision for fast bodies, sized by the shape's smallest half extent.
  btVector3 min, max;
  shape->getAabb(btTransform::getIdentity(), min, max);
  const btVector3 half = (max - min) * 0.5f;
  const float extent = std::max(std::min({half.x(), half.y(), half.z()}), 0.01f);
  b.ccdThreshold = shape != emptyShape.get() ? extent : 0.0f;
  b.rb->setCcdMotionThreshold(b.ccdThreshold);
  b.rb->setCcdSweptSphereRadius(extent * 0.9f);
  b.shapeDirty = false;
}

void PhysicsWorldImpl::ApplyBodyProps(BodyRec& b) {
  RigidBody& body = *b.body;
  btRigidBody& rb = *b.rb;
  const float mass = std::max(body.Mass(), kMinMass);
  int flags = rb.getCollisionFlags() &
              ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT);
  if (b.frozen) frozenLeft = true;
  b.frozen = false;
  if (body.IsKinematic()) {
    rb.setMassProps(0.0f, btVector3(0, 0, 0));
    // Kinematic bodies stay out of the static set so that they keep their place in Bullet's
    // list of moving bodies when released.
    rb.setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
    rb.setInterpolationWorldTransform(rb.getWorldTransform());
    b.motion->SetPose(rb.getWorldTransform());
  } else {
    btVector3 inertia(0, 0, 0);
    const btCollisionShape* shape = rb.getCollisionShape();
    if (shape == emptyShape.get()) {
      inertia = btVector3(1, 1, 1) * (mass / 6.0f);
    } else {
      shape->calculateLocalInertia(mass, inertia);
    }
    rb.setMassProps(mass, inertia);
    rb.setCollisionFlags(flags);
    if (b.wasKinematic) {
      // A released body starts at rest.
      rb.setLinearVelocity(btVector3(0, 0, 0));
      rb.setAngularVelocity(btVector3(0, 0, 0));
      rb.setInterpolationWorldTransform(rb.getWorldTransform());
    }
  }
  b.wasKinematic = body.IsKinematic();
  rb.updateInertiaTensor();
  if (Adrift(b)) {
    // Nothing can touch it and nothing holds it: under gravity it would fall for ever (a boss
    // whose own collider is off while its limbs lie on the ground). It stays where it is.
    rb.setLinearVelocity(btVector3(0, 0, 0));
    rb.setAngularVelocity(btVector3(0, 0, 0));
  }
  if (body.UseGravity() && !body.IsKinematic() && !Adrift(b)) {
    rb.setFlags(rb.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
    rb.setGravity(world->getGravity());
  } else {
    rb.setFlags(rb.getFlags() | BT_DISABLE_WORLD_GRAVITY);
    rb.setGravity(btVector3(0, 0, 0));
  }
  rb.setDamping(std::clamp(body.Drag(), 0.0f, 1.0f), std::clamp(body.AngularDrag(), 0.0f, 1.0f));
  rb.setSleepingThresholds(body.SleepVelocity(), body.SleepAngularVelocity());
  rb.setRollingFriction(body.RollingFriction());
  rb.setSpinningFriction(body.RollingFriction());
  b.propsDirty = false;
}

void PhysicsWorldImpl::InsertBody(BodyRec& b) {
  world->addRigidBody(b.rb.get());
  b.inWorld = true;
  // addRigidBody gives gravity to dynamic bodies; ours decide for themselves.
  if (!b.body->UseGravity() || b.body->IsKinematic() || Adrift(b))
    b.rb->setGravity(btVector3(0, 0, 0));
  else
    b.rb->setGravity(world->getGravity());
  if (Idle(b))
    b.rb->setActivationState(ISLAND_SLEEPING);
  else
    Activate(*b.rb);
  MarkAwake(bodies.SlotOf(b));
}

bool PhysicsWorldImpl::ReleaseInPlace(BodyRec& b) {
  // Taking a body out of Bullet's world and putting it back scans every broadphase pair twice,
  // and a shot duck lets go of all its limbs in one frame. A body that only turns dynamic keeps
  // its proxy: it gets a dynamic body's filter, and it joins the bounds that are paired again
  // in the coming step, which finds what it may now touch (static colliders, kinematic bodies).
  // Turning kinematic still re-adds the body, which drops the pairs it may no longer have.
  btBroadphaseProxy* proxy = b.rb->getBroadphaseHandle();
  if (!b.inWorld || !proxy || b.body->IsKinematic() || !b.wasKinematic) return false;
  ApplyBodyProps(b);
  proxy->m_collisionFilterGroup = btBroadphaseProxy::DefaultFilter;
  proxy->m_collisionFilterMask = btBroadphaseProxy::AllFilter;
  // Touches that go on start again, as they would for a body put back into the world.
  btCollisionDispatcher& d = *dispatcher;
  for (int i = 0; i < d.getNumManifolds(); ++i) {
    btPersistentManifold* m = d.getManifoldByIndexInternal(i);
    if (m->getBody0() == b.rb.get() || m->getBody1() == b.rb.get()) m->clearManifold();
  }
  world->updateSingleAabb(b.rb.get());
  broadphase->setAabbForceUpdate(proxy, proxy->m_aabbMin, proxy->m_aabbMax, dispatcher.get());
  if (Idle(b))
    b.rb->setActivationState(ISLAND_SLEEPING);
  else
    Activate(*b.rb);
  MarkAwake(bodies.SlotOf(b));
  return true;
}

bool PhysicsWorldImpl::Adrift(const BodyRec& b) const {
  return !b.body->IsKinematic() && b.rb->getCollisionShape() == emptyShape.get() &&
         b.joints.empty();
}

bool PhysicsWorldImpl::Idle(const BodyRec& b) const {
  // A kinematic body without a shape touches nothing, and when it holds only other kinematic
  // bodies nothing needs its velocity: it sleeps, so that Bullet neither works out its speed
  // nor moves its bounds while an animation carries it (the limbs of a flying duck).
  if (!b.body->IsKinematic() || b.rb->getCollisionShape() != emptyShape.get()) return false;
  for (int slot : b.joints) {
    const JointRec& j = joints[slot];
    const int other = j.bodyA == bodies.SlotOf(b) ? j.bodyB : j.bodyA;
    if (other >= 0 && !bodies[other].body->IsKinematic()) return false;
  }
  return true;
}

void PhysicsWorldImpl::FlushBody(int slot) {
  BodyRec& b = bodies[slot];
  b.queued = false;
  if (!b.body) return;
  if (!b.rb) {
    const Frame frame = WorldFrame(*b.transform);
    const btTransform pose = ToBt(frame.position, frame.rotation);
    b.motion = std::make_unique<BodyMotionState>(*this, slot, pose);
    btRigidBody::btRigidBodyConstructionInfo info(1.0f, b.motion.get(), emptyShape.get());
    b.rb = std::make_unique<btRigidBody>(info);
    b.rb->setUserIndex(slot);
    b.rb->setUserIndex2(kKindBody);
    b.synced = Pose{frame.position, frame.rotation, frame.scale};
    b.wasKinematic = b.body->IsKinematic();
    const RigidBody& body = *b.body;
    b.rb->setLinearVelocity(ToBt(body.velocity_));
    b.rb->setAngularVelocity(ToBt(body.angularVelocity_));
    b.shapeDirty = true;
    b.modeDirty = true;
  }
  if (b.modeDirty && !b.shapeDirty && ReleaseInPlace(b)) {
    b.modeDirty = false;
  } else if (b.shapeDirty || b.modeDirty) {
    RemoveFromWorld(b);
    if (b.shapeDirty) RebuildBodyShape(b);
    ApplyBodyProps(b);
    InsertBody(b);
    b.modeDirty = false;
  } else if (b.propsDirty) {
    ApplyBodyProps(b);
    Activate(*b.rb);
    MarkAwake(slot);
  }
}

void PhysicsWorldImpl::FlushJoint(int slot) {
  JointRec& j = joints[slot];
  j.queued = false;
  if (!j.joint || j.constraint) return;
  Joint& joint = *j.joint;
  const int a = BodySlotOf(joint.Owner().GetComponent<RigidBody>());
  int b = -1;
  const Ref<RigidBody> connected = joint.ConnectedBody();
  if (!connected.Id()) {
    b = kWorldBody;
  } else if (RigidBody* other = connected.Get()) {
    b = BodySlotOf(other);
  }
  if (a < 0 || b == -1 || a == b) return;
  BodyRec& ra = bodies[a];
  if (!ra.rb) return;
  btRigidBody& rbA = *ra.rb;
  btRigidBody* rbB = b == kWorldBody ? &btTypedConstraint::getFixedBody() : bodies[b].rb.get();
  if (!rbB) return;

  const Frame frameA = WorldFrame(*ra.transform);
  const btTransform poseA = rbA.getWorldTransform();
  const glm::vec3 anchorWorld = frameA.position + frameA.linear * joint.Anchor();
  btTransform localA;
  localA.setIdentity();
  localA.setOrigin(poseA.invXform(ToBt(anchorWorld)));
  if (joint.Kind() == JointKind::Limb) {
    const auto& limb = static_cast<const LimbJoint&>(joint);
    glm::vec3 x = limb.Axis();
    x = glm::length(x) > 1e-6f ? glm::normalize(x) : glm::vec3(1, 0, 0);
    glm::vec3 y = limb.SwingAxis() - x * glm::dot(limb.SwingAxis(), x);
    if (glm::length(y) < 1e-6f) {
      y = std::abs(x.y) < 0.9f ? glm::vec3(0, 1, 0) : glm::vec3(0, 0, 1);
      y = y - x * glm::dot(y, x);
    }
    y = glm::normalize(y);
    const glm::vec3 z = glm::cross(x, y);
    localA.setBasis(btMatrix3x3(x.x, y.x, z.x, x.y, y.y, z.y, x.z, y.z, z.z));
  }
  const btTransform poseB = rbB->getWorldTransform();
  const btTransform localB = poseB.inverse() * poseA * localA;

  std::unique_ptr<btTypedConstraint> constraint;
  if (joint.Kind() == JointKind::Limb) {
    // A ball joint with angle limits about the frame's three axes: the twist about x, the
    // swings about y and z (the twist last, about the limb itself; the swing about y stays
    // under 90 degrees).
    // It rests more calmly against limits and the ground than Bullet's cone-twist joint.
    const auto& limb = static_cast<const LimbJoint&>(joint);
    auto ball = std::make_unique<btGeneric6DofSpring2Constraint>(rbA, *rbB, localA, localB, RO_ZYX);
    ball->setLinearLowerLimit(btVector3(0, 0, 0));
    ball->setLinearUpperLimit(btVector3(0, 0, 0));
    const float rad = SIMD_PI / 180.0f;
    const btVector3 limits(std::clamp(limb.TwistLimit(), 0.0f, 180.0f) * rad,
                           std::clamp(limb.Swing1Limit(), 0.0f, 85.0f) * rad,
                           std::clamp(limb.Swing2Limit(), 0.0f, 180.0f) * rad);
    ball->setAngularLowerLimit(-limits);
    ball->setAngularUpperLimit(limits);
    for (int axis = 3; axis < 6; ++axis) ball->setParam(BT_CONSTRAINT_STOP_ERP, kLimbStopErp, axis);
    constraint = std::move(ball);
  } else {
    constraint = std::make_unique<btFixedConstraint>(rbA, *rbB, localA, localB);
  }
  world->addConstraint(constraint.get(), !joint.EnableCollision());
  skeletonsDirty = true;
  j.constraint = std::move(constraint);
  j.bodyA = a;
  j.bodyB = b;
  ra.joints.push_back(slot);
  if (b >= 0) bodies[b].joints.push_back(slot);
  for (int side : {a, b}) AnchorChanged(side);
  for (int side : {a, b})
    if (side >= 0 && bodies[side].frozen) Activate(*bodies[side].rb);
  rbA.activate();
  rbB->activate();
}

// ---- transforms -----------------------------------------------------------------------------

void PhysicsWorldImpl::WakeAround(const btVector3& min, const btVector3& max) {
  if (!broadphase) return;
  // The broadphase's own box query (every bound in both of its trees that meets the box, in
  // the same order), walked here without its two virtual calls for every node it reaches and
  // with a test that does not branch: moved barricades ask it dozens of times a step, and
  // nearly every query finds nothing to wake.
  const btDbvtVolume box = btDbvtVolume::FromMM(min, max);
  std::vector<const btDbvtNode*>& stack = wakeStack;
  for (const btDbvt& tree : broadphase->m_sets) {
    if (!tree.m_root || !Meets(tree.m_root->volume, box)) continue;
    std::size_t top = 0;
    auto push = [&](const btDbvtNode* node) {
      if (top == stack.size()) stack.resize(2 * stack.size() + 64);
      stack[top++] = node;
    };
    push(tree.m_root);
    while (top > 0) {
      const btDbvtNode* node = stack[--top];
      if (node->isinternal()) {
        const btDbvtNode* first = node->childs[0];
        const btDbvtNode* second = node->childs[1];
        const bool meetsFirst = Meets(first->volume, box);
        const bool meetsSecond = Meets(second->volume, box);
        if (meetsFirst) push(first);
        if (meetsSecond) push(second);
      } else {
        auto* proxy = static_cast<btBroadphaseProxy*>(static_cast<btDbvtProxy*>(node->data));
        WakeTouched(*this, *static_cast<btCollisionObject*>(proxy->m_clientObject));
      }
    }
  }
}

int PhysicsWorldImpl::MirrorOf(const Transform& transform) const {
  const int tag = transform.WatchTag();
  if (tag >= 0 && tag < static_cast<int>(mirrored.size()) &&
      mirrored[static_cast<std::size_t>(tag)].transform == &transform)
    return tag;
  const auto it = mirroredAt.find(&transform);
  return it == mirroredAt.end() ? -1 : it->second;
}

void PhysicsWorldImpl::Mirror(Transform& transform, int code) {
  int at = MirrorOf(transform);
  if (at < 0) {
    if (freeMirrors.empty()) {
      at = static_cast<int>(mirrored.size());
      mirrored.emplace_back();
    } else {
      at = freeMirrors.back();
      freeMirrors.pop_back();
    }
    mirrored[static_cast<std::size_t>(at)].transform = &transform;
    mirroredAt[&transform] = at;
  }
  mirrored[static_cast<std::size_t>(at)].codes.push_back(code);
  transform.SetWatchTag(at);
  transform.Watch(1);
}

void PhysicsWorldImpl::Unmirror(Transform& transform, int code) {
  const int at = MirrorOf(transform);
  if (at < 0) return;
  MirrorEntry& entry = mirrored[static_cast<std::size_t>(at)];
  const auto it = std::find(entry.codes.begin(), entry.codes.end(), code);
  if (it == entry.codes.end()) return;
  entry.codes.erase(it);
  transform.Watch(-1);
  if (!entry.codes.empty()) return;
  entry.transform = nullptr;
  freeMirrors.push_back(at);
  mirroredAt.erase(&transform);
  if (transform.WatchTag() == at) transform.SetWatchTag(-1);
}

void PhysicsWorldImpl::CollectMoved() {
  movedBodies.clear();
  movedColliders.clear();
  scene->TakeMoved(movedTops);
  for (Transform* top : movedTops) {
    movedWalk.assign(1, top);
    while (!movedWalk.empty()) {
      const Transform* t = movedWalk.back();
      movedWalk.pop_back();
      if (t->Watched()) {
        if (const int at = MirrorOf(*t); at >= 0) {
          for (int code : mirrored[static_cast<std::size_t>(at)].codes)
            (code & 1 ? movedColliders : movedBodies).push_back(code >> 1);
        }
      }
      for (Transform* child : t->Children()) {
        if (child->WatchedBelow()) movedWalk.push_back(child);
      }
    }
  }
  // In slot order, as a walk over every record would meet them.
  std::sort(movedBodies.begin(), movedBodies.end());
  std::sort(movedColliders.begin(), movedColliders.end());
}

void PhysicsWorldImpl::MoveBody(BodyRec& b, const Frame& frame, bool forQuery) {
  const btTransform pose = ToBt(frame.position, frame.rotation);
  btRigidBody& rb = *b.rb;
  rb.setWorldTransform(pose);
  b.motion->SetPose(pose);
  if (!b.body->IsKinematic()) {
    // A teleport: no velocity comes from the jump.
    rb.setInterpolationWorldTransform(pose);
    MarkAwake(bodies.SlotOf(b));
  } else if ((pose.getOrigin() - rb.getInterpolationWorldTransform().getOrigin()).length2() >
             kPlacementJump * kPlacementJump) {
    rb.setInterpolationWorldTransform(pose);
  }
  if (Idle(b)) {
    if (rb.isActive()) rb.setActivationState(ISLAND_SLEEPING);
  } else {
    Activate(rb);
    if (forQuery && b.inWorld) world->updateSingleAabb(&rb);
  }
  b.synced.position = frame.position;
  b.synced.rotation = frame.rotation;
}

void PhysicsWorldImpl::MoveColliderObject(ColliderRec& c, const Frame& frame) {
  btCollisionObject& object = *c.object;
  const btVector3 oldMin = object.getBroadphaseHandle()->m_aabbMin;
  const btVector3 oldMax = object.getBroadphaseHandle()->m_aabbMax;
  object.setWorldTransform(ShapePlacement(frame, ColliderCenter(*c.collider)));
  world->updateSingleAabb(&object);
  btVector3 min = object.getBroadphaseHandle()->m_aabbMin;
  btVector3 max = object.getBroadphaseHandle()->m_aabbMax;
  min.setMin(oldMin);
  max.setMax(oldMax);
  WakeAround(min, max);
  if (c.mode == ColliderMode::Trigger) {
    object.setActivationState(ACTIVE_TAG);
    activeTriggers.push_back(colliders.SlotOf(c));
  }
  c.synced.position = frame.position;
  c.synced.rotation = frame.rotation;
}

void PhysicsWorldImpl::Sync(bool forQuery) {
  Flush();
  const std::uint64_t now = Transform::ChangeCounter();
  if (now == syncStamp) return;
  syncStamp = now;
  const bool reparented = Transform::ParentChangeCounter() != parentStamp;
  parentStamp = Transform::ParentChangeCounter();
  bool restructured = false;

  CollectMoved();
  for (int slot : movedBodies) {
    BodyRec& b = bodies[slot];
    if (!b.rb) continue;
    // Untouched since its write-back: it stands where Bullet has it.
    if (b.written != 0 && !b.transform->ChangedSince(b.written)) continue;
    const Frame frame = WorldFrame(*b.transform);
    if (!SameScale(frame.scale, b.synced.scale)) {
      for (int c : b.solids) {
        colliders[c].shapeDirty = true;
        QueueCollider(c);
      }
      b.synced.scale = frame.scale;
      restructured = true;
    }
    if (!SamePlace(b.synced, frame.position, frame.rotation)) MoveBody(b, frame, forQuery);
  }
  for (int i : movedColliders) {
    ColliderRec& c = colliders[i];
    if (!c.collider || c.mode == ColliderMode::Pending || c.mode == ColliderMode::Direct) continue;
    if (reparented && FindOwner(*c.collider) != c.body) {
      QueueCollider(static_cast<int>(i));
      restructured = true;
      continue;
    }
    if (c.mode == ColliderMode::Inert) continue;
    const bool child = c.mode == ColliderMode::Child;
    if (child && c.transform == bodies[c.body].transform)
      continue;  // moves with its body; scale changes are the body's to find
    // Nothing set between it and its body since its pose in the body was worked out: the same
    // pose would come out (a wing tip while its wing falls).
    if (child && c.placed != 0 && !c.transform->ChangedSince(c.placed, bodies[c.body].transform))
      continue;
    // A compound's child is placed against its body through the transforms between the two, so
    // that the body's own moves (every step while it falls) leave it be.
    const Frame frame =
        child ? FrameIn(*c.transform, *bodies[c.body].transform, bodies[c.body].synced.scale)
              : WorldFrame(*c.transform);
    if (!SameScale(frame.scale, c.synced.scale)) {
      c.shapeDirty = true;
      QueueCollider(static_cast<int>(i));
      restructured = true;
      continue;
    }
    if (child) {
      BodyRec& b = bodies[c.body];
      const btTransform local = ShapePlacement(frame, ColliderCenter(*c.collider));
      const glm::vec3 p = ToGlm(local.getOrigin());
      const glm::quat q = ToGlm(local.getRotation());
      c.placed = now;
      if (SamePlace(c.synced, p, q)) continue;
      b.compound->updateChildTransform(c.child, local, true);
      c.synced.position = p;
      c.synced.rotation = q;
      Activate(*b.rb);
      if (forQuery && b.inWorld) world->updateSingleAabb(b.rb.get());
      continue;
    }
    if (!SamePlace(c.synced, frame.position, frame.rotation)) MoveColliderObject(c, frame);
  }
  if (restructured) Flush();
}

void PhysicsWorldImpl::WriteBack() {
  // Parents before children, so that each child's local pose is taken against its parent's
  // new place.
  std::vector<std::pair<int, int>> order;  // depth, slot
  order.reserve(awake.size() + moved.size());
  auto add = [&](int slot) {
    BodyRec& b = bodies[slot];
    if (!b.rb || b.writeMark == stepCount || b.body->IsKinematic()) return;
    b.writeMark = stepCount;
    int depth = 0;
    for (const Transform* t = b.transform->Parent(); t; t = t->Parent()) ++depth;
    order.emplace_back(depth, slot);
  };
  for (int slot : awake) add(slot);
  for (int slot : moved) add(slot);
  std::sort(order.begin(), order.end());
  // The limbs of a ragdoll share a parent and come one after another: its frame (and the
  // inverse of it) is worked out once while nothing on its chain is set.
  const Transform* lastParent = nullptr;
  std::uint64_t lastParentStamp = 0;
  Frame pf;
  bool pfFlat = false;  // a parent scaled to nothing: no local pose gives the body's
  glm::mat3 pfInverse(1.0f);
  glm::quat pfTurnBack(1.0f, 0.0f, 0.0f, 0.0f);
  for (const auto& [depth, slot] : order) {
    BodyRec& b = bodies[slot];
    const btTransform& pose = b.rb->getWorldTransform();
    const glm::vec3 p = ToGlm(pose.getOrigin());
    const glm::quat q = glm::normalize(ToGlm(pose.getRotation()));
    Transform& t = *b.transform;
    if (Transform* parent = t.Parent()) {
      if (parent != lastParent || parent->ChangedSince(lastParentStamp)) {
        pf = WorldFrame(*parent);
        lastParent = parent;
        lastParentStamp = Transform::ChangeCounter();
        pfFlat = std::abs(glm::determinant(pf.linear)) < 1e-12f;
        if (!pfFlat) {
          pfInverse = glm::inverse(pf.linear);
          pfTurnBack = glm::inverse(pf.rotation);
        }
      }
      if (pfFlat) continue;
      t.SetLocalPosition(pfInverse * (p - pf.position));
      t.SetLocalRotation(pfTurnBack * q);
    } else {
      t.SetLocalPosition(p);
      t.SetLocalRotation(q);
    }
    b.synced.position = p;
    b.synced.rotation = q;
    b.written = Transform::ChangeCounter();
  }
  // The bodies awake now are the ones to write back after the next step.
  awake.clear();
  ++awakeEpoch;
  for (int slot : moved) {
    if (bodies[slot].rb) MarkAwake(slot, false);
  }
}

// ---- contacts -------------------------------------------------------------------------------

bool PhysicsWorldImpl::SideOf(const btCollisionObject* object, int childIndex, ContactSide& side,
                              bool& trigger) {
  const int slot = object->getUserIndex();
  int colliderSlot = -1;
  int bodySlot = -1;
  if (object->getUserIndex2() == kKindColliderObject) {
    colliderSlot = slot;
    bodySlot = colliders[slot].body;
    trigger = colliders[slot].mode == ColliderMode::Trigger;
  } else if (object->getUserIndex2() == kKindBody) {
    bodySlot = slot;
    const BodyRec& b = bodies[slot];
    if (b.compound) {
      if (childIndex < 0 || childIndex >= static_cast<int>(b.solids.size())) return false;
      colliderSlot = b.solids[static_cast<std::size_t>(childIndex)];
    } else if (b.solids.size() == 1) {
      colliderSlot = b.solids[0];
    }
  }
  if (colliderSlot < 0 || !colliders[colliderSlot].collider) return false;
  side.collider = colliders[colliderSlot].collider;
  if (bodySlot >= 0) {
    const BodyRec& b = bodies[bodySlot];
    side.body = b.body;
    if (b.body && b.rb) {
      if (b.body->IsKinematic())
        side.velocity = ToGlm(b.rb->getLinearVelocity());
      else if (b.preStep == stepCount)
        side.velocity = b.preVelocity;
    }
  }
  return true;
}

void PhysicsWorldImpl::CollectContacts(std::vector<ContactEvent>& events) {
  for (btPersistentManifold* m : started) {
    const int count = m->getNumContacts();
    if (count == 0) continue;
    // Bullet drops and finds again the points of a compound's child within one step (every
    // step while the compound turns): the pair touched before this step and still does.
    const ManifoldPair self{m, m->getBody0(), m->getBody1()};
    if (std::find(lapsed.begin(), lapsed.end(), self) != lapsed.end()) continue;
    const btManifoldPoint& first = m->getContactPoint(0);
    ContactEvent event;
    bool triggerA = false;
    bool triggerB = false;
    if (!SideOf(m->getBody0(), first.m_index0, event.a, triggerA) ||
        !SideOf(m->getBody1(), first.m_index1, event.b, triggerB))
      continue;
    event.trigger = triggerA || triggerB;
    // One event per collider pair and step, with no bookkeeping: a manifold holds one child
    // shape of each object (a compound gives each child its own), every child is one collider,
    // and a manifold reports its start once a step, when its first point comes.
    if (!event.trigger) {
      for (int i = 0; i < count; ++i) {
        const btManifoldPoint& p = m->getContactPoint(i);
        ContactPoint point;
        point.point = (ToGlm(p.getPositionWorldOnA()) + ToGlm(p.getPositionWorldOnB())) * 0.5f;
        point.normal = ToGlm(p.m_normalWorldOnB);
        point.separation = p.getDistance();
        event.points.push_back(point);
      }
    }
    events.push_back(std::move(event));
  }
  started.clear();
  lapsed.clear();
}

namespace {

/// The behaviours of an object, taken before any of them is called.
std::vector<Ref<Behaviour>> BehavioursOf(SceneObject& object) {
  std::vector<Ref<Behaviour>> out;
  for (const auto& c : object.Components()) {
    if (auto* b = dynamic_cast<Behaviour*>(c.get())) out.emplace_back(b);
  }
  return out;
}

/// The objects that hear about one side: the collider's and its body's.
std::vector<Ref<SceneObject>> ReceiversOf(const ContactSide& side) {
  std::vector<Ref<SceneObject>> out;
  if (Collider* c = side.collider.Get()) out.emplace_back(&c->Owner());
  if (RigidBody* b = side.body.Get()) {
    if (out.empty() || out[0].Get() != &b->Owner()) out.emplace_back(&b->Owner());
  }
  return out;
}

template <typename Fn>
void Tell(const std::vector<Ref<SceneObject>>& receivers, Fn&& fn) {
  for (const Ref<SceneObject>& ref : receivers) {
    SceneObject* object = ref.Get();
    if (!object || object->IsDestroying()) continue;
    for (const Ref<Behaviour>& b : BehavioursOf(*object)) {
      Behaviour* behaviour = b.Get();
      if (!behaviour || behaviour->IsDestroying() || !behaviour->IsActiveAndEnabled()) continue;
      fn(*behaviour);
    }
  }
}

Collision Describe(const ContactSide& self, const ContactSide& other,
                   const std::vector<ContactPoint>& points, float normalSign) {
  Collision c;
  c.collider = other.collider;
  c.rigidBody = other.body;
  if (RigidBody* body = other.body.Get())
    c.object = &body->Owner();
  else if (Collider* collider = other.collider.Get())
    c.object = &collider->Owner();
  c.thisCollider = self.collider;
  c.relativeVelocity = other.velocity - self.velocity;
  c.contacts = points;
  for (ContactPoint& p : c.contacts) p.normal *= normalSign;
  return c;
}

}  // namespace

void PhysicsWorldImpl::Dispatch(const std::vector<ContactEvent>& events) {
  for (const ContactEvent& e : events) {
    const auto receiversA = ReceiversOf(e.a);
    const auto receiversB = ReceiversOf(e.b);
    if (e.trigger) {
      Tell(receiversA, [&](Behaviour& b) {
        if (Collider* other = e.b.collider.Get()) b.OnTriggerEnter(*other);
      });
      Tell(receiversB, [&](Behaviour& b) {
        if (Collider* other = e.a.collider.Get()) b.OnTriggerEnter(*other);
      });
    } else {
      const Collision forA = Describe(e.a, e.b, e.points, 1.0f);
      Tell(receiversA, [&](Behaviour& b) { b.OnCollisionEnter(forA); });
      const Collision forB = Describe(e.b, e.a, e.points, -1.0f);
      Tell(receiversB, [&](Behaviour& b) { b.OnCollisionEnter(forB); });
    }
  }
}

// ---- stepping -------------------------------------------------------------------------------

void PhysicsWorldImpl::Step(float dt) {
  if (stepping) {
    Log::Warning("physics: a step was asked for inside a physics callback; skipped");
    return;
  }
  if (!(dt > 0.0f)) return;
  Sync(false);
  ++stepCount;
  if (!world) return;  // nothing with physics in the scene yet
  for (int slot : awake) {
    BodyRec& b = bodies[slot];
    if (!b.rb) continue;
    b.preVelocity = ToGlm(b.rb->getLinearVelocity());
    b.preStep = stepCount;
  }
  moved.clear();
  started.clear();
  lapsed.clear();
  ThawWoken();
  CoastSkeletons(dt);

  stepping = true;
  const ContactStartedCallback previous = gContactStartedCallback;
  const ContactEndedCallback previousEnded = gContactEndedCallback;
  gContactStartedCallback = &OnContactStarted;
  gContactEndedCallback = &OnContactEnded;
  tCollector = this;
  world->stepSimulation(dt, 0);
  tCollector = nullptr;
  // Contacts may spin a body up within the step; each keeps to its own limit.
  // The bodies it moved are the awake dynamic ones (their motion states heard of it).
  for (int slot : moved) {
    const BodyRec& b = bodies[slot];
    if (b.rb && b.rb->isActive() && b.body && !b.body->IsKinematic())
      LimitSpin(*b.rb, b.body->MaxAngularVelocity());
  }
  gContactStartedCallback = previous;
  gContactEndedCallback = previousEnded;
  SettleResting(dt);

  for (int slot : activeTriggers) {
    ColliderRec& c = colliders[slot];
    if (c.object && c.mode == ColliderMode::Trigger) c.object->setActivationState(ISLAND_SLEEPING);
  }
  activeTriggers.clear();
  WriteBack();

  std::vector<ContactEvent> events;
  CollectContacts(events);
  stepping = false;
  if (!events.empty()) Dispatch(events);
}

bool PhysicsWorldImpl::Resting(const BodyRec& b) const {
  if (b.restFor >= kRestTime) return true;
  return b.torso >= 0 && b.torso != bodies.SlotOf(b) &&
         bodies[b.torso].restFor >= kSkeletonRestTime;
}

namespace {

/// Whether `pose` has turned more than the half-angle whose cosine is `cosHalfTurn` away from
/// `rest`. The turn between two rotations has |q1 . q2| = cos(angle / 2), and the trace of
/// rest^T * pose is 4 cos^2(angle / 2) - 1: away from the limit the two matrices tell the answer
/// without a quaternion worked out of either; close to it the quaternions decide, as they are.
bool TurnedAway(const btMatrix3x3& pose, const btMatrix3x3& rest, float cosHalfTurn) {
  constexpr float kSure = 1e-4f;  // far beyond the rounding of either way
  float trace = 0.0f;
  for (int r = 0; r < 3; ++r) trace += pose[r].dot(rest[r]);
  const float cos2 = (trace + 1.0f) * 0.25f;
  const float limit = cosHalfTurn * cosHalfTurn;
  if (cos2 > limit + kSure) return false;
  if (cos2 < limit - kSure) return true;
  btQuaternion q, r;
  pose.getRotation(q);
  rest.getRotation(r);
  return std::abs(q.dot(r)) < cosHalfTurn;
}

}  // namespace

void PhysicsWorldImpl::SettleResting(float dt) {
  const float cosHalfTurn = std::cos(glm::radians(kRestTurnDegrees) * 0.5f);
  const int islands = world->getNumCollisionObjects();
  restlessIslands.assign(static_cast<std::size_t>(islands), 0);
  auto restless = [&](const btCollisionObject& o) {
    const int tag = o.getIslandTag();
    if (tag >= 0 && tag < islands) restlessIslands[static_cast<std::size_t>(tag)] = 1;
  };
  auto calm = [&](const btCollisionObject& o) {
    const int tag = o.getIslandTag();
    return !(tag >= 0 && tag < islands && restlessIslands[static_cast<std::size_t>(tag)]);
  };
  // Bullet hands every awake dynamic body to its motion state after the step, in the order of
  // its own list of moving bodies: `moved` holds the bodies to measure, in that order, without
  // a walk past the hundreds asleep.
  settling.clear();
  bool anyResting = false;
  for (int slot : moved) {
    BodyRec& b = bodies[slot];
    if (!b.rb) continue;
    btRigidBody& rb = *b.rb;
    if (!rb.isActive() || rb.isStaticOrKinematicObject()) continue;
    settling.push_back(slot);
    const btTransform& pose = rb.getWorldTransform();
    if (b.restFor < 0.0f ||
        (pose.getOrigin() - b.restPose.getOrigin()).length2() > kRestDrift * kRestDrift ||
        TurnedAway(pose.getBasis(), b.restPose.getBasis(), cosHalfTurn)) {
      b.restPose = pose;
      b.restFor = 0.0f;
    } else {
      b.restFor += dt;
    }
    if (!Resting(b))
      restless(rb);
    else
      anyResting = true;
    if (b.torso >= 0 && b.torso != slot && bodies[b.torso].restFor >= kRestTime) {
      rb.setLinearVelocity(rb.getLinearVelocity() * (1.0f - kLimbSettleDamping));
      rb.setAngularVelocity(rb.getAngularVelocity() * (1.0f - kLimbSettleDamping));
    }
  }
  if (!anyResting) return;
  // The bodies that may go to sleep now: resting, in an island that nothing keeps awake. When
  // there are none, what leans on what changes nothing.
  std::size_t kept = 0;
  for (int slot : settling) {
    const BodyRec& b = bodies[slot];
    if (Resting(b) && calm(*b.rb)) settling[kept++] = slot;
  }
  settling.resize(kept);
  if (settling.empty()) return;
  // A body a moving kinematic body leans on is being pushed, not resting.
  for (int i = 0; i < dispatcher->getNumManifolds(); ++i) {
    const btPersistentManifold* m = dispatcher->getManifoldByIndexInternal(i);
    if (m->getNumContacts() == 0) continue;
    const btCollisionObject* a = m->getBody0();
    const btCollisionObject* b = m->getBody1();
    const bool pushA = a->isKinematicObject() && a->isActive() && a->hasContactResponse();
    const bool pushB = b->isKinematicObject() && b->isActive() && b->hasContactResponse();
    if (pushA && !b->isStaticOrKinematicObject()) restless(*b);
    if (pushB && !a->isStaticOrKinematicObject()) restless(*a);
  }
  for (int slot : settling) {
    btRigidBody& rb = *bodies[slot].rb;
    if (!calm(rb)) continue;
    rb.setLinearVelocity(btVector3(0, 0, 0));
    rb.setAngularVelocity(btVector3(0, 0, 0));
    rb.setActivationState(ISLAND_SLEEPING);
    Freeze(slot);
  }
}

// A pile of corpses is one island to Bullet: a fresh duck landing on it would wake it whole
// and have it solved until the newcomer rests. A body that has come to rest is held still
// instead (no mass, so Bullet's static flag keeps it out of islands and the solver), so
// what lands on it settles on its own. Whatever wakes a body (a push, a teleport, a moved
// static collider, a kinematic body leaning on it, a joint made or destroyed) frees it first,
// with every body joined to it or lying against it.
void PhysicsWorldImpl::Freeze(int slot) {
  BodyRec& b = bodies[slot];
  if (b.frozen || !b.rb || b.body->IsKinematic()) return;
  // No mass: Bullet's solver moves whatever has one, even a body it will not integrate.
  b.rb->setMassProps(0.0f, btVector3(0, 0, 0));  // sets the static flag too
  b.rb->updateInertiaTensor();
  b.frozen = true;
  // Kept in slot order, so that the scan of every step goes through the records front to back.
  const auto at = std::lower_bound(frozen.begin(), frozen.end(), slot);
  if (at == frozen.end() || *at != slot) frozen.insert(at, slot);
}

void PhysicsWorldImpl::Activate(btCollisionObject& object) {
  object.activate(true);
  if (object.getUserIndex2() == kKindBody && bodies[object.getUserIndex()].frozen)
    wokenFrozen.push_back(object.getUserIndex());
}

void PhysicsWorldImpl::Thaw(int slot) {
  if (!bodies[slot].frozen) return;
  std::vector<std::pair<int, int>> touches;
  ThawFrom(slot, Touches(touches));
}

const std::vector<std::pair<int, int>>& PhysicsWorldImpl::Touches(
    std::vector<std::pair<int, int>>& touches) const {
  touches.clear();
  // A thaw only spreads from frozen bodies to frozen ones, and a body that is not frozen now
  // does not freeze while thaws go on: touches with any other end are left out. A frozen body
  // is the only one of ours with the static flag (every other has a mass).
  btPersistentManifold* const* manifolds = dispatcher->getInternalManifoldPointer();
  const int count = dispatcher->getNumManifolds();
  for (int i = 0; i < count; ++i) {
    const btPersistentManifold* m = manifolds[i];
    if (m->getNumContacts() == 0 || !m->getBody0()->isStaticObject() ||
        !m->getBody1()->isStaticObject() || m->getBody0()->getUserIndex2() != kKindBody ||
        m->getBody1()->getUserIndex2() != kKindBody)
      continue;
    const int a = m->getBody0()->getUserIndex();
    const int b = m->getBody1()->getUserIndex();
    touches.emplace_back(a, b);
    touches.emplace_back(b, a);
  }
  std::sort(touches.begin(), touches.end());
  return touches;
}

void PhysicsWorldImpl::ThawFrom(int slot, const std::vector<std::pair<int, int>>& touches) {
  // What it touches wakes with it, as Bullet wakes a whole island: a body pushed out of a pile
  // must not leave the one lying on it hanging in the air.
  std::vector<int> open{slot};
  while (!open.empty()) {
    const int at = open.back();
    open.pop_back();
    BodyRec& b = bodies[at];
    if (!b.frozen) continue;
    ApplyBodyProps(b);  // its mass back, the static flag off
    Activate(*b.rb);
    MarkAwake(at);
    for (int j : b.joints) {
      for (int side : {joints[j].bodyA, joints[j].bodyB})
        if (side >= 0 && bodies[side].frozen) open.push_back(side);
    }
    auto it = std::lower_bound(touches.begin(), touches.end(), std::make_pair(at, -1));
    for (; it != touches.end() && it->first == at; ++it)
      if (bodies[it->second].frozen) open.push_back(it->second);
  }
}

void PhysicsWorldImpl::ThawWoken() {
  if (frozen.empty()) {
    wokenFrozen.clear();
    return;
  }
  // Bullet wakes what an awake kinematic body touches, but not a body marked static.
  thawSeeds.clear();
  // A pusher is kinematic with a contact response and a frozen body carries the static flag:
  // the touches of a pile (frozen on frozen, frozen on the ground), of moving bodies and of
  // triggers are passed over on the two ends' flags alone.
  constexpr int kPushing = btCollisionObject::CF_KINEMATIC_OBJECT;
  constexpr int kPusherMask =
      btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_NO_CONTACT_RESPONSE;
  constexpr int kStatic = btCollisionObject::CF_STATIC_OBJECT;
  btPersistentManifold* const* manifolds = dispatcher->getInternalManifoldPointer();
  const int count = dispatcher->getNumManifolds();
  for (int i = 0; i < count; ++i) {
    const btPersistentManifold* m = manifolds[i];
    if (m->getNumContacts() == 0) continue;
    const btCollisionObject* ends[2] = {m->getBody0(), m->getBody1()};
    const int f0 = ends[0]->getCollisionFlags();
    const int f1 = ends[1]->getCollisionFlags();
    if (!((f0 & kPusherMask) == kPushing && (f1 & kStatic)) &&
        !((f1 & kPusherMask) == kPushing && (f0 & kStatic)))
      continue;
    for (int k = 0; k < 2; ++k) {
      const btCollisionObject* pusher = ends[k];
      const btCollisionObject* other = ends[1 - k];
      if (pusher->isKinematicObject() && pusher->isActive() && pusher->hasContactResponse() &&
          other->isStaticObject() && other->getUserIndex2() == kKindBody &&
          bodies[other->getUserIndex()].frozen)
        thawSeeds.push_back(other->getUserIndex());
    }
  }
  // Whatever wakes a frozen body goes through Activate, which notes it: the woken ones are
  // found without a look at every frozen body, in slot order as that look would find them.
  std::sort(wokenFrozen.begin(), wokenFrozen.end());
  wokenFrozen.erase(std::unique(wokenFrozen.begin(), wokenFrozen.end()), wokenFrozen.end());
  [[maybe_unused]] const std::size_t fromPushers = thawSeeds.size();
  for (int slot : wokenFrozen) {
    const BodyRec& b = bodies[slot];
    if (b.frozen && b.rb && b.rb->getActivationState() != ISLAND_SLEEPING)
      thawSeeds.push_back(slot);
  }
  wokenFrozen.clear();
#ifndef NDEBUG
  {
    std::vector<int> scanned;
    for (int slot : frozen) {
      const BodyRec& b = bodies[slot];
      if (b.frozen && b.rb && b.rb->getActivationState() != ISLAND_SLEEPING)
        scanned.push_back(slot);
    }
    DUCKRAIL_ASSERT(std::equal(scanned.begin(), scanned.end(),
                               thawSeeds.begin() + static_cast<std::ptrdiff_t>(fromPushers),
                               thawSeeds.end()));
  }
#endif
  // Thawing changes no contact, so one list of touches serves every thaw of the step; it is
  // only made when something thaws.
  bool listed = false;
  for (int slot : thawSeeds) {
    if (!bodies[slot].frozen) continue;
    if (!listed) Touches(thawTouches);
    listed = true;
    ThawFrom(slot, thawTouches);
  }
  // Only a thaw or a removal takes a body off the list.
  if (frozenLeft) {
    frozen.erase(std::remove_if(frozen.begin(), frozen.end(),
                                [&](int slot) { return !bodies[slot].frozen; }),
                 frozen.end());
    frozenLeft = false;
  }
}

// ---- filters --------------------------------------------------------------------------------

int PhysicsWorldImpl::LayerOf(const btCollisionObject& object) const {
  const int slot = object.getUserIndex();
  if (object.getUserIndex2() == kKindColliderObject) {
    const Collider* c = colliders[slot].collider;
    return c ? c->Owner().Layer() : 0;
  }
  const RigidBody* b = bodies[slot].body;
  return b ? b->Owner().Layer() : 0;
}

bool PhysicsWorldImpl::PairAllowed(const btCollisionObject& a, const btCollisionObject& b) const {
  // Bullet asks again every step for each pair of moving bounds that overlap and were refused
  // (the limbs of every ragdoll): what the records alone tell comes first, the components'
  // own settings only after.
  const bool aBody = a.getUserIndex2() != kKindColliderObject;
  const bool bBody = b.getUserIndex2() != kKindColliderObject;
  const ColliderRec* ca = aBody ? nullptr : &colliders[a.getUserIndex()];
  const ColliderRec* cb = bBody ? nullptr : &colliders[b.getUserIndex()];
  const int bodyA = aBody ? a.getUserIndex() : ca->body;
  const int bodyB = bBody ? b.getUserIndex() : cb->body;
  if (bodyA >= 0 && bodyA == bodyB) return false;
  // The limbs of one skeleton keep out of each other through their joint limits; left to
  // collide, a limb pressed into its own torso trembles and keeps the whole body awake.
  if (a.getUserIndex2() == kKindBody && b.getUserIndex2() == kKindBody) {
    const int sa = bodies[bodyA].skeleton;
    if (sa >= 0 && sa == bodies[bodyB].skeleton) return false;
  }
  const bool triggerA = ca && ca->mode == ColliderMode::Trigger;
  const bool triggerB = cb && cb->mode == ColliderMode::Trigger;
  if (triggerA && triggerB) return false;
  if (triggerA || triggerB) {
    if (bodyA < 0 && bodyB < 0) return false;
  } else {
    auto dynamic = [&](bool isBody, int slot) {
      const RigidBody* body = isBody ? bodies[slot].body : nullptr;
      return body && !body->IsKinematic();
    };
    if (!dynamic(aBody, bodyA) && !dynamic(bBody, bodyB)) return false;
  }
  const int la = LayerOf(a);
  const int lb = LayerOf(b);
  return (IgnoredLayers()[la] & (1u << static_cast<unsigned>(lb))) == 0;
}

void PhysicsWorldImpl::RefilterPairs() {
  struct Refilter final : btOverlapCallback {
    const PhysicsWorldImpl* world;
    bool processOverlap(btBroadphasePair& pair) override {
      return !world->PairAllowed(
          *static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject),
          *static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject));
    }
  } refilter;
  refilter.world = this;
  if (!broadphase) return;
  broadphase->getOverlappingPairCache()->processAllOverlappingPairs(&refilter, dispatcher.get());
}

void PhysicsWorldImpl::AdoptStrays() {
  adopted = true;
  scene->ForEachObject([&](SceneObject& o) {
    if (!o.ActiveInHierarchy()) return;
    for (const auto& c : o.Components()) {
      if (!c->IsActiveAndEnabled() || c->IsDestroying()) continue;
      if (auto* body = dynamic_cast<RigidBody*>(c.get()); body && !body->world_) AddBody(*body);
      if (auto* collider = dynamic_cast<Collider*>(c.get()); collider && !collider->world_)
        AddCollider(*collider);
      if (auto* joint = dynamic_cast<Joint*>(c.get()); joint && !joint->world_) AddJoint(*joint);
    }
  });
}

// ---- the public face ------------------------------------------------------------------------

PhysicsWorld::PhysicsWorld(Scene& scene)
    : impl_(std::make_unique<PhysicsWorldImpl>(*this, scene)) {}

PhysicsWorld::~PhysicsWorld() = default;

PhysicsWorld* PhysicsWorld::Of(const Scene& scene) {
  return scene.GetSystem<PhysicsWorld>();
}

PhysicsWorld* PhysicsWorld::Active() {
  Engine* engine = Engine::CurrentOrNull();
  return engine ? Of(engine->ActiveScene()) : nullptr;
}

void PhysicsWorld::RunPhase(FramePhase phase, float dt) {
  if (!impl_->adopted) impl_->AdoptStrays();
  if (phase == FramePhase::FixedStep) Step(dt);
}

void PhysicsWorld::Step(float dt) {
  impl_->Step(dt);
}

bool PhysicsWorld::Raycast(const glm::vec3& origin, const glm::vec3& direction, RaycastHit& hit,
                           float maxDistance, LayerMask layerMask) {
  return impl_->Cast(origin, 0.0f, direction, hit, maxDistance, layerMask);
}

bool PhysicsWorld::SphereCast(const glm::vec3& origin, float radius, const glm::vec3& direction,
                              RaycastHit& hit, float maxDistance, LayerMask layerMask) {
  if (!(radius > 0.0f)) return impl_->Cast(origin, 0.0f, direction, hit, maxDistance, layerMask);
  return impl_->Cast(origin, radius, direction, hit, maxDistance, layerMask);
}

void PhysicsWorld::SyncTransforms() {
  impl_->Sync(true);
}

glm::vec3 PhysicsWorld::Gravity() const {
  return impl_->gravity;
}

void PhysicsWorld::SetGravity(const glm::vec3& gravity) {
  impl_->gravity = gravity;
  if (impl_->world) impl_->world->setGravity(ToBt(gravity));
  for (BodyRec& b : impl_->bodies) {
    if (!b.rb || b.body->IsKinematic() || !b.body->UseGravity()) continue;
    b.rb->setGravity(ToBt(gravity));
    b.rb->activate();
  }
}

PhysicsWorld::Stats PhysicsWorld::GetStats() {
  impl_->Flush();
  Stats s;
  for (const BodyRec& b : impl_->bodies) {
    if (!b.rb || !b.inWorld) continue;
    ++s.bodies;
    if (b.body->IsKinematic())
      ++s.kinematicBodies;
    else if (b.rb->isActive())
      ++s.awakeBodies;
  }
  for (const ColliderRec& c : impl_->colliders) {
    if (!c.collider) continue;
    ++s.colliders;
    if (c.mode == ColliderMode::Static) ++s.staticColliders;
    if (c.mode == ColliderMode::Trigger) ++s.triggers;
  }
  for (const JointRec& j : impl_->joints) {
    if (!j.constraint) continue;
    ++s.joints;
    if (!j.constraint->isEnabled()) ++s.idleJoints;
  }
  s.collisionObjects = impl_->world ? impl_->world->getNumCollisionObjects() : 0;
  s.steps = static_cast<int>(impl_->stepCount);
  s.built = impl_->world != nullptr;
  s.touchingPairs = s.built ? impl_->dispatcher->getNumManifolds() : 0;
  return s;
}

Scene& PhysicsWorld::GetScene() const {
  return *impl_->scene;
}

}  // namespace duckrail
