// The inside of the physics world: Bullet's objects and the records that tie them to the
// scene's components. Only the physics module's .cpp files include this header.
//
// Every Bullet collision object carries its record's slot in its user index and the record
// kind (collider object or body) in its second user index. Contacts are collected from the
// manifolds that gained their first point during a step and handed out after it; no user code
// ever runs inside Bullet.
#pragma once

#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/physics/bullet_internals.h"
#include "engine/physics/colliders.h"
#include "engine/physics/joints.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "engine/physics/slot_pool.h"

namespace duckrail {

inline btVector3 ToBt(const glm::vec3& v) {
  return btVector3(v.x, v.y, v.z);
}
inline glm::vec3 ToGlm(const btVector3& v) {
  return glm::vec3(v.x(), v.y(), v.z());
}
inline btQuaternion ToBt(const glm::quat& q) {
  return btQuaternion(q.x, q.y, q.z, q.w);
}
inline glm::quat ToGlm(const btQuaternion& q) {
  return glm::quat(q.w(), q.x(), q.y(), q.z());
}
inline btTransform ToBt(const glm::vec3& position, const glm::quat& rotation) {
  return btTransform(ToBt(rotation), ToBt(position));
}

/// Slows `body`'s spin to at most `maxSpin` radians per second, keeping its axis.
inline void LimitSpin(btRigidBody& body, float maxSpin) {
  const btVector3 spin = body.getAngularVelocity();
  if (spin.length2() > maxSpin * maxSpin) body.setAngularVelocity(spin * (maxSpin / spin.length()));
}

/// A transform's world placement, computed the way the core composes transforms.
struct Frame {
  glm::vec3 position{0.0f};
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 scale{1.0f};   // lossy scale
  glm::mat3 linear{1.0f};  // rotation and scale of the whole chain
};
/// The world frame of `transform` in one walk up its chain.
Frame WorldFrame(const Transform& transform);
/// The frame of `transform` relative to the pose of `ancestor` (its position and rotation;
/// `ancestorScale` is its world scale), composed from the local poses between the two. Unlike
/// two world frames put against each other, it carries no rounding from world-sized numbers:
/// an ancestor that moves far from the origin leaves it unchanged.
Frame FrameIn(const Transform& transform, const Transform& ancestor,
              const glm::vec3& ancestorScale);

/// A pose as last given to (or taken from) Bullet.
struct Pose {
  glm::vec3 position{0.0f};
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 scale{1.0f};
};
/// Equal within float noise (a write-back read back through the hierarchy stays equal).
bool SamePlace(const Pose& a, const glm::vec3& position, const glm::quat& rotation);
bool SameScale(const glm::vec3& a, const glm::vec3& b);

/// The centre of a collider's shape in its transform's space (a hull has none of its own).
inline glm::vec3 ColliderCenter(const Collider& c) {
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
inline btTransform ShapePlacement(const Frame& frame, const glm::vec3& center) {
  return ToBt(frame.position + frame.linear * center, frame.rotation);
}

/// Where a collider's shape sits in the Bullet world.
enum class ColliderMode : std::uint8_t {
  Pending,  // waiting for the next flush
  Inert,    // no usable shape (an empty hull)
  Static,   // its own static collision object
  Trigger,  // its own collision object without contact response
  Direct,   // the collision shape of its body itself
  Child,    // a child of its body's compound shape
};

/// Kinds stored in a collision object's second user index.
enum : int { kKindColliderObject = 1, kKindBody = 2 };

struct ColliderRec {
  Collider* collider = nullptr;  // null: a free slot
  Transform* transform = nullptr;
  int body = -1;  // the owning body's slot (also for triggers), or -1
  ColliderMode mode = ColliderMode::Pending;
  std::unique_ptr<btCollisionShape> shape;
  std::unique_ptr<btCollisionObject> object;  // Static and Trigger modes
  int child = -1;                             // index in the body's compound (Child mode)
  Pose synced;  // the frame last mirrored (Static, Trigger) or the pose in the body (Child)
  std::uint64_t placed = 0;  // Child: the change counter when its pose in the body was worked out
  bool queued = false;       // in the dirty list
  bool shapeDirty = true;    // the shape must be built again
};

class BodyMotionState;

struct BodyRec {
  RigidBody* body = nullptr;  // null: a free slot
  Transform* transform = nullptr;
  std::unique_ptr<btRigidBody> rb;
  std::unique_ptr<BodyMotionState> motion;
  std::unique_ptr<btCompoundShape> compound;
  std::vector<int> solids;    // collider slots giving the shape, in compound child order
  std::vector<int> triggers;  // trigger collider slots that belong to this body
  std::vector<int> joints;    // joint slots that hold this body
  Pose synced;                // the world pose last mirrored
  bool inWorld = false;
  bool queued = false;
  bool shapeDirty = true;  // shape, mass and inertia to rebuild (the body is re-added)
  bool modeDirty = true;   // kinematic switch (the body is re-added)
  bool propsDirty = true;  // mass, gravity, damping
  bool wasKinematic = false;
  std::int64_t awakeMark = -1;  // the awake list's epoch it is in
  std::int64_t writeMark = -1;  // the step it was last written back in
  std::uint64_t written = 0;    // the transform change counter right after its last write-back
  std::int64_t preStep = -1;    // the step preVelocity was taken for
  glm::vec3 preVelocity{0.0f};
  btTransform restPose;       // where the body was when it last moved noticeably
  float restFor = -1.0f;      // seconds it has stayed there (below 0: not yet measured)
  int skeleton = -1;          // a body slot shared by every body joined to this one
  int torso = -1;             // the heaviest body of its skeleton
  float ccdThreshold = 0.0f;  // its continuous-collision threshold (0 while its skeleton coasts)
  bool frozen = false;        // asleep and held still (Bullet's static flag) until it is woken
};

constexpr int kWorldBody = -2;  // a joint's connected side when it is the world

/// Bodies that joints tie into one ragdoll, and those joints.
struct SkeletonRec {
  int torso = -1;           // its heaviest body
  std::vector<int> bodies;  // every body of it, the torso included
  std::vector<int> joints;  // the joints between its bodies
  bool coasting = false;    // falling free in one piece: its joints are off
};

struct JointRec {
  Joint* joint = nullptr;  // null: a free slot
  std::unique_ptr<btTypedConstraint> constraint;
  int bodyA = -1;
  int bodyB = -1;  // a body slot, or kWorldBody
  bool queued = false;
};

/// One side of a new touch, kept as references (callbacks may destroy anything).
/// One manifold and the two objects it was made for (a freed manifold may be reused for another
/// pair in the same step).
struct ManifoldPair {
  const btPersistentManifold* manifold = nullptr;
  const btCollisionObject* a = nullptr;
  const btCollisionObject* b = nullptr;
  bool operator==(const ManifoldPair&) const = default;
};

struct ContactSide {
  Ref<Collider> collider;
  Ref<RigidBody> body;
  glm::vec3 velocity{0.0f};
};

struct ContactEvent {
  bool trigger = false;
  ContactSide a;
  ContactSide b;
  std::vector<ContactPoint> points;  // normals point from b toward a
};

struct PhysicsWorldImpl {
  PhysicsWorldImpl(PhysicsWorld& owner, Scene& scene);
  ~PhysicsWorldImpl();

  // Registration (called from the components' OnEnable / OnDisable and setters).
  void AddCollider(Collider& collider);
  void RemoveCollider(Collider& collider);
  void ColliderChanged(Collider& collider);
  void AddBody(RigidBody& body);
  void RemoveBody(RigidBody& body);
  void BodyChanged(RigidBody& body, bool mode);
  void AddJoint(Joint& joint);
  void RemoveJoint(Joint& joint);
  void JointChanged(Joint& joint);

  /// Builds everything pending.
  void Flush();
  /// Mirrors moved transforms into Bullet (and flushes first).
  void Sync(bool forQuery);
  void Step(float dt);
  bool Cast(const glm::vec3& origin, float radius, const glm::vec3& direction, RaycastHit& hit,
            float maxDistance, LayerMask mask);

  /// The live body record of `body` in this world, flushed, or null.
  BodyRec* Body(const RigidBody& body);
  /// Marks a body as awake for the coming step (it is written back after it). A body that
  /// was `disturbed` (pushed, moved, released) starts measuring its rest again.
  void MarkAwake(int slot, bool disturbed = true);
  /// Wakes `object` in Bullet; a frozen body so woken is noted, and the coming step thaws it.
  void Activate(btCollisionObject& object);
  /// Gives a body held still while it slept (and every body joined to it) its mass back.
  void Thaw(int slot);
  /// Thaws `slot` and what it is joined to or lies against, by the sorted `touches`.
  void ThawFrom(int slot, const std::vector<std::pair<int, int>>& touches);
  /// Fills `touches` with every pair of frozen bodies in contact (both ways round), sorted.
  const std::vector<std::pair<int, int>>& Touches(std::vector<std::pair<int, int>>& touches) const;
  /// The layer of the object behind a collision object.
  int LayerOf(const btCollisionObject& object) const;
  /// Whether two collision objects may touch.
  bool PairAllowed(const btCollisionObject& a, const btCollisionObject& b) const;
  /// Finds the bodies that joints tie into one skeleton (after joints changed).
  void GroupSkeletons();
  /// Switches off the joints of skeletons that fall free in one piece and on again before
  /// they can meet anything (see Coasting).
  void CoastSkeletons(float dt);
  bool Coasting(const SkeletonRec& skeleton, float dt) const;
  /// Drops broadphase pairs that the layer matrix now forbids.
  void RefilterPairs();
  /// Registers physics components of objects that came from another scene.
  void AdoptStrays();
  /// Makes Bullet's world (at the first flush with something in it).
  void BuildWorld();

  PhysicsWorld* owner;
  Scene* scene;

  std::unique_ptr<btDefaultCollisionConfiguration> config;
  std::unique_ptr<btCollisionDispatcher> dispatcher;
  std::unique_ptr<btDbvtBroadphase> broadphase;
  std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
  std::unique_ptr<DynamicsWorld> world;
  std::unique_ptr<btOverlapFilterCallback> filter;
  std::unique_ptr<btEmptyShape> emptyShape;
  glm::vec3 gravity;

  SlotPool<ColliderRec> colliders;
  SlotPool<BodyRec> bodies;
  SlotPool<JointRec> joints;
  std::vector<int> dirtyColliders, dirtyBodies, dirtyJoints;
  bool dirty = false;
  bool bodiesAdded = false;
  bool skeletonsDirty = false;
  std::vector<std::unique_ptr<btCollisionShape>> retiredShapes;

  std::vector<int> awake;                      // bodies to write back after the coming step
  std::vector<int> moved;                      // bodies Bullet moved in the running step
  std::vector<int> activeTriggers;             // trigger objects woken for the coming step
  std::vector<btPersistentManifold*> started;  // manifolds that gained their first point
  // Manifolds that lost their last point in the running step while touching since the step
  // before: when they gain a point again in the same step, the touch goes on.
  std::vector<ManifoldPair> lapsed;
  std::vector<std::uint8_t> restlessIslands;  // by island tag, refilled each step
  std::vector<int> settling;                  // bodies measured for rest in the running step
  std::vector<const btDbvtNode*> wakeStack;   // the walk of WakeAround
  std::vector<SkeletonRec> skeletons;
  std::vector<int> frozen;       // slots of the bodies held still while they sleep, in slot order
  bool frozenLeft = false;       // a body on `frozen` was thawed or removed since it was tidied
  std::vector<int> thawSeeds;    // frozen bodies woken in the coming step
  std::vector<int> wokenFrozen;  // frozen bodies activated since the last step (see Activate)
  std::vector<std::pair<int, int>> thawTouches;  // the touches those thaws go by
  /// Convex hulls already worked out, by the points they were made from: every knocked-off
  /// helmet is the same hull, and working one out takes longer than a whole step.
  struct HullRec {
    std::vector<glm::vec3> points;
    std::vector<btVector3> hull;
  };
  std::vector<HullRec> hulls;
  /// The records mirroring each watched transform: a body slot s as 2s, a collider slot s as
  /// 2s + 1. Found by the transform's watch tag (its entry's index) or, should another world
  /// have tagged it, by `mirroredAt`.
  struct MirrorEntry {
    const Transform* transform = nullptr;  // null: a free entry
    std::vector<int> codes;
  };
  std::vector<MirrorEntry> mirrored;
  std::vector<int> freeMirrors;
  std::unordered_map<const Transform*, int> mirroredAt;
  // Scratch lists of Sync.
  std::vector<Transform*> movedTops, movedWalk;
  std::vector<int> movedBodies, movedColliders;

  std::uint64_t syncStamp = 0;
  std::uint64_t parentStamp = 0;
  std::int64_t stepCount = 0;
  std::int64_t awakeEpoch = 0;
  bool stepping = false;
  bool adopted = false;

 private:
  void FlushCollider(int slot);
  void FlushBody(int slot);
  void FlushJoint(int slot);
  void BuildShape(ColliderRec& rec, const glm::vec3& scale);
  void DetachCollider(int slot);
  void AttachCollider(int slot, int body, bool trigger);
  void RebuildBodyShape(BodyRec& rec);
  void ApplyBodyProps(BodyRec& rec);
  void InsertBody(BodyRec& rec);
  bool ReleaseInPlace(BodyRec& rec);
  void Freeze(int slot);
  void ThawWoken();
  void RemoveFromWorld(BodyRec& rec);
  void DestroyConstraint(int slot);
  int FindOwner(const Collider& collider) const;
  int BodySlotOf(const RigidBody* body) const;
  void QueueCollider(int slot);
  void QueueBody(int slot);
  void QueueJoint(int slot);
  /// Watches `transform` for the record `code` (see `mirrored`), or stops.
  void Mirror(Transform& transform, int code);
  void Unmirror(Transform& transform, int code);
  /// The index of the entry of `transform` in `mirrored`, or -1.
  int MirrorOf(const Transform& transform) const;
  /// Fills movedBodies and movedColliders, in slot order, with the records at or below the
  /// transforms set since the last sync.
  void CollectMoved();
  void MoveBody(BodyRec& rec, const Frame& frame, bool forQuery);
  void MoveColliderObject(ColliderRec& rec, const Frame& frame);
  void WakeAround(const btVector3& min, const btVector3& max);
  void SettleResting(float dt);
  // The steps of SettleResting: measure each awake body's rest and mark the islands kept
  // awake (false: none rests), keep the resting bodies of calm islands, mark the islands that a
  // moving kinematic body pushes, put what is still calm to sleep.
  bool MeasureRest(float dt);
  void KeepSleepCandidates();
  void MarkPushedRestless();
  void PutCalmToSleep();
  void MarkRestless(const btCollisionObject& object);
  bool Calm(const btCollisionObject& object) const;
  /// At rest itself, or a limb of a skeleton whose torso has long been at rest.
  bool Resting(const BodyRec& rec) const;
  bool Idle(const BodyRec& rec) const;
  /// Dynamic, without a shape and held by no joint.
  bool Adrift(const BodyRec& rec) const;
  void AnchorChanged(int bodySlot);
  void WriteBack();
  void CollectContacts(std::vector<ContactEvent>& events);
  void Dispatch(const std::vector<ContactEvent>& events);
  bool SideOf(const btCollisionObject* object, int childIndex, ContactSide& side, bool& trigger);
};

/// Tells Bullet's world where a body is and records which bodies a step moved.
class BodyMotionState final : public btMotionState {
 public:
  BodyMotionState(PhysicsWorldImpl& world, int slot, const btTransform& pose)
      : world_(&world), slot_(slot), pose_(pose) {}
  void getWorldTransform(btTransform& out) const override { out = pose_; }
  void setWorldTransform(const btTransform&) override { world_->moved.push_back(slot_); }
  void SetPose(const btTransform& pose) { pose_ = pose; }

 private:
  PhysicsWorldImpl* world_;
  int slot_;
  btTransform pose_;
};

/// The project-wide layer collision matrix: bit b of entry a set = layers a and b ignore each
/// other.
std::uint32_t* IgnoredLayers();

}  // namespace duckrail
