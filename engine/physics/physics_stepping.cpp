// Stepping: one physics step, from the sync before it to the contacts after it.

#include <algorithm>

#include "engine/core/log.h"
#include "engine/physics/physics_local.h"

namespace duckrail {

namespace {

// The world collecting contacts during its step (steps never nest).
thread_local PhysicsWorldImpl* tCollector = nullptr;

void OnContactStarted(btPersistentManifold* const& manifold) {
  if (tCollector) tCollector->started.push_back(manifold);
}

void OnContactEnded(btPersistentManifold* const& manifold) {
  if (!tCollector) return;
  // A manifold that began in this very step was not touching before it.
  const auto& started = tCollector->started;
  if (std::find(started.begin(), started.end(), manifold) != started.end()) return;
  tCollector->lapsed.push_back(ManifoldPair{manifold, manifold->getBody0(), manifold->getBody1()});
}

}  // namespace

void PhysicsWorldImpl::Step(float dt) {
  if (stepping) {
    Log::Warning("physics: a step was asked for inside a physics callback; skipped");
    return;
  }
  if (!(dt > 0.0f)) return;
  Sync(false);
  ++stepCount;
  if (!world) return;  // nothing with physics in the scene yet
  for (int slot : awake) {
    BodyRec& b = bodies[slot];
    if (!b.rb) continue;
    b.preVelocity = ToGlm(b.rb->getLinearVelocity());
    b.preStep = stepCount;
  }
  moved.clear();
  started.clear();
  lapsed.clear();
  ThawWoken();
  CoastSkeletons(dt);

  stepping = true;
  const ContactStartedCallback previous = gContactStartedCallback;
  const ContactEndedCallback previousEnded = gContactEndedCallback;
  gContactStartedCallback = &OnContactStarted;
  gContactEndedCallback = &OnContactEnded;
  tCollector = this;
  world->stepSimulation(dt, 0);
  tCollector = nullptr;
  // Contacts may spin a body up within the step; each keeps to its own limit.
  // The bodies it moved are the awake dynamic ones (their motion states heard of it).
  for (int slot : moved) {
    const BodyRec& b = bodies[slot];
    if (b.rb && b.rb->isActive() && b.body && !b.body->IsKinematic())
      LimitSpin(*b.rb, b.body->MaxAngularVelocity());
  }
  gContactStartedCallback = previous;
  gContactEndedCallback = previousEnded;
  SettleResting(dt);

  for (int slot : activeTriggers) {
    ColliderRec& c = colliders[slot];
    if (c.object && c.mode == ColliderMode::Trigger) c.object->setActivationState(ISLAND_SLEEPING);
  }
  activeTriggers.clear();
  WriteBack();

  std::vector<ContactEvent> events;
  CollectContacts(events);
  stepping = false;
  if (!events.empty()) Dispatch(events);
}

}  // namespace duckrail
