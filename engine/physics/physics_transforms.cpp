// Transforms: the scene's moves reach Bullet before a step or a query, and a step's results are
// written back to the scene.

#include <algorithm>
#include <cmath>

#include "engine/physics/physics_local.h"

namespace duckrail {

namespace {

// A kinematic body that jumps farther than this between two steps was placed there: no speed
// comes from the jump (a duck taken to the start of its path, a boss set above the last
// platform, would otherwise strike what lies there at thousands of units a second).
constexpr float kPlacementJump = 5.0f;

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

}  // namespace duckrail
