/*
 * Drops 300 ragdolls on a wide floor, runs 30 simulated seconds and prints how many are still
 * awake every five. It then follows up to three of the restless ones for 200 more steps each and
 * prints which limbs keep moving. Nothing is asserted; the printed text is the result.
 */
#include "engine/content/templates.h"
#include "engine/core/math.h"
#include "tests/engine/physics/physics_fixture.h"
#include <cstdio>
#include <map>
namespace duckrail {
void DebugBody(const RigidBody&);
namespace {
class Scratch : public PhysicsTest {};
TEST_F(Scratch, Many) {
  Templates::SetContentDirectory("content");
  { SceneObject& g = Make("G", glm::vec3(0, -0.5f, 0)); g.AddComponent<BoxCollider>().SetSize(glm::vec3(300, 1, 300)); }
  const Template* tpl = Templates::Load("Test Ragdoll Duck");
  std::vector<std::vector<RigidBody*>> dolls;
  for (int i = 0; i < 300; ++i) {
    // A grid of 15 columns and 20 rows, 4 units apart. From doll 150 (row 10) on, they start 1.5
    // higher and tilted as well as turned.
    SceneObject* d = Spawn(*tpl, glm::vec3(-30.0f + 4.0f * (i % 15), 0.6f + (i >= 150 ? 1.5f : 0.0f), -40.0f + 4.0f * (i / 15)), AngleAxis(37.0f * i, kUp) * AngleAxis(i >= 150 ? 23.0f * i : 0.0f, kRight));
    dolls.push_back(d->GetComponentsInChildren<RigidBody>());
    for (auto* b : dolls.back()) b->SetIsKinematic(false);
  }
  std::map<std::string, int> culprit;
  for (int s = 1; s <= 1500; ++s) {
    Steps(1);
    if (s % 250 == 0) {
      int awake = 0;
      // One moving limb keeps a doll awake; the limb turning fastest at the last step is counted
      // as its culprit.
      for (auto& d : dolls) { bool a = false; float mw = 0; std::string who; for (auto* b : d) { if (!b->IsSleeping()) a = true; float w = glm::length(b->AngularVelocity()); if (w > mw) { mw = w; who = b->Owner().Name(); } } awake += a; if (a && s == 1500) culprit[who]++; }
      printf("t=%d awake dolls %d\n", s / 50, awake);
    }
  }
  int shown = 0;
  for (auto& d : dolls) { bool a = false; for (auto* b : d) a = a || !b->IsSleeping(); if (!a || shown++ > 2) continue;
    std::map<std::string, int> spikes; float worst = 0; std::string ww;
    // Steps advance the whole world, so each later doll is examined at a later time.
    for (int k = 0; k < 200; ++k) { Steps(1); for (auto* b : d) { float r = std::max(glm::length(b->Velocity()) / 0.8f, glm::length(b->AngularVelocity()) / 2.5f); if (r >= 1) spikes[b->Owner().Name()]++; if (r > worst) { worst = r; ww = b->Owner().Name(); } } }
    printf("doll: worst %.2f (%s):", worst, ww.c_str()); for (auto& [n, c] : spikes) printf(" %s %d", n.c_str(), c); printf("\n"); }
  for (auto& [n, c] : culprit) printf("culprit %s %d\n", n.c_str(), c);
}
}}
