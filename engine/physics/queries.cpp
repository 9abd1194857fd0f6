// Ray and sphere casts: Bullet's closest-hit casts, filtered by our layers and modes.
#include <algorithm>
#include <cmath>

#include "engine/physics/physics_local.h"

namespace duckrail {
namespace {

/// Decides which objects and compound children a cast may hit.
struct CastFilter {
  const PhysicsWorldImpl* world;
  LayerMask mask;

  // The layer is read from the collider's owner at cast time, so a changed layer counts from the
  // next cast. A slot whose record has no collider is never in the mask.
  bool Layered(int colliderSlot) const {
    const Collider* c = world->colliders[colliderSlot].collider;
    return c && mask.Contains(c->Owner().Layer());
  }
  /// Whether the object is worth a narrow test at all.
  bool Candidate(const btCollisionObject& object) const {
    const int slot = object.getUserIndex();
    // The second user index tells which table the first one points into: colliders for a lone
    // collider object, bodies otherwise. Lone colliders pass only in Static mode, which keeps
    // triggers out of casts.
    if (object.getUserIndex2() == kKindColliderObject) {
      const ColliderRec& c = world->colliders[slot];
      return c.mode == ColliderMode::Static && Layered(slot);
    }
    const BodyRec& b = world->bodies[slot];
    // A compound is worth it when one of its children is in the mask (they are told apart
    // again at the hit); a dead duck's limbs, none of them in the gun's mask, are not.
    return std::any_of(b.solids.begin(), b.solids.end(), [&](int c) { return Layered(c); });
  }
  /// The collider behind a hit, or -1 when it must be ignored.
  int HitCollider(const btCollisionObject& object,
                  const btCollisionWorld::LocalShapeInfo* shapeInfo) const {
    const int slot = object.getUserIndex();
    if (object.getUserIndex2() == kKindColliderObject) return slot;
    const BodyRec& b = world->bodies[slot];
    // With a single solid the layer was already checked in Candidate, so it is not checked again
    // here.
    if (!b.compound) return b.solids.size() == 1 ? b.solids[0] : -1;
    // For a compound, Bullet reports the child's index in m_triangleIndex. It is used as a
    // position in solids, so solids must stay in the order of the compound's children: with solids
    // {4, 9}, child 1 means collider 9.
    const int child = shapeInfo ? shapeInfo->m_triangleIndex : -1;
    if (child < 0 || child >= static_cast<int>(b.solids.size())) return -1;
    const int collider = b.solids[static_cast<std::size_t>(child)];
    return Layered(collider) ? collider : -1;
  }
};

class RayCallback final : public btCollisionWorld::ClosestRayResultCallback {
 public:
  RayCallback(const btVector3& from, const btVector3& to, const CastFilter& filter)
      : ClosestRayResultCallback(from, to), filter_(filter) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    return filter_.Candidate(*static_cast<const btCollisionObject*>(proxy->m_clientObject));
  }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& result, bool normalInWorld) override {
    const int collider = filter_.HitCollider(*result.m_collisionObject, result.m_localShapeInfo);
    // Returning the fraction unchanged keeps the search as long as before, so an ignored collider
    // does not hide one behind it.
    if (collider < 0) return m_closestHitFraction;
    // Bullet reports only hits at least as near as the best so far, so the last slot stored
    // belongs to the fraction, point and normal the base class keeps.
    hitCollider = collider;
    return ClosestRayResultCallback::addSingleResult(result, normalInWorld);
  }
  int hitCollider = -1;

 private:
  CastFilter filter_;
};

class SweepCallback final : public btCollisionWorld::ClosestConvexResultCallback {
 public:
  SweepCallback(const btVector3& from, const btVector3& to, const CastFilter& filter)
      : ClosestConvexResultCallback(from, to), filter_(filter) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    return filter_.Candidate(*static_cast<const btCollisionObject*>(proxy->m_clientObject));
  }
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& result,
                           bool normalInWorld) override {
    // A collider the sphere already overlaps where it starts is not met on the way.
    if (result.m_hitFraction <= 0.0f) return m_closestHitFraction;
    const int collider = filter_.HitCollider(*result.m_hitCollisionObject, result.m_localShapeInfo);
    if (collider < 0) return m_closestHitFraction;
    hitCollider = collider;
    return ClosestConvexResultCallback::addSingleResult(result, normalInWorld);
  }
  int hitCollider = -1;

 private:
  CastFilter filter_;
};

}  // namespace

// A radius of zero or less casts a ray, a larger one sweeps a sphere; both fill the same locals,
// from which the hit is built at the end.
bool PhysicsWorldImpl::Cast(const glm::vec3& origin, float radius, const glm::vec3& direction,
                            RaycastHit& hit, float maxDistance, LayerMask mask) {
  // Cleared first, so a cast that returns false leaves no earlier result in hit.
  hit = RaycastHit{};
  const float length = glm::length(direction);
  // Written as a negated comparison so that a NaN length is refused along with a zero one.
  if (!(length > 1e-8f) || !std::isfinite(length) || mask.value == 0) return false;
  if (std::isnan(maxDistance) || maxDistance <= 0.0f) return false;
  // The cap keeps the end point usable: an infinite distance times a zero component of dir would
  // give NaN.
  const float distance = std::min(maxDistance, Physics::kMaxCastDistance);
  const glm::vec3 dir = direction / length;
  // Must come before the test of world, since building pending changes can be what creates it.
  Sync(true);
  if (!world) return false;  // nothing to hit

  const btVector3 from = ToBt(origin);
  const btVector3 to = ToBt(origin + dir * distance);
  const CastFilter filter{this, mask};
  int collider = -1;
  float fraction = 1.0f;
  glm::vec3 point(0.0f);
  glm::vec3 normal(0.0f);
  if (radius <= 0.0f) {
    RayCallback cb(from, to, filter);
    world->rayTest(from, to, cb);
    if (!cb.hasHit() || cb.hitCollider < 0) return false;
    collider = cb.hitCollider;
    fraction = cb.m_closestHitFraction;
    point = ToGlm(cb.m_hitPointWorld);
    normal = ToGlm(cb.m_hitNormalWorld);
  } else {
    const btSphereShape sphere(radius);
    btTransform start = btTransform::getIdentity();
    start.setOrigin(from);
    btTransform end = btTransform::getIdentity();
    end.setOrigin(to);
    SweepCallback cb(from, to, filter);
    world->convexSweepTest(&sphere, start, end, cb);
    if (!cb.hasHit() || cb.hitCollider < 0) return false;
    collider = cb.hitCollider;
    fraction = cb.m_closestHitFraction;
    point = ToGlm(cb.m_hitPointWorld);
    normal = ToGlm(cb.m_hitNormalWorld);
  }
  const ColliderRec& c = colliders[collider];
  hit.collider = c.collider;
  // A collider that belongs to a body reports the body's owner as the object hit, which may be an
  // ancestor of the collider's own object.
  if (c.body >= 0) hit.rigidBody = bodies[c.body].body;
  hit.object = hit.rigidBody ? &hit.rigidBody->Owner() : &c.collider->Owner();
  hit.point = point;
  const float n = glm::length(normal);
  // A zero normal cannot be normalised, so the hit then faces straight back along the cast.
  hit.normal = n > 0.0f ? normal / n : -dir;
  // The fraction is of the capped distance: 0.25 of a cast of 40 gives 10. For a sphere this is
  // how far its centre travelled, not the distance from origin to point.
  hit.distance = fraction * distance;
  return true;
}

}  // namespace duckrail
