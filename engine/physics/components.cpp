// The physics components and the Physics facade: thin fronts on the scene's PhysicsWorld.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <numbers>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_local.h"

namespace duckrail {
namespace {

// The run's physics settings.
struct PhysicsSettings {
  glm::vec3 gravity = Physics::kDefaultGravity;
  MeshCollider::HullSource hullSource;
};

// Returns a reference into the current RunState, so a write through it, as in SetGravity, stays
// for as long as that state does and is not shared with another run.
glm::vec3& ProjectGravity() {
  return RunState::Current().Get<PhysicsSettings>().gravity;
}

MeshCollider::HullSource& HullSourceSlot() {
  return RunState::Current().Get<PhysicsSettings>().hullSource;
}

bool SameName(const std::string& a, const char* b) {
  // Only `a` is lowered, so `b` must already be lower case: "Box" matches "box". Both must end
  // together, so "boxes" fails with i = 3 while a.size() is 5. The cast keeps negative chars out
  // of std::tolower, where they are undefined.
  std::size_t i = 0;
  for (; i < a.size() && b[i]; ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != b[i]) return false;
  }
  return i == a.size() && !b[i];
}

/// Points on a ring of `count` around the y axis.
void Ring(std::vector<glm::vec3>& out, float radius, float y, int count) {
  // Angles run from +x toward +z and stop one step before the full turn, so the first point is not
  // repeated. With count 16 the step is 22.5 degrees, and i = 4 gives (0, y, radius).
  for (int i = 0; i < count; ++i) {
    const float a =
        2.0f * std::numbers::pi_v<float> * static_cast<float>(i) / static_cast<float>(count);
    out.emplace_back(radius * std::cos(a), y, radius * std::sin(a));
  }
}

}  // namespace

// ---- RigidBody ------------------------------------------------------------------------------

RigidBody::~RigidBody() {
  // The world's record points back at this component, and AttachedRigidBody hands that pointer
  // out, so the record must go before the component does.
  if (world_) world_->impl_->RemoveBody(*this);
}

void RigidBody::OnEnable() {
  // With no world for the scene the body stays unregistered, and the velocity getters and setters
  // work on the stored fields alone.
  if (PhysicsWorld* world = PhysicsWorld::Of(Owner().GetScene())) world->impl_->AddBody(*this);
}

void RigidBody::OnDisable() {
  if (!world_) return;
  // The velocities stay with the component while it is out of the world (no flush here:
  // a scene's teardown removes thousands of bodies in a row).
  const BodyRec& b = world_->impl_->bodies[slot_];
  // A record may have no Bullet body; the stored velocities then stand as last set. The copy has
  // to come before RemoveBody, because `b` refers to the record being removed.
  if (b.rb) {
    velocity_ = ToGlm(b.rb->getLinearVelocity());
    angularVelocity_ = ToGlm(b.rb->getAngularVelocity());
  }
  world_->impl_->RemoveBody(*this);
}

void RigidBody::Changed() {
  if (world_) world_->impl_->BodyChanged(*this, false);
}

void RigidBody::SetMass(float mass) {
  // Written as a negated comparison so that NaN is refused as well as zero and negative masses.
  if (!(mass > 0.0f)) {
    Log::Warning("rigid body on \"{}\": mass {} is not above 0; kept {}", Owner().Name(), mass,
                 mass_);
    return;
  }
  mass_ = mass;
  Changed();
}

void RigidBody::SetIsKinematic(bool kinematic) {
  if (kinematic == isKinematic_) return;
  isKinematic_ = kinematic;
  // Passes true where Changed passes false, which lets the world tell a switch between kinematic
  // and dynamic from an ordinary edit of mass or drag.
  if (world_) world_->impl_->BodyChanged(*this, true);
}

void RigidBody::SetUseGravity(bool useGravity) {
  if (useGravity == useGravity_) return;
  useGravity_ = useGravity;
  Changed();
}

void RigidBody::SetDrag(float drag) {
  drag_ = std::max(drag, 0.0f);
  Changed();
}

void RigidBody::SetAngularDrag(float angularDrag) {
  angularDrag_ = std::max(angularDrag, 0.0f);
  Changed();
}

