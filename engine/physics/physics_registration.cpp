// Registration: components join and leave the world; their records are queued for the next flush.

#include <algorithm>

#include "engine/physics/physics_local.h"

namespace duckrail {

// Each component carries a world pointer and a slot number that tie it to its record; adding sets
// both and removing clears them, so a second add or a removal from another world returns early.
// Records name each other by slot as well, and those links are undone before a slot is freed. Most
// changes only raise flags and queue slots for the flush, but constraints and Bullet objects leave
// the simulation at once.
void PhysicsWorldImpl::AddCollider(Collider& collider) {
  if (collider.world_) return;
  const int slot = colliders.Add();
  ColliderRec& c = colliders[slot];
  c.collider = &collider;
  c.transform = &collider.GetTransform();
  // Colliders take odd keys and bodies even ones, so both kinds share one numbering: collider slot
  // 3 gives 7, body slot 3 gives 6. Unmirror must be passed the same key.
  Mirror(*c.transform, 2 * slot + 1);
  collider.world_ = owner;
  collider.slot_ = slot;
  QueueCollider(slot);
}

// Leaves the record registered but tied to nothing: Pending, with no body and no child index. The
// shape stays in the record for the caller to keep or retire.
void PhysicsWorldImpl::DetachCollider(int slot) {
  ColliderRec& c = colliders[slot];
  switch (c.mode) {
    case ColliderMode::Static:
    case ColliderMode::Trigger:
      // Bullet's world holds a plain pointer, so the object must leave it before it is destroyed.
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
        // The body is marked for a new shape only if this collider was really among its solids.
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
  // The transform is read through the record, so this comes before the slot is freed.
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
    // Colliders not yet registered are skipped, as AddCollider queues them when they join.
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
  // A copy, because DestroyConstraint erases from b.joints during the loop.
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
    // The mode stays Trigger, so a later DetachCollider still takes the trigger's object out of
    // the world.
    rec.body = -1;
    QueueCollider(c);
  }
  b.rb.reset();
  b.motion.reset();
  b.compound.reset();
  Unmirror(*b.transform, 2 * slot);
  // Tells ThawWoken to drop this slot from the frozen list.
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
  // Only ever raised here, so a later call with false does not cancel a mode change still waiting.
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
    // The joint leaves the list before AnchorChanged works out the body's properties again.
    list.erase(std::remove(list.begin(), list.end(), slot), list.end());
    AnchorChanged(side);
    // What the joint held may have been asleep: a limb hanging still falls once it is let go.
    if (bodies[side].rb) {
      // If the body is frozen, Activate also notes it in wokenFrozen, from which ThawWoken frees
      // it.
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
  // Queued changes are applied first, as the flush may be what creates the rigid body.
  Flush();
  BodyRec& b = bodies[slot];
  return b.rb ? &b : nullptr;
}

void PhysicsWorldImpl::MarkAwake(int slot, bool disturbed) {
  BodyRec& b = bodies[slot];
  // A negative time makes MeasureRest take a new rest pose and count from 0, so the body must keep
  // still for another 0.5 seconds. This precedes the early return so that it also reaches bodies
  // already listed.
  if (disturbed) b.restFor = -1.0f;
  // The epoch stamp keeps a slot from being listed twice without searching the list.
  if (b.awakeMark == awakeEpoch) return;
  b.awakeMark = awakeEpoch;
  awake.push_back(slot);
}

}  // namespace duckrail
