// Rest: bodies that have come to rest are held still, and freed again when something wakes them.

#include <algorithm>
#include <cmath>

#include "engine/physics/physics_local.h"

namespace duckrail {

namespace {

// A dynamic body that has stayed within this distance and turn of one pose for kRestTime is at
// rest, however its limbs tremble on the spot; an island whose bodies all rest goes to sleep.
constexpr float kRestDrift = 0.1f;
constexpr float kRestTurnDegrees = 5.0f;
constexpr float kRestTime = 0.5f;
// Once its torso rests, a skeleton's limbs lose this share of their speed every step, so that
// limbs swinging or trembling against the ground settle too.
constexpr float kLimbSettleDamping = 0.2f;
// A skeleton whose heaviest body has rested this long sleeps whole, even if a limb caught in
// the ground still trembles: no limb can go anywhere its still torso does not.
constexpr float kSkeletonRestTime = 1.0f;

}  // namespace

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
  if (!MeasureRest(dt)) return;
  KeepSleepCandidates();
  if (settling.empty()) return;
  MarkPushedRestless();
  PutCalmToSleep();
}

void PhysicsWorldImpl::MarkRestless(const btCollisionObject& object) {
  const int tag = object.getIslandTag();
  if (tag >= 0 && static_cast<std::size_t>(tag) < restlessIslands.size())
    restlessIslands[static_cast<std::size_t>(tag)] = 1;
}

bool PhysicsWorldImpl::Calm(const btCollisionObject& object) const {
  const int tag = object.getIslandTag();
  return !(tag >= 0 && static_cast<std::size_t>(tag) < restlessIslands.size() &&
           restlessIslands[static_cast<std::size_t>(tag)]);
}

bool PhysicsWorldImpl::MeasureRest(float dt) {
  const float cosHalfTurn = std::cos(glm::radians(kRestTurnDegrees) * 0.5f);
  restlessIslands.assign(static_cast<std::size_t>(world->getNumCollisionObjects()), 0);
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
      MarkRestless(rb);
    else
      anyResting = true;
    if (b.torso >= 0 && b.torso != slot && bodies[b.torso].restFor >= kRestTime) {
      rb.setLinearVelocity(rb.getLinearVelocity() * (1.0f - kLimbSettleDamping));
      rb.setAngularVelocity(rb.getAngularVelocity() * (1.0f - kLimbSettleDamping));
    }
  }
  return anyResting;
}

void PhysicsWorldImpl::KeepSleepCandidates() {
  // The bodies that may go to sleep now: resting, in an island that nothing keeps awake. When
  // there are none, what leans on what changes nothing.
  std::size_t kept = 0;
  for (int slot : settling) {
    const BodyRec& b = bodies[slot];
    if (Resting(b) && Calm(*b.rb)) settling[kept++] = slot;
  }
  settling.resize(kept);
}

void PhysicsWorldImpl::MarkPushedRestless() {
  // A body a moving kinematic body leans on is being pushed, not resting.
  for (int i = 0; i < dispatcher->getNumManifolds(); ++i) {
    const btPersistentManifold* m = dispatcher->getManifoldByIndexInternal(i);
    if (m->getNumContacts() == 0) continue;
    const btCollisionObject* a = m->getBody0();
    const btCollisionObject* b = m->getBody1();
    const bool pushA = a->isKinematicObject() && a->isActive() && a->hasContactResponse();
    const bool pushB = b->isKinematicObject() && b->isActive() && b->hasContactResponse();
    if (pushA && !b->isStaticOrKinematicObject()) MarkRestless(*b);
    if (pushB && !a->isStaticOrKinematicObject()) MarkRestless(*a);
  }
}

void PhysicsWorldImpl::PutCalmToSleep() {
  for (int slot : settling) {
    btRigidBody& rb = *bodies[slot].rb;
    if (!Calm(rb)) continue;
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

}  // namespace duckrail