void RigidBody::SetSleepVelocity(float speed) {
  sleepVelocity_ = std::max(speed, 0.0f);
  Changed();
}

void RigidBody::SetSleepAngularVelocity(float speed) {
  sleepAngularVelocity_ = std::max(speed, 0.0f);
  Changed();
}

void RigidBody::SetRollingFriction(float friction) {
  // The finite check comes first because std::max(NaN, 0) would return the NaN; infinity also
  // becomes 0.
  rollingFriction_ = std::isfinite(friction) ? std::max(friction, 0.0f) : 0.0f;
  Changed();
}

void RigidBody::SetMaxAngularVelocity(float speed) {
  // Only stored, with no notice to the world. SetAngularVelocity and AddTorque pass it to
  // LimitSpin, so a lower limit does not touch the present spin in this call.
  maxAngularVelocity_ = std::max(speed, 0.0f);
}

glm::vec3 RigidBody::Velocity() const {
  if (world_) {
    // While a Bullet body exists it holds the true velocity, since the simulation changes it
    // there; the field is the answer only outside the world or before that body is built.
    if (const BodyRec* b = world_->impl_->Body(*this)) return ToGlm(b->rb->getLinearVelocity());
  }
  return velocity_;
}

void RigidBody::SetVelocity(const glm::vec3& velocity) {
  // Stored before the early return, so a value set on a disabled or kinematic body is kept in the
  // component.
  velocity_ = velocity;
  if (!world_ || isKinematic_) return;
  if (BodyRec* b = world_->impl_->Body(*this)) {
    if (b->frozen) world_->impl_->Thaw(slot_);
    b->rb->setLinearVelocity(ToBt(velocity));
    // Bullet does not move a sleeping body, so without forced activation the new velocity would
    // have no effect on one at rest.
    b->rb->activate(true);
    world_->impl_->MarkAwake(slot_);
  }
}

glm::vec3 RigidBody::AngularVelocity() const {
  if (world_) {
    if (const BodyRec* b = world_->impl_->Body(*this)) return ToGlm(b->rb->getAngularVelocity());
  }
  return angularVelocity_;
}

void RigidBody::SetAngularVelocity(const glm::vec3& velocity) {
  angularVelocity_ = velocity;
  if (!world_ || isKinematic_) return;
  if (BodyRec* b = world_->impl_->Body(*this)) {
    if (b->frozen) world_->impl_->Thaw(slot_);
    b->rb->setAngularVelocity(ToBt(velocity));
    // The limit is applied to the Bullet body after the write; the field keeps the value the
    // caller asked for.
    LimitSpin(*b->rb, maxAngularVelocity_);
    b->rb->activate(true);
    world_->impl_->MarkAwake(slot_);
  }
}

void RigidBody::AddForce(const glm::vec3& impulse) {
  if (!world_ || isKinematic_) return;
  if (BodyRec* b = world_->impl_->Body(*this)) {
    if (b->frozen) world_->impl_->Thaw(slot_);
    // An impulse changes velocity at once and is not multiplied by a time step: 10 units on a
    // Bullet mass of 2 add 5 units per second. Outside the world, or on a kinematic body, the
    // early return drops it; nothing is saved for later.
    b->rb->applyCentralImpulse(ToBt(impulse));
    b->rb->activate(true);
    world_->impl_->MarkAwake(slot_);
  }
}

void RigidBody::AddTorque(const glm::vec3& impulse) {
  if (!world_ || isKinematic_) return;
  if (BodyRec* b = world_->impl_->Body(*this)) {
    if (b->frozen) world_->impl_->Thaw(slot_);
    // applyTorqueImpulse uses the cached world-space inverse inertia, so that is first brought up
    // to date with the body's present rotation; a stale one would turn the body about the wrong
    // axis.
    b->rb->updateInertiaTensor();
    b->rb->applyTorqueImpulse(ToBt(impulse));
    LimitSpin(*b->rb, maxAngularVelocity_);
    b->rb->activate(true);
    world_->impl_->MarkAwake(slot_);
  }
}

bool RigidBody::IsSleeping() const {
  if (!world_) return false;
  const BodyRec* b = world_->impl_->Body(*this);
  // A body outside the world, or without a Bullet body, counts as not sleeping.
  return b && !b->rb->isActive();
}

