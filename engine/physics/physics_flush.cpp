// Flush: queued colliders, bodies and joints are built into (or taken out of) the Bullet world.

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/physics/physics_local.h"

namespace duckrail {

namespace {

// How hard limb joints push back at their limits (Bullet's default of 0.2 keeps ragdolls
// resting on the ground trembling).
constexpr float kLimbStopErp = 0.1f;
constexpr float kMinMass = 1e-4f;

}  // namespace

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

}  // namespace duckrail
