// Contacts: a step's touches are collected from Bullet's manifolds and handed to the behaviours.

#include <algorithm>

#include "engine/physics/physics_local.h"

namespace duckrail {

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

}  // namespace duckrail
