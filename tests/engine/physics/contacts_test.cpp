// Contact callbacks: OnCollisionEnter and OnTriggerEnter once per new pair, after the step, to
// the collider's object and its body's object; callbacks that destroy things.
#include "engine/core/math.h"
#include "engine/core/time.h"
#include "tests/engine/physics/physics_fixture.h"

namespace duckrail {
namespace {

using ContactsTest = PhysicsTest;

TEST_F(ContactsTest, ALandingIsReportedOnceToBothSides) {
  SceneObject& ground = Ground();
  auto& groundEar = ground.AddComponent<ContactRecorder>();
  SceneObject& ball = Ball("Ball", glm::vec3(0, 5, 0));
  auto& ballEar = ball.AddComponent<ContactRecorder>();

  Seconds(0.5f);
  EXPECT_TRUE(ballEar.collisions.empty());  // still falling
  Seconds(3.0f);                            // lands, bounces a little, rests
  ASSERT_EQ(ballEar.collisions.size(), 1u);
  ASSERT_EQ(groundEar.collisions.size(), 1u);

  const Collision& onBall = ballEar.collisions[0];
  EXPECT_EQ(onBall.object.Get(), &ground);
  EXPECT_EQ(onBall.collider.Get(), ground.GetComponent<BoxCollider>());
  EXPECT_FALSE(onBall.rigidBody);
  EXPECT_EQ(onBall.thisCollider.Get(), ball.GetComponent<SphereCollider>());
  // Falling from 4.5 units: about 9.4 units/s at the touch; the ground comes up at the ball.
  EXPECT_NEAR(onBall.relativeVelocity.y, 9.4f, 0.4f);
  ASSERT_FALSE(onBall.contacts.empty());
  for (const ContactPoint& p : onBall.contacts) {
    EXPECT_NEAR(p.normal.y, 1.0f, 1e-3f);  // from the ground toward the ball
    EXPECT_NEAR(p.point.y, 0.0f, 0.1f);    // the touch is found a step deep
  }

  const Collision& onGround = groundEar.collisions[0];
  EXPECT_EQ(onGround.object.Get(), &ball);
  EXPECT_EQ(onGround.rigidBody.Get(), ball.GetComponent<RigidBody>());
  EXPECT_NEAR(onGround.relativeVelocity.y, -9.4f, 0.4f);
  ASSERT_FALSE(onGround.contacts.empty());
  EXPECT_NEAR(onGround.contacts[0].normal.y, -1.0f, 1e-3f);

  // Lifted off and dropped again: a new touch.
  ball.GetTransform().SetPosition(glm::vec3(0, 3, 0));
  Seconds(2.0f);
  EXPECT_EQ(ballEar.collisions.size(), 2u);
}

// A body of several colliders keeps its touch while it tumbles and rests: Bullet drops and finds
// again the points of a compound's child within one step, which is no new touch.
TEST_F(ContactsTest, ATumblingCompoundLandsOncePerCollider) {
  for (const bool onChildren : {true, false}) {
    SCOPED_TRACE(onChildren ? "colliders on child objects" : "colliders on the body's object");
    SceneObject& ground = Ground();
    auto& groundEar = ground.AddComponent<ContactRecorder>();
    SceneObject& crate = Make("Crate", glm::vec3(0, 2, 0));
    crate.GetTransform().SetRotation(Euler(glm::vec3(0.0f, 30.0f, 10.0f)));
    auto& body = crate.AddComponent<RigidBody>();
    auto& ear = crate.AddComponent<ContactRecorder>();
    for (const float x : {-0.5f, 0.5f}) {
      BoxCollider* box = nullptr;
      if (onChildren) {
        box = &Make("Half", glm::vec3(x, 0, 0), &crate.GetTransform()).AddComponent<BoxCollider>();
      } else {
        box = &crate.AddComponent<BoxCollider>();
        box->SetCenter(glm::vec3(x, 0, 0));
      }
      box->SetSize(glm::vec3(1.0f, 0.5f, 0.5f));
    }
    body.SetVelocity(glm::vec3(6, 4, 0));
    body.SetAngularVelocity(glm::vec3(3, 5, 1));
    Seconds(4.0f);  // flies, lands, rolls over, slides and settles
    ASSERT_TRUE(body.IsSleeping());
    // One touch per half, and perhaps one more after a bounce.
    EXPECT_GE(ear.collisions.size(), 2u);
    EXPECT_LE(ear.collisions.size(), 4u);
    EXPECT_EQ(groundEar.collisions.size(), ear.collisions.size());
    const std::size_t landed = ear.collisions.size();
    body.AddForce(glm::vec3(0, 0, 0.5f));  // a nudge along the ground
    Seconds(2.0f);
    EXPECT_EQ(ear.collisions.size(), landed);
    DestroyImmediate(crate);
    DestroyImmediate(ground);
  }
}

TEST_F(ContactsTest, CallbacksReachTheCollidersObjectAndItsBodysObject) {
  Ground();
  // A body on the root; its only collider (and the recorder) on a child.
  SceneObject& root = Make("Crate", glm::vec3(0, 3, 0));
  root.AddComponent<RigidBody>();
  auto& rootEar = root.AddComponent<ContactRecorder>();
  SceneObject& shell = Make("Shell", glm::vec3(0, 0, 0), &root.GetTransform());
  shell.AddComponent<BoxCollider>();
  auto& shellEar = shell.AddComponent<ContactRecorder>();
  Seconds(3.0f);
  ASSERT_EQ(rootEar.collisions.size(), 1u);
  ASSERT_EQ(shellEar.collisions.size(), 1u);
  EXPECT_EQ(rootEar.collisions[0].thisCollider.Get(), shell.GetComponent<BoxCollider>());
  EXPECT_EQ(rootEar.collisions[0].object->Name(), "Ground");
}

TEST_F(ContactsTest, TriggersReportWhatEntersThemOnce) {
  struct Case {
    const char* name;
    bool body;
    bool kinematic;
    bool expected;
  };
  const Case cases[] = {
      {"a falling body", true, false, true},
      {"a kinematic body moved through", true, true, true},
      {"a static collider moved through", false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SceneObject& zone = Make("Zone", glm::vec3(0, 0, 0));
    auto& zoneBox = zone.AddComponent<BoxCollider>();
    zoneBox.SetSize(glm::vec3(2, 1, 2));
    zoneBox.SetIsTrigger(true);
    auto& zoneEar = zone.AddComponent<ContactRecorder>();

    SceneObject& visitor = Make("Visitor", glm::vec3(0, 3, 0));
    visitor.AddComponent<SphereCollider>().SetRadius(0.25f);
    auto& visitorEar = visitor.AddComponent<ContactRecorder>();
    if (c.body) visitor.AddComponent<RigidBody>().SetIsKinematic(c.kinematic);
    for (int i = 0; i < 100; ++i) {
      if (!c.body || c.kinematic)
        visitor.GetTransform().Translate(glm::vec3(0, -0.06f, 0), Space::World);
      Steps(1);
    }
    EXPECT_LT(visitor.GetTransform().Position().y, -1.0f);  // went through: triggers never block
    if (c.expected) {
      ASSERT_EQ(zoneEar.triggers.size(), 1u);
      EXPECT_EQ(zoneEar.triggers[0].Get(), visitor.GetComponent<SphereCollider>());
      ASSERT_EQ(visitorEar.triggers.size(), 1u);
      EXPECT_EQ(visitorEar.triggers[0].Get(), &zoneBox);
    } else {
      EXPECT_TRUE(zoneEar.triggers.empty());
      EXPECT_TRUE(visitorEar.triggers.empty());
    }
    EXPECT_TRUE(zoneEar.collisions.empty());
    DestroyImmediate(zone);
    DestroyImmediate(visitor);
  }
}

TEST_F(ContactsTest, ATriggerPlacedOverABodyFindsIt) {
  Ground();
  SceneObject& ball = Ball("Ball", glm::vec3(0, 0.5f, 0));
  Seconds(4.0f);
  ASSERT_TRUE(ball.GetComponent<RigidBody>()->IsSleeping());
  SceneObject& zone = Make("Zone", glm::vec3(0, 0.5f, 0));
  auto& box = zone.AddComponent<BoxCollider>();
  box.SetIsTrigger(true);
  auto& ear = zone.AddComponent<ContactRecorder>();
  Steps(2);
  ASSERT_EQ(ear.triggers.size(), 1u);
  EXPECT_EQ(ear.triggers[0].Get(), ball.GetComponent<SphereCollider>());
}

/// Destroys the other side of its first touch, at once.
class Crusher : public Behaviour {
 public:
  void OnCollisionEnter(const Collision& c) override {
    if (SceneObject* other = c.object.Get(); other && other->Name() != "Ground") {
      DestroyImmediate(*other);
      ++crushed;
    }
  }
  void OnTriggerEnter(Collider& other) override {
    DestroyImmediate(other.HitObject());
    ++crushed;
  }
  int crushed = 0;
};

TEST_F(ContactsTest, ACallbackMayDestroyWhatItTouches) {
  Ground();
  // A pile of balls landing on an anvil at once: the anvil destroys each ball it meets,
  // including ones whose events are still waiting to be delivered.
  SceneObject& anvil = Make("Anvil", glm::vec3(0, 0.5f, 0));
  anvil.AddComponent<BoxCollider>().SetSize(glm::vec3(6, 1, 6));
  auto& crusher = anvil.AddComponent<Crusher>();
  std::vector<Ref<SceneObject>> balls;
  for (int i = 0; i < 9; ++i) {
    SceneObject& b = Ball("Ball", glm::vec3(static_cast<float>(i % 3) * 1.5f - 1.5f, 3,
                                            static_cast<float>(i / 3) * 1.5f - 1.5f));
    b.AddComponent<ContactRecorder>();
    balls.emplace_back(&b);
  }
  SceneObject& hole = Make("Hole", glm::vec3(10, 0.5f, 0));
  auto& holeBox = hole.AddComponent<BoxCollider>();
  holeBox.SetIsTrigger(true);
  hole.AddComponent<Crusher>();
  const Ref<SceneObject> diver = &Ball("Diver", glm::vec3(10, 3, 0));

  Seconds(2.0f);
  EXPECT_EQ(crusher.crushed, 9);
  for (const Ref<SceneObject>& b : balls) EXPECT_FALSE(b.IsLive());
  EXPECT_FALSE(diver.IsLive());
  EXPECT_EQ(World().GetStats().bodies, 0);
  Seconds(1.0f);  // the world carries on without them
  EXPECT_EQ(World().GetStats().collisionObjects, 3);
}

/// Notes the frame of its OnStart and of its first OnUpdate.
class Newcomer : public Behaviour {
 public:
  void OnStart() override { startFrame = Time::FrameCount(); }
  void OnUpdate() override {
    if (updateFrame < 0) updateFrame = Time::FrameCount();
  }
  std::int64_t startFrame = -1;
  std::int64_t updateFrame = -1;
};

/// Makes a Newcomer on its first touch and remembers the frame.
class Greeter : public Behaviour {
 public:
  void OnCollisionEnter(const Collision&) override {
    if (made) return;
    made = &CreateObject("Newcomer").AddComponent<Newcomer>();
    madeFrame = Time::FrameCount();
  }
  Newcomer* made = nullptr;
  std::int64_t madeFrame = -1;
};

// Contacts are delivered inside the fixed step, before the frame's starts: a behaviour made in a
// callback starts with the next frame, like one made in OnUpdate.
TEST_F(ContactsTest, ABehaviourMadeInACallbackStartsNextFrame) {
  Ground();
  SceneObject& ball = Ball("Ball", glm::vec3(0, 1, 0));
  auto& greeter = ball.AddComponent<Greeter>();
  for (int i = 0; i < 100 && !greeter.made; ++i) Steps(1);
  ASSERT_NE(greeter.made, nullptr);
  EXPECT_EQ(greeter.made->startFrame, -1);
  Steps(1);
  EXPECT_EQ(greeter.made->startFrame, greeter.madeFrame + 1);
  EXPECT_EQ(greeter.made->updateFrame, greeter.madeFrame + 1);
}

}  // namespace
}  // namespace duckrail