void RigidBody::WakeUp() {
  if (!world_) return;
  if (BodyRec* b = world_->impl_->Body(*this)) {
    world_->impl_->Activate(*b->rb);
    world_->impl_->MarkAwake(slot_);
  }
}

// ---- colliders ------------------------------------------------------------------------------

Collider::~Collider() {
  // Covers a collider destroyed while still registered; the world's slot must not outlive it.
  if (world_) world_->impl_->RemoveCollider(*this);
}

void Collider::OnEnable() {
  if (PhysicsWorld* world = PhysicsWorld::Of(Owner().GetScene())) world->impl_->AddCollider(*this);
}

void Collider::OnDisable() {
  if (world_) world_->impl_->RemoveCollider(*this);
}

void Collider::ShapeChanged() {
  if (world_) world_->impl_->ColliderChanged(*this);
}

void Collider::SetIsTrigger(bool trigger) {
  if (trigger == isTrigger_) return;
  isTrigger_ = trigger;
  // A change of trigger state takes the same route to the world as a change of size.
  ShapeChanged();
}

RigidBody* Collider::AttachedRigidBody() const {
  if (world_) {
    PhysicsWorldImpl& impl = *world_->impl_;
    // Pending changes are applied first, so the body index read next is current. A negative index
    // means the collider is static.
    impl.Flush();
    const int body = impl.colliders[slot_].body;
    return body >= 0 ? impl.bodies[body].body : nullptr;
  }
  // Not in a world: the body it would belong to.
  for (const Transform* t = &GetTransform(); t; t = t->Parent()) {
    // The walk starts at the collider's own object and goes up through the parents, so the nearest
    // body wins. Disabled bodies and those being destroyed are passed over, and the search goes on
    // above them.
    for (const auto& c : t->Owner().Components()) {
      if (auto* body = dynamic_cast<RigidBody*>(c.get());
          body && body->IsActiveAndEnabled() && !body->IsDestroying())
        return body;
    }
  }
  return nullptr;
}

SceneObject& Collider::HitObject() const {
  RigidBody* body = AttachedRigidBody();
  return body ? body->Owner() : Owner();
}

void BoxCollider::SetSize(const glm::vec3& size) {
  // Unlike SetIsTrigger, the size and centre setters do not compare with the old value, so setting
  // an equal one still notifies the world.
  size_ = size;
  ShapeChanged();
}

void BoxCollider::SetCenter(const glm::vec3& center) {
  center_ = center;
  ShapeChanged();
}

void SphereCollider::SetRadius(float radius) {
  radius_ = radius;
  ShapeChanged();
}

void SphereCollider::SetCenter(const glm::vec3& center) {
  center_ = center;
  ShapeChanged();
}

void CapsuleCollider::SetRadius(float radius) {
  radius_ = radius;
  ShapeChanged();
}

void CapsuleCollider::SetHeight(float height) {
  // Stored as given, without raising it to the diameter here, so radius and height can be set in
  // either order.
  height_ = height;
  ShapeChanged();
}

void CapsuleCollider::SetDirection(CapsuleDirection direction) {
  direction_ = direction;
  ShapeChanged();
}

void CapsuleCollider::SetCenter(const glm::vec3& center) {
  center_ = center;
  ShapeChanged();
}

void MeshCollider::SetConvex(bool convex) {
  convex_ = convex;
  ShapeChanged();
}

void MeshCollider::SetPoints(std::vector<glm::vec3> points) {
  points_ = std::move(points);
  ShapeChanged();
}

void MeshCollider::SetPrimitive(std::string primitive) {
  primitive_ = std::move(primitive);
  ShapeChanged();
}

std::vector<glm::vec3> MeshCollider::HullPoints(std::string* why) const {
  // Sources are tried in a fixed order: explicit points, then the primitive, then the mesh. Points
  // set by hand therefore hide a primitive name.
  if (!points_.empty()) return points_;
  if (!primitive_.empty()) {
    std::vector<glm::vec3> hull = PrimitiveHull(primitive_);
    // An unknown name ends the search with an empty hull instead of falling through to the mesh,
    // so a misspelling shows up in `why`.
    if (hull.empty() && why) *why = "no primitive shape named \"" + primitive_ + "\"";
    return hull;
  }
  // An empty function tests false, so with no source installed the mesh step is skipped.
  if (const HullSource& source = HullSourceSlot()) {
    std::vector<glm::vec3> hull = source(Owner());
    if (!hull.empty()) return hull;
  }
  if (why) *why = "no hull points, primitive or mesh";
  return {};
}

