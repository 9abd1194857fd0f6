#include "engine/physics/physics_world.h"

// The world as a whole: the frames the physics reads from the scene, the world's making and
// unmaking, and the face the rest of the engine sees. Its parts live beside it: registration,
// flush, transforms, contacts, stepping, rest and filters, one file each.

#include <algorithm>
#include <cmath>

#include "engine/core/engine.h"
#include "engine/core/run_state.h"
#include "engine/physics/physics_local.h"

namespace duckrail {

namespace {

constexpr int kSolverIterations = 6;
// The smallest contact and pair pools a world gets.
constexpr int kSmallestPool = 1024;

glm::mat3 RotationScale(const glm::quat& rotation, const glm::vec3& scale) {
  glm::mat3 m = glm::mat3_cast(rotation);
  m[0] *= scale.x;
  m[1] *= scale.y;
  m[2] *= scale.z;
  return m;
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
