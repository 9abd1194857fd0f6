// A bare engine with physics installed, a few builders and a behaviour that records contacts.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/engine.h"
#include "engine/core/scene_object.h"
#include "engine/physics/colliders.h"
#include "engine/physics/joints.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/register.h"
#include "engine/physics/rigid_body.h"

namespace duckrail {

/// Remembers every contact callback it receives.
class ContactRecorder : public Behaviour {
 public:
  void OnTriggerEnter(Collider& other) override { triggers.emplace_back(&other); }
  void OnCollisionEnter(const Collision& collision) override { collisions.push_back(collision); }

  std::vector<Ref<Collider>> triggers;
  std::vector<Collision> collisions;
};

class PhysicsTest : public ::testing::Test {
 protected:
  PhysicsTest() {
    RegisterPhysicsTypes();
    InstallPhysics(engine);
  }

  Scene& GetScene() { return engine.ActiveScene(); }
  PhysicsWorld& World() { return *PhysicsWorld::Of(engine.ActiveScene()); }

  SceneObject& Make(const std::string& name, glm::vec3 position = glm::vec3(0.0f),
                    Transform* parent = nullptr) {
    SceneObject& o = GetScene().CreateObject(name, parent);
    o.GetTransform().SetLocalPosition(position);
    return o;
  }
  /// A static floor whose top face is at y = 0.
  SceneObject& Ground() {
    SceneObject& g = Make("Ground", glm::vec3(0, -0.5f, 0));
    g.AddComponent<BoxCollider>().SetSize(glm::vec3(100, 1, 100));
    return g;
  }
  /// A dynamic sphere.
  SceneObject& Ball(const std::string& name, glm::vec3 position, float radius = 0.5f) {
    SceneObject& b = Make(name, position);
    b.AddComponent<SphereCollider>().SetRadius(radius);
    b.AddComponent<RigidBody>();
    return b;
  }

  /// Runs frames of one fixed step each.
  void Steps(int count) {
    for (int i = 0; i < count; ++i) engine.Step(0.02f);
  }
  void Seconds(float seconds) { Steps(static_cast<int>(seconds / 0.02f + 0.5f)); }

  Engine engine;
};

}  // namespace duckrail