std::vector<glm::vec3> MeshCollider::PrimitiveHull(const std::string& primitive) {
  // The unit shapes of the renderer's primitive meshes.
  constexpr int kAround = 16;
  std::vector<glm::vec3> out;
  if (SameName(primitive, "box")) {
    for (int i = 0; i < 8; ++i) {
      // The three low bits of i choose the signs of x, y and z, giving each corner once: i = 5
      // (binary 101) gives (0.5, -0.5, 0.5).
      out.emplace_back(i & 1 ? 0.5f : -0.5f, i & 2 ? 0.5f : -0.5f, i & 4 ? 0.5f : -0.5f);
    }
  } else if (SameName(primitive, "sphere")) {
    constexpr int kBands = 8;
    out.emplace_back(0.0f, 0.5f, 0.0f);
    out.emplace_back(0.0f, -0.5f, 0.0f);
    // k = 0 and k = kBands would shrink to the poles, which are already added as single points.
    // The 7 rings between them give 7 * 16 + 2 = 114 points; k = 4 is the equator, radius 0.5 at y
    // = 0.
    for (int k = 1; k < kBands; ++k) {
      const float a = std::numbers::pi_v<float> * static_cast<float>(k) / kBands;
      Ring(out, 0.5f * std::sin(a), 0.5f * std::cos(a), kAround);
    }
  } else if (SameName(primitive, "capsule")) {
    // Radius 0.5, height 2 along y: round ends centred at y = ±0.5.
    constexpr int kBands = 4;
    out.emplace_back(0.0f, 1.0f, 0.0f);
    out.emplace_back(0.0f, -1.0f, 0.0f);
    // k = 0 gives the full-radius rings at y = 0.5 and -0.5 where the straight side ends; later
    // rings narrow toward the tips. In all 4 * 2 * 16 + 2 = 130 points.
    for (int k = 0; k < kBands; ++k) {
      const float a = 0.5f * std::numbers::pi_v<float> * static_cast<float>(k) / kBands;
      Ring(out, 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a), kAround);
      Ring(out, 0.5f * std::cos(a), -0.5f - 0.5f * std::sin(a), kAround);
    }
  } else if (SameName(primitive, "cylinder")) {
    // The cylinder is 2 high, from y = -1 to 1, while the cone below is 1 high, from -0.5 to 0.5.
    Ring(out, 0.5f, 1.0f, kAround);
    Ring(out, 0.5f, -1.0f, kAround);
  } else if (SameName(primitive, "cone")) {
    Ring(out, 0.5f, -0.5f, kAround);
    out.emplace_back(0.0f, 0.5f, 0.0f);
  }
  // Still empty when no name matched, which HullPoints takes as an unknown primitive.
  return out;
}

void MeshCollider::SetHullSource(HullSource source) {
  // No collider is notified here, so install the source before mesh colliders are asked for their
  // hulls.
  HullSourceSlot() = std::move(source);
}

// ---- joints ---------------------------------------------------------------------------------

Joint::~Joint() {
  if (world_) world_->impl_->RemoveJoint(*this);
}

void Joint::OnEnable() {
  if (PhysicsWorld* world = PhysicsWorld::Of(Owner().GetScene())) world->impl_->AddJoint(*this);
}

void Joint::OnDisable() {
  if (world_) world_->impl_->RemoveJoint(*this);
}

void Joint::Changed() {
  if (world_) world_->impl_->JointChanged(*this);
}

void Joint::SetConnectedBody(Ref<RigidBody> body) {
  // Like the other joint setters, stores first and then notifies, so the value also holds for a
  // joint that is not in a world yet.
  connectedBody_ = body;
  Changed();
}

void Joint::SetAnchor(const glm::vec3& anchor) {
  anchor_ = anchor;
  Changed();
}

