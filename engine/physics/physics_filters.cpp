// Filters: which pairs of collision objects may touch (layers, one body's own colliders).

#include "engine/physics/physics_local.h"

namespace duckrail {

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

}  // namespace duckrail