void Joint::SetEnableCollision(bool enable) {
  enableCollision_ = enable;
  Changed();
}

bool Joint::IsConnected() const {
  if (!world_) return false;
  PhysicsWorldImpl& impl = *world_->impl_;
  // Joint changes may still be waiting, so they are applied before looking for a constraint.
  impl.Flush();
  return impl.joints[slot_].constraint != nullptr;
}

void LimbJoint::SetAxis(const glm::vec3& axis) {
  axis_ = axis;
  Changed();
}

void LimbJoint::SetSwingAxis(const glm::vec3& axis) {
  swingAxis_ = axis;
  Changed();
}

void LimbJoint::SetSwing1Limit(float degrees) {
  swing1Limit_ = degrees;
  Changed();
}

void LimbJoint::SetSwing2Limit(float degrees) {
  swing2Limit_ = degrees;
  Changed();
}

void LimbJoint::SetTwistLimit(float degrees) {
  twistLimit_ = degrees;
  Changed();
}

// ---- Physics --------------------------------------------------------------------------------

bool Physics::Raycast(const glm::vec3& origin, const glm::vec3& direction, RaycastHit& hit,
                      float maxDistance, LayerMask layerMask) {
  if (PhysicsWorld* world = PhysicsWorld::Active())
    return world->Raycast(origin, direction, hit, maxDistance, layerMask);
  // Without an active world the result is reset, so a caller reusing `hit` does not read an
  // earlier hit.
  hit = RaycastHit{};
  return false;
}

bool Physics::SphereCast(const glm::vec3& origin, float radius, const glm::vec3& direction,
                         RaycastHit& hit, float maxDistance, LayerMask layerMask) {
  if (PhysicsWorld* world = PhysicsWorld::Active())
    return world->SphereCast(origin, radius, direction, hit, maxDistance, layerMask);
  hit = RaycastHit{};
  return false;
}

glm::vec3 Physics::Gravity() {
  return ProjectGravity();
}

void Physics::SetGravity(const glm::vec3& gravity) {
  // Saved for the run even when no world is active; an active world is also told at once.
  ProjectGravity() = gravity;
  if (PhysicsWorld* world = PhysicsWorld::Active()) world->SetGravity(gravity);
}

void Physics::IgnoreLayerCollision(int a, int b, bool ignore) {
  // Each layer owns one bit of a 32-bit mask, so the range is checked before any shift; shifting
  // by 32 or more is undefined.
  if (a < 0 || a > 31 || b < 0 || b > 31) {
    Log::Warning("physics: layers {} and {} are not both within 0-31", a, b);
    return;
  }
  std::uint32_t* ignored = IgnoredLayers();
  const std::uint32_t bitA = 1u << static_cast<unsigned>(a);
  const std::uint32_t bitB = 1u << static_cast<unsigned>(b);
  if (ignore) {
    // Both rows are written to keep the table symmetric: ignoring layers 3 and 5 sets bit 5 in row
    // 3 and bit 3 in row 5. GetIgnoreLayerCollision relies on this and reads one row.
    ignored[a] |= bitB;
    ignored[b] |= bitA;
  } else {
    ignored[a] &= ~bitB;
    ignored[b] &= ~bitA;
  }
  // Pairs that already exist were filtered under the old table, so the active world goes over them
  // again.
  if (PhysicsWorld* world = PhysicsWorld::Active()) world->impl_->RefilterPairs();
}

bool Physics::GetIgnoreLayerCollision(int a, int b) {
  // Layers out of range read as not ignored, without the warning the setter gives.
  if (a < 0 || a > 31 || b < 0 || b > 31) return false;
  return (IgnoredLayers()[a] & (1u << static_cast<unsigned>(b))) != 0;
}

void Physics::SyncTransforms() {
  if (PhysicsWorld* world = PhysicsWorld::Active()) world->SyncTransforms();
}

void InstallPhysics(Engine& engine) {
  // The factory captures nothing and builds a new PhysicsWorld for the scene it is given, whose
  // ownership passes to the caller.
  engine.AddSceneSystemFactory([](Scene& scene) -> std::unique_ptr<SceneSystem> {
    return std::make_unique<PhysicsWorld>(scene);
  });
}

}  // namespace duckrail
