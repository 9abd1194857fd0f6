// Rigid bodies and colliders: gravity, impulses, kinematic and static following, teleports,
// bodies added and removed at run time, stepping with the fixed step and the time scale.
#include <cmath>
#include <functional>

#include "engine/core/log.h"
#include "engine/core/math.h"
#include "engine/core/time.h"
#include "tests/engine/physics/physics_fixture.h"

namespace duckrail {
namespace {

using BodiesTest = PhysicsTest;

TEST_F(BodiesTest, GravityPullsDynamicBodiesAndTheirPosesAreWrittenBack) {
  struct Case {
    bool useGravity;
    bool kinematic;
    float expectedDrop;  // after one second
  };
  // Semi-implicit Euler over 50 steps of 0.02 s: 9.81 × 0.02² × (50 × 51 / 2).
  const Case cases[] = {{true, false, 5.0031f}, {false, false, 0.0f}, {true, true, 0.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "gravity " << c.useGravity << " kinematic " << c.kinematic);
    SceneObject& ball = Ball("Ball", glm::vec3(0, 10, 0));
    auto* body = ball.GetComponent<RigidBody>();
    body->SetUseGravity(c.useGravity);
    body->SetIsKinematic(c.kinematic);
    Seconds(1.0f);
    EXPECT_NEAR(ball.GetTransform().Position().y, 10.0f - c.expectedDrop, 1e-3f);
    const float expectedSpeed = c.expectedDrop > 0 ? -9.81f : 0.0f;
    EXPECT_NEAR(body->Velocity().y, expectedSpeed, 1e-3f);
    DestroyImmediate(ball);
  }
}

TEST_F(BodiesTest, OneStepPerFixedStepAndNoneWhileTimeStandsStill) {
  SceneObject& ball = Ball("Ball", glm::vec3(0, 10, 0));
  const int before = World().GetStats().steps;
  for (int i = 0; i < 10; ++i) engine.Step(0.01f);  // 0.1 s: five fixed steps
  EXPECT_EQ(World().GetStats().steps - before, 5);
  engine.Step(0.05f);  // two whole fixed steps, 0.01 s carried over
  EXPECT_EQ(World().GetStats().steps - before, 7);

  Time::SetScale(0.0f);
  const glm::vec3 frozen = ball.GetTransform().Position();
  const int stopped = World().GetStats().steps;
  for (int i = 0; i < 20; ++i) engine.Step(0.02f);
  EXPECT_EQ(World().GetStats().steps, stopped);
  EXPECT_EQ(ball.GetTransform().Position(), frozen);
  Time::SetScale(1.0f);
  Steps(1);
  EXPECT_LT(ball.GetTransform().Position().y, frozen.y);
  EXPECT_EQ(World().Gravity(), glm::vec3(0, -9.81f, 0));
}

TEST_F(BodiesTest, ImpulsesAndTorqueImpulsesActInWorldAxes) {
  SceneObject& ball = Ball("Ball", glm::vec3(0, 5, 0), 0.5f);
  ball.GetTransform().SetRotation(Euler(30, 70, 10));  // turned: world axes must still rule
  auto* body = ball.GetComponent<RigidBody>();
  body->SetMass(2.0f);
  body->SetUseGravity(false);
  body->SetAngularDrag(0.0f);

  body->AddForce(glm::vec3(0, 0, 4));
  EXPECT_NEAR(body->Velocity().z, 2.0f, 1e-5f);
  EXPECT_NEAR(glm::length(body->Velocity()), 2.0f, 1e-5f);

  // A solid sphere: I = 2/5 m r² = 0.2.
  body->AddTorque(glm::vec3(0, 0.1f, 0));
  EXPECT_NEAR(body->AngularVelocity().y, 0.5f, 1e-4f);
  EXPECT_NEAR(glm::length(body->AngularVelocity()), 0.5f, 1e-4f);

  Seconds(1.0f);
  EXPECT_NEAR(ball.GetTransform().Position().z, 2.0f, 1e-3f);
  // Turned half a radian about world up in that second.
  const glm::vec3 expected =
      AngleAxis(glm::degrees(0.5f), glm::vec3(0, 1, 0)) * (Euler(30, 70, 10) * glm::vec3(1, 0, 0));
  EXPECT_LT(glm::length(ball.GetTransform().Right() - expected), 1e-3f);

  // A kinematic body ignores pushes.
  body->SetIsKinematic(true);
  body->AddForce(glm::vec3(100, 0, 0));
  const glm::vec3 held = ball.GetTransform().Position();
  Steps(5);
  EXPECT_EQ(ball.GetTransform().Position(), held);
}

TEST_F(BodiesTest, SpinIsCappedAtTheBodysMaximumAngularSpeed) {
  struct Case {
    float maxSpin;  // < 0: the default
    float torque;   // about world up, on a sphere of inertia 0.1
    float expected;
  };
  const Case cases[] = {{-1.0f, 100.0f, 7.0f}, {20.0f, 100.0f, 20.0f}, {20.0f, 0.5f, 5.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "max " << c.maxSpin << " torque " << c.torque);
    SceneObject& ball = Ball("Ball", glm::vec3(0, 5, 0), 0.5f);
    auto* body = ball.GetComponent<RigidBody>();
    EXPECT_FLOAT_EQ(body->MaxAngularVelocity(), 7.0f);
    if (c.maxSpin >= 0.0f) body->SetMaxAngularVelocity(c.maxSpin);
    body->SetUseGravity(false);
    body->SetAngularDrag(0.0f);
    body->AddTorque(glm::vec3(0, c.torque, 0));
    Steps(3);
    EXPECT_NEAR(glm::length(body->AngularVelocity()), c.expected, 1e-3f);
    EXPECT_NEAR(body->AngularVelocity().y, c.expected, 1e-3f);  // slowed, not turned
    DestroyImmediate(ball);
  }
}

TEST_F(BodiesTest, KinematicBodiesFollowTheirTransformsAndPushDynamicOnes) {
  Ground();
  SceneObject& pusher = Make("Pusher", glm::vec3(-3, 0.5f, 0));
  pusher.AddComponent<BoxCollider>();
  auto& body = pusher.AddComponent<RigidBody>();
  body.SetIsKinematic(true);
  SceneObject& ball = Ball("Ball", glm::vec3(0, 0.5f, 0));
  Seconds(1.0f);  // let the ball settle

  for (int i = 0; i < 100; ++i) {
    pusher.GetTransform().Translate(glm::vec3(0.05f, 0, 0), Space::World);  // 2.5 units/s
    Steps(1);
  }
  EXPECT_NEAR(pusher.GetTransform().Position().x, 2.0f, 1e-4f);
  EXPECT_NEAR(pusher.GetTransform().Position().y, 0.5f, 1e-4f);  // no gravity, no push back
  EXPECT_GT(ball.GetTransform().Position().x, 2.4f);             // shoved ahead of the pusher
  EXPECT_NEAR(body.Velocity().x, 2.5f, 1e-2f);

  // A cast finds the kinematic body where its transform says, at once.
  pusher.GetTransform().SetPosition(glm::vec3(0, 0.5f, 10));
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast(glm::vec3(0, 0.5f, 5), glm::vec3(0, 0, 1), hit));
  EXPECT_EQ(hit.object.Get(), &pusher);
  EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);
}

TEST_F(BodiesTest, StaticCollidersFollowTheirTransformsAndWakeWhatRestsOnThem) {
  SceneObject& barricade = Make("Barricade", glm::vec3(0, 1, 5));
  barricade.AddComponent<BoxCollider>().SetSize(glm::vec3(2, 2, 0.5f));
  RaycastHit hit;
  for (float x : {0.0f, 3.0f, -4.0f}) {
    barricade.GetTransform().SetPosition(glm::vec3(x, 1, 5));
    ASSERT_TRUE(Physics::Raycast(glm::vec3(x, 1, 0), glm::vec3(0, 0, 1), hit)) << x;
    EXPECT_NEAR(hit.distance, 4.75f, 1e-3f);
    EXPECT_FALSE(Physics::Raycast(glm::vec3(x + 2.5f, 1, 0), glm::vec3(0, 0, 1), hit)) << x;
    Steps(1);
  }
  EXPECT_EQ(World().GetStats().staticColliders, 1);

  // A shelf that slides away from under a sleeping box lets it fall.
  SceneObject& shelf = Make("Shelf", glm::vec3(0, -0.5f, 20));
  shelf.AddComponent<BoxCollider>().SetSize(glm::vec3(2, 1, 2));
  SceneObject& crate = Make("Crate", glm::vec3(0, 0.5f, 20));
  crate.AddComponent<BoxCollider>();
  auto& crateBody = crate.AddComponent<RigidBody>();
  Seconds(4.0f);
  ASSERT_TRUE(crateBody.IsSleeping());
  shelf.GetTransform().SetPosition(glm::vec3(10, -0.5f, 20));
  Seconds(0.5f);
  EXPECT_FALSE(crateBody.IsSleeping());
  EXPECT_LT(crate.GetTransform().Position().y, -0.5f);
}

// Whatever is set on the way from the root down to a collider or body moves it in Bullet,
// however far up the change, and whenever its record was made.
TEST_F(BodiesTest, MovesAnywhereAboveAColliderReachIt) {
  enum class Kind { Static, Kinematic, Sleeping };
  using Edit =
      std::function<void(Transform & root, Transform & mid, Transform & leaf, Transform & cart)>;
  struct Case {
    const char* name;
    Kind kind;
    Edit edit;
  };
  const Edit rootMoved = [](Transform& root, Transform&, Transform&, Transform&) {
    root.SetPosition(glm::vec3(4, 0, 0));
  };
  const Edit midTurned = [](Transform&, Transform& mid, Transform&, Transform&) {
    mid.SetLocalRotation(Euler(0, 90, 0));
  };
  // Moved under a cart, then (a step later) the cart moved.
  const Edit underCart = [this](Transform&, Transform& mid, Transform&, Transform& cart) {
    mid.SetParent(&cart);
    Steps(1);
    cart.SetPosition(glm::vec3(-3, 0, 0));
  };
  const Case cases[] = {
      {"root moved", Kind::Static, rootMoved},
      {"middle turned", Kind::Static, midTurned},
      {"moved under a cart", Kind::Static, underCart},
      {"root moved", Kind::Kinematic, rootMoved},
      {"moved under a cart", Kind::Kinematic, underCart},
      {"root moved", Kind::Sleeping, rootMoved},
  };
  Ground();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.name << " kind " << static_cast<int>(c.kind));
    SceneObject& cart = Make("Cart", glm::vec3(0, 0, 0));
    SceneObject& root = Make("Root", glm::vec3(0, 0, 0));
    SceneObject& mid = Make("Mid", glm::vec3(1, 0, 0), &root.GetTransform());
    SceneObject& leaf = Make("Leaf", glm::vec3(0, 0.5f, 2), &mid.GetTransform());
    leaf.AddComponent<BoxCollider>();
    if (c.kind != Kind::Static) {
      auto& body = leaf.AddComponent<RigidBody>();
      body.SetIsKinematic(c.kind == Kind::Kinematic);
      Seconds(c.kind == Kind::Sleeping ? 4.0f : 0.1f);
      if (c.kind == Kind::Sleeping) {
        ASSERT_TRUE(body.IsSleeping());
      }
    } else {
      Steps(2);
    }
    c.edit(root.GetTransform(), mid.GetTransform(), leaf.GetTransform(), cart.GetTransform());
    const glm::vec3 at = leaf.GetTransform().Position();
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(at + glm::vec3(0, 5, 0), glm::vec3(0, -1, 0), hit));
    EXPECT_EQ(hit.object.Get(), &leaf);
    EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);
    Steps(1);
    ASSERT_TRUE(Physics::Raycast(at + glm::vec3(0, 5, 0), glm::vec3(0, -1, 0), hit));
    EXPECT_EQ(hit.object.Get(), &leaf);
    DestroyImmediate(root);
    DestroyImmediate(cart);
  }
}

// A collider on an object below its body's is placed in the body again when something between
// the two moves; the body's own moves carry it along.
TEST_F(BodiesTest, AChildColliderFollowsWhatMovesBetweenItAndItsBody) {
  SceneObject& cart = Make("Cart", glm::vec3(0, 5, 0));
  cart.AddComponent<BoxCollider>();
  cart.AddComponent<RigidBody>().SetUseGravity(false);
  SceneObject& arm = Make("Arm", glm::vec3(0.0f), &cart.GetTransform());
  SceneObject& tip = Make("Tip", glm::vec3(3, 0, 0), &arm.GetTransform());
  tip.AddComponent<SphereCollider>().SetRadius(0.5f);
  Steps(2);
  auto tipAt = [&](const glm::vec3& x) {
    RaycastHit hit;
    return Physics::Raycast(x + glm::vec3(0, 5, 0), glm::vec3(0, -1, 0), hit) &&
           hit.object.Get() == &cart && std::abs(hit.distance - 4.5f) < 1e-3f;
  };
  ASSERT_TRUE(tipAt(glm::vec3(3, 5, 0)));
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    arm.GetTransform().SetLocalPosition(glm::vec3(0, 0, 4.0f * static_cast<float>(round + 1)));
    const glm::vec3 at = tip.GetTransform().Position();
    EXPECT_TRUE(tipAt(at));
    EXPECT_FALSE(tipAt(glm::vec3(3, 5, 4.0f * static_cast<float>(round))));
    Steps(1);
    EXPECT_TRUE(tipAt(at));
  }
  cart.GetTransform().SetPosition(glm::vec3(10, 5, 0));
  Steps(1);
  EXPECT_TRUE(tipAt(tip.GetTransform().Position()));
  EXPECT_NEAR(tip.GetTransform().Position().x, 13.0f, 1e-3f);
}

TEST_F(BodiesTest, TeleportedDynamicBodiesCarryOnFromTheNewPlace) {
  Ground();
  SceneObject& ball = Ball("Ball", glm::vec3(0, 0.5f, 0));
  auto* body = ball.GetComponent<RigidBody>();
  Seconds(4.0f);
  ASSERT_TRUE(body->IsSleeping());

  ball.GetTransform().SetPosition(glm::vec3(5, 3, 0));  // a sleeping body
  Steps(1);
  EXPECT_NEAR(ball.GetTransform().Position().x, 5.0f, 1e-4f);
  EXPECT_LT(ball.GetTransform().Position().y, 3.0f);
  EXPECT_GT(ball.GetTransform().Position().y, 2.9f);

  ball.GetTransform().SetPosition(glm::vec3(-5, 3, 0));  // an awake, falling one
  Steps(1);
  EXPECT_NEAR(ball.GetTransform().Position().x, -5.0f, 1e-4f);
  EXPECT_GT(ball.GetTransform().Position().y, 2.9f);
  Seconds(2.0f);
  EXPECT_NEAR(ball.GetTransform().Position().y, 0.5f, 0.02f);
  EXPECT_NEAR(ball.GetTransform().Position().x, -5.0f, 1e-3f);
}

TEST_F(BodiesTest, BodiesAddedAtRunTimeTakeOverColliders) {
  // A parent with a box of its own and one on a child: both static at first.
  SceneObject& crate = Make("Crate", glm::vec3(0, 5, 0));
  crate.AddComponent<BoxCollider>();
  SceneObject& lid = Make("Lid", glm::vec3(0, 1, 0), &crate.GetTransform());
  auto& lidBox = lid.AddComponent<BoxCollider>();
  lidBox.SetSize(glm::vec3(1, 0.2f, 1));
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast(glm::vec3(0, 20, 0), glm::vec3(0, -1, 0), hit));
  EXPECT_EQ(hit.collider.Get(), &lidBox);
  EXPECT_EQ(hit.object.Get(), &lid);
  EXPECT_FALSE(hit.rigidBody);
  EXPECT_EQ(World().GetStats().staticColliders, 2);

  auto& body = crate.AddComponent<RigidBody>();
  ASSERT_TRUE(Physics::Raycast(glm::vec3(0, 20, 0), glm::vec3(0, -1, 0), hit));
  EXPECT_EQ(hit.collider.Get(), &lidBox);
  EXPECT_EQ(hit.rigidBody.Get(), &body);
  EXPECT_EQ(hit.object.Get(), &crate);
  EXPECT_EQ(lidBox.AttachedRigidBody(), &body);
  EXPECT_EQ(World().GetStats().staticColliders, 0);

  Seconds(0.5f);
  const float fallen = crate.GetTransform().Position().y;
  EXPECT_LT(fallen, 4.0f);
  EXPECT_NEAR(lid.GetTransform().Position().y, fallen + 1.0f, 1e-4f);  // carried along

  // Without the body the colliders are static again, left where the body fell to.
  DestroyImmediate(body);
  Seconds(0.5f);
  EXPECT_NEAR(crate.GetTransform().Position().y, fallen, 1e-5f);
  EXPECT_EQ(World().GetStats().staticColliders, 2);
  EXPECT_EQ(World().GetStats().bodies, 0);
  ASSERT_TRUE(Physics::Raycast(glm::vec3(0, 20, 0), glm::vec3(0, -1, 0), hit));
  EXPECT_FALSE(hit.rigidBody);
  EXPECT_NEAR(hit.point.y, fallen + 1.1f, 1e-3f);
}

TEST_F(BodiesTest, AColliderMovedUnderAnotherBodyJoinsIt) {
  SceneObject& cart = Make("Cart", glm::vec3(0, 5, 0));
  cart.AddComponent<BoxCollider>();
  auto& body = cart.AddComponent<RigidBody>();
  body.SetIsKinematic(true);
  SceneObject& crate = Make("Crate", glm::vec3(3, 5, 0));
  auto& box = crate.AddComponent<BoxCollider>();
  EXPECT_EQ(box.AttachedRigidBody(), nullptr);

  crate.GetTransform().SetParent(&cart.GetTransform());
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast(glm::vec3(3, 20, 0), glm::vec3(0, -1, 0), hit));
  EXPECT_EQ(hit.collider.Get(), &box);
  EXPECT_EQ(hit.rigidBody.Get(), &body);
  EXPECT_EQ(hit.object.Get(), &cart);
  cart.GetTransform().Translate(glm::vec3(0, 0, 2), Space::World);  // carried along
  ASSERT_TRUE(Physics::Raycast(glm::vec3(3, 20, 2), glm::vec3(0, -1, 0), hit));
  EXPECT_EQ(hit.collider.Get(), &box);

  crate.GetTransform().SetParent(nullptr);
  ASSERT_TRUE(Physics::Raycast(glm::vec3(3, 20, 2), glm::vec3(0, -1, 0), hit));
  EXPECT_FALSE(hit.rigidBody);
  EXPECT_EQ(hit.object.Get(), &crate);
}

TEST_F(BodiesTest, IgnoredLayerPairsPassThroughEachOther) {
  Ground().SetLayer(3);
  SceneObject& ghost = Ball("Ghost", glm::vec3(0, 2, 0));
  ghost.SetLayer(4);
  SceneObject& ball = Ball("Ball", glm::vec3(3, 2, 0));
  Physics::IgnoreLayerCollision(3, 4);
  EXPECT_TRUE(Physics::GetIgnoreLayerCollision(4, 3));
  Seconds(1.5f);
  Physics::IgnoreLayerCollision(3, 4, false);
  EXPECT_FALSE(Physics::GetIgnoreLayerCollision(3, 4));
  EXPECT_LT(ghost.GetTransform().Position().y, -2.0f);
  EXPECT_NEAR(ball.GetTransform().Position().y, 0.5f, 0.02f);
}

TEST_F(BodiesTest, ObjectsKeptAcrossAScenesLoadTakePartInTheNewScene) {
  SceneObject& keeper = Make("Keeper", glm::vec3(0, 0, 5));
  keeper.AddComponent<BoxCollider>();
  keeper.KeepAcrossScenes();
  engine.ResetScene();
  Steps(1);
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast(glm::vec3(0), glm::vec3(0, 0, 1), hit));
  EXPECT_EQ(hit.object.Get(), &keeper);
}

TEST_F(BodiesTest, ReleasedKinematicBodiesStartAtRestAndSettle) {
  Ground();
  SceneObject& box = Make("Box", glm::vec3(0, 2, 0));
  box.AddComponent<BoxCollider>();
  auto& body = box.AddComponent<RigidBody>();
  body.SetIsKinematic(true);
  for (int i = 0; i < 20; ++i) {
    box.GetTransform().Translate(glm::vec3(0.2f, 0, 0), Space::World);  // 10 units/s
    Steps(1);
  }
  EXPECT_NEAR(body.Velocity().x, 10.0f, 0.05f);
  body.SetIsKinematic(false);
  EXPECT_NEAR(glm::length(body.Velocity()), 0.0f, 1e-6f);
  const float x = box.GetTransform().Position().x;
  Seconds(3.0f);
  EXPECT_NEAR(box.GetTransform().Position().x, x, 1e-3f);
  EXPECT_NEAR(box.GetTransform().Position().y, 0.5f, 0.02f);
  EXPECT_TRUE(body.IsSleeping());
}

// A body let go from kinematic keeps its place in Bullet's world (a shot duck lets go of all its
// limbs at once), and must then meet what a dynamic body meets from its first step: the ground
// it was held on, a kinematic wall it is flung at (continuous collision, too fast for the
// discrete test), and the ball lying on it, whose touch starts again as on a body newly added.
TEST_F(BodiesTest, ReleasedKinematicBodiesMeetWhatDynamicOnesMeet) {
  Ground();
  SceneObject& wall = Make("Wall", glm::vec3(0, 2, 10));
  wall.AddComponent<BoxCollider>().SetSize(glm::vec3(10, 4, 0.1f));
  wall.AddComponent<RigidBody>().SetIsKinematic(true);
  SceneObject& dart = Make("Dart", glm::vec3(0, 2, 0));
  dart.AddComponent<SphereCollider>().SetRadius(0.1f);
  auto& dartBody = dart.AddComponent<RigidBody>();
  dartBody.SetIsKinematic(true);
  dartBody.SetUseGravity(false);
  SceneObject& tray = Make("Tray", glm::vec3(-20, 0.25f, 0));
  tray.AddComponent<BoxCollider>().SetSize(glm::vec3(4, 0.5f, 4));
  auto& trayBody = tray.AddComponent<RigidBody>();
  trayBody.SetIsKinematic(true);
  SceneObject& ball = Ball("Ball", glm::vec3(-20, 1.0f, 0));
  auto& ear = ball.AddComponent<ContactRecorder>();
  // Long enough for every bound to settle among those Bullet no longer pairs again.
  Seconds(3.0f);
  ASSERT_EQ(ear.collisions.size(), 1u);

  dartBody.SetIsKinematic(false);
  trayBody.SetIsKinematic(false);
  Steps(1);
  EXPECT_EQ(ear.collisions.size(), 2u) << "the ball's touch on the released tray went unheard";
  EXPECT_NEAR(tray.GetTransform().Position().y, 0.25f, 1e-3f) << "a step into the ground";
  dartBody.SetVelocity(glm::vec3(0, 0, 500));  // 10 units a step
  Steps(3);
  // The wall's face is at z = 9.95: the dart (radius 0.1) stops against it, not inside it.
  EXPECT_LT(dart.GetTransform().Position().z, 9.87f) << "the dart went into the wall";
  Seconds(1.0f);
  EXPECT_NEAR(tray.GetTransform().Position().y, 0.25f, 0.02f);
  EXPECT_NEAR(ball.GetTransform().Position().y, 1.0f, 0.02f);
}

// A shot duck landing on a pile of sleeping ones settles on its own: the pile sleeps on under
// it. A real push still wakes the pile, and what lay on the pushed body falls with it.
TEST_F(BodiesTest, WhatLandsOnSleepingBodiesLeavesThemAsleepButAPushWakesThePile) {
  Ground();
  SceneObject& bottom = Make("Bottom", glm::vec3(0, 0.5f, 0));
  bottom.AddComponent<BoxCollider>().SetSize(glm::vec3(2, 1, 2));
  bottom.AddComponent<RigidBody>();
  SceneObject& top = Make("Top", glm::vec3(0, 1.5f, 0));
  top.AddComponent<BoxCollider>().SetSize(glm::vec3(2, 1, 2));
  auto& topBody = top.AddComponent<RigidBody>();
  Seconds(3.0f);
  ASSERT_TRUE(topBody.IsSleeping());

  SceneObject& newcomer = Ball("Newcomer", glm::vec3(0.3f, 5, 0.2f));
  int pileWoke = 0;
  for (int i = 0; i < 150; ++i) {
    Steps(1);
    pileWoke += !topBody.IsSleeping() || !bottom.GetComponent<RigidBody>()->IsSleeping();
  }
  EXPECT_EQ(pileWoke, 0) << "steps with the pile awake";
  EXPECT_NEAR(newcomer.GetTransform().Position().y, 2.5f, 0.02f) << "not lying on the top box";
  EXPECT_NEAR(top.GetTransform().Position().y, 1.5f, 0.01f);
  EXPECT_TRUE(newcomer.GetComponent<RigidBody>()->IsSleeping());

  topBody.AddForce(glm::vec3(0, 0, 8));  // off the bottom box, with the ball on it
  Seconds(3.0f);
  EXPECT_LT(top.GetTransform().Position().y, 1.0f) << "the pushed box stayed up";
  EXPECT_LT(newcomer.GetTransform().Position().y, 2.0f) << "the ball stayed where the box was";
}

// At rest a body may tremble on the spot but not turn: one turning slowly in empty space, tilted
// any way, sleeps once it has turned less than five degrees in half a second, long before
// Bullet's own sleep; one turning a little faster stays awake.
TEST_F(BodiesTest, ABodyTurningOnTheSpotRestsOnlyWhileItsTurnStaysSmall) {
  struct Case {
    float degreesPerHalfSecond;
    bool sleeps;
  };
  const Case cases[] = {{3.0f, true}, {4.5f, true}, {5.5f, false}, {20.0f, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.degreesPerHalfSecond << " degrees a half second");
    SceneObject& ball = Ball("Spinner", glm::vec3(0, 5, 0));
    ball.GetTransform().SetRotation(Euler(40, 25, 70));
    auto* body = ball.GetComponent<RigidBody>();
    body->SetUseGravity(false);
    body->SetAngularDrag(0.0f);
    const glm::vec3 axis = glm::normalize(glm::vec3(1, 2, -0.5f));
    body->SetAngularVelocity(axis * glm::radians(c.degreesPerHalfSecond) * 2.0f);
    Seconds(1.2f);
    EXPECT_EQ(body->IsSleeping(), c.sleeps);
    DestroyImmediate(ball);
  }
}

// A body whose only collider is switched off (a ragdoll's root) has nothing to land on: free, it
// stays where it is and sleeps while its limbs fall; held by a joint, it goes with its partner.
TEST_F(BodiesTest, ABodyWithoutAColliderFallsOnlyWithWhatHoldsIt) {
  Ground();
  for (const bool held : {false, true}) {
    SCOPED_TRACE(held ? "jointed to its limb" : "free");
    SceneObject& root = Make("Root", glm::vec3(0, 3, 0));
    auto& rootBox = root.AddComponent<BoxCollider>();
    auto& rootBody = root.AddComponent<RigidBody>();
    SceneObject& limb = Make("Limb", glm::vec3(0, 0, 0), &root.GetTransform());
    limb.AddComponent<BoxCollider>().SetSize(glm::vec3(0.8f));
    auto& limbBody = limb.AddComponent<RigidBody>();
    if (held) root.AddComponent<FixedJoint>().SetConnectedBody(&limbBody);
    rootBox.SetEnabled(false);
    Seconds(3.0f);
    EXPECT_NEAR(limb.GetTransform().Position().y, 0.4f, 0.02f);  // on the ground
    EXPECT_TRUE(limbBody.IsSleeping());
    EXPECT_TRUE(rootBody.IsSleeping());
    EXPECT_NEAR(root.GetTransform().Position().y, held ? 0.4f : 3.0f, 0.02f);

    if (held) {
      // Let go in mid-air, it stays there.
      root.GetTransform().SetPosition(glm::vec3(0, 5, 0));
      DestroyImmediate(*root.GetComponent<FixedJoint>());
      Seconds(2.0f);
      EXPECT_NEAR(root.GetTransform().Position().y, 5.0f, 0.02f);
      EXPECT_TRUE(rootBody.IsSleeping());
    }
    DestroyImmediate(root);
  }
}

// A ball set rolling on flat ground rolls on with no rolling friction and stops with some; a
// value that is negative or not a number means none.
TEST_F(BodiesTest, RollingFrictionBringsARollingBodyToRest) {
  Ground();
  struct Case {
    float friction;
    bool stops;
  };
  const Case cases[] = {{0.0f, false}, {0.2f, true}, {-1.0f, false}, {NAN, false}};
  float z = -20.0f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.friction);
    SceneObject& ball = Ball("Ball", glm::vec3(-20, 0.5f, z));
    z += 5.0f;
    auto& body = *ball.GetComponent<RigidBody>();
    body.SetAngularDrag(0.0f);
    body.SetRollingFriction(c.friction);
    EXPECT_GE(body.RollingFriction(), 0.0f);
    Seconds(0.2f);
    body.SetVelocity(glm::vec3(2, 0, 0));
    body.SetAngularVelocity(glm::vec3(0, 0, -4));  // rolling along +x without slipping
    Seconds(2.0f);
    if (c.stops) {
      EXPECT_LT(glm::length(body.Velocity()), 0.05f);
      EXPECT_LT(ball.GetTransform().Position().x, -17.0f);
    } else {
      EXPECT_GT(body.Velocity().x, 1.5f);
    }
  }
}

TEST_F(BodiesTest, ShapesFollowTheirSizeScaleAndCentre) {
  struct Case {
    const char* name;
    glm::vec3 scale;
    float expectedTop;  // where a ray from above meets the shape
  };
  const Case cases[] = {
      {"box 2x3x2 centred 1 up", glm::vec3(1), 1.0f + 1.5f},
      {"same box, scaled 2 on y", glm::vec3(1, 2, 1), 2.0f * (1.0f + 1.5f)},
      {"sphere radius 0.75", glm::vec3(1), 0.75f},
      {"sphere scaled 2 (largest axis)", glm::vec3(1, 2, 1), 1.5f},
      {"capsule height 3 along y", glm::vec3(1), 1.5f},
      {"capsule along x: radius on top", glm::vec3(1), 0.4f},
      {"cone hull", glm::vec3(1), 0.5f},
      {"cylinder hull scaled 3", glm::vec3(3), 3.0f},
      // The same points again: the hull worked out before serves, at this one's own scale.
      {"cylinder hull again, scaled 2", glm::vec3(2), 2.0f},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    SceneObject& o = Make(c.name);
    o.GetTransform().SetLocalScale(c.scale);
    switch (i) {
      case 0:
      case 1: {
        auto& box = o.AddComponent<BoxCollider>();
        box.SetSize(glm::vec3(2, 3, 2));
        box.SetCenter(glm::vec3(0, 1, 0));
        break;
      }
      case 2:
      case 3:
        o.AddComponent<SphereCollider>().SetRadius(0.75f);
        break;
      case 4:
      case 5: {
        auto& capsule = o.AddComponent<CapsuleCollider>();
        capsule.SetRadius(0.4f);
        capsule.SetHeight(3.0f);
        if (i == 5) capsule.SetDirection(CapsuleDirection::X);
        break;
      }
      case 6:
        o.AddComponent<MeshCollider>().SetPrimitive("Cone");
        break;
      case 7:
      case 8:
        o.AddComponent<MeshCollider>().SetPrimitive("cylinder");
        break;
    }
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(glm::vec3(0, 50, 0), glm::vec3(0, -1, 0), hit));
    // Hull margins round the shape by a centimetre.
    EXPECT_NEAR(hit.point.y, c.expectedTop, 0.011f);
    EXPECT_NEAR(hit.normal.y, 1.0f, 1e-3f);
    DestroyImmediate(o);
  }
}

TEST_F(BodiesTest, MeshCollidersTakeExplicitPointsOrAMeshSource) {
  SceneObject& wedge = Make("Wedge");
  auto& mesh = wedge.AddComponent<MeshCollider>();
  mesh.SetPoints({{-1, 0, -1}, {1, 0, -1}, {-1, 0, 1}, {1, 0, 1}, {0, 2, 0}});
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast(glm::vec3(0, 50, 0), glm::vec3(0, -1, 0), hit));
  EXPECT_NEAR(hit.point.y, 2.0f, 0.02f);

  MeshCollider::SetHullSource([](const SceneObject&) {
    return std::vector<glm::vec3>{{-1, 0, -1}, {1, 0, -1}, {-1, 0, 1}, {1, 0, 1}, {0, 4, 0}};
  });
  mesh.SetPoints({});
  ASSERT_TRUE(Physics::Raycast(glm::vec3(0, 50, 0), glm::vec3(0, -1, 0), hit));
  EXPECT_NEAR(hit.point.y, 4.0f, 0.02f);
  MeshCollider::SetHullSource({});

  // With nothing to build from it collides with nothing, and says so.
  LogCapture log;
  mesh.SetPrimitive("Teapot");
  EXPECT_FALSE(Physics::Raycast(glm::vec3(0, 50, 0), glm::vec3(0, -1, 0), hit));
  EXPECT_TRUE(log.ContainsFragment("no primitive shape named \"Teapot\""));
}

TEST_F(BodiesTest, AskingAFreshMeshColliderForItsHullWarnsOfNothing) {
  // As a shot duck's helmet does: the collider is added, asked for its hull, then given a
  // primitive before the world builds it.
  LogCapture log;
  SceneObject& hat = Make("Helmet", glm::vec3(0, 1, 0));
  auto& hull = hat.AddComponent<MeshCollider>();
  std::string why;
  EXPECT_TRUE(hull.HullPoints(&why).empty());
  EXPECT_FALSE(why.empty());
  hull.SetPrimitive("Sphere");
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast(glm::vec3(0, 50, 0), glm::vec3(0, -1, 0), hit));
  EXPECT_EQ(hit.collider.Get(), &hull);
  EXPECT_TRUE(log.Lines().empty()) << log.Lines().front();

  // One that really has no hull is reported when the world builds it.
  Make("Empty", glm::vec3(5, 0, 0)).AddComponent<MeshCollider>();
  EXPECT_FALSE(Physics::Raycast(glm::vec3(5, 50, 0), glm::vec3(0, -1, 0), hit));
  EXPECT_EQ(log.Lines(), std::vector<std::string>{"warning: mesh collider on \"Empty\": no hull "
                                                  "points, primitive or mesh; it collides with "
                                                  "nothing"});
}

TEST_F(BodiesTest, ASceneLoadTearsEveryBulletObjectDown) {
  const std::size_t liveBefore = Object::LiveCount();
  Ground();
  for (int i = 0; i < 5; ++i) {
    SceneObject& ball = Ball("Ball", glm::vec3(static_cast<float>(i), 3, 0));
    SceneObject& trigger = Make("Zone", glm::vec3(0, 1, 0), &ball.GetTransform());
    trigger.AddComponent<BoxCollider>().SetIsTrigger(true);
    trigger.AddComponent<FixedJoint>();  // no body of its own: holds nothing
    ball.AddComponent<FixedJoint>();
  }
  Seconds(0.2f);
  const PhysicsWorld::Stats stats = World().GetStats();
  EXPECT_EQ(stats.bodies, 5);
  EXPECT_EQ(stats.triggers, 5);
  EXPECT_EQ(stats.joints, 5);
  EXPECT_EQ(stats.collisionObjects, 11);

  engine.ResetScene();
  EXPECT_EQ(Object::LiveCount(), liveBefore);
  const PhysicsWorld::Stats fresh = World().GetStats();
  EXPECT_EQ(fresh.collisionObjects, 0);
  EXPECT_EQ(fresh.colliders, 0);
}

TEST_F(BodiesTest, BulletsWorldIsMadeOnlyOnceSomethingJoinsItAndOutgrowsItsPools) {
  // Nothing with physics: steps and casts run, gravity set now holds once the world is made.
  Make("Scenery", glm::vec3(0, 1, 0));
  Physics::SetGravity({0.0f, -4.0f, 0.0f});
  Seconds(0.1f);
  RaycastHit hit;
  EXPECT_FALSE(Physics::Raycast({0, 5, 0}, {0, -1, 0}, hit, 10.0f, LayerMask::All()));
  PhysicsWorld::Stats stats = World().GetStats();
  EXPECT_FALSE(stats.built);
  EXPECT_EQ(stats.steps, 5);

  // The world is made for the ground alone (the smallest pools, 1,024 pairs), then a block of
  // balls needs far more pairs than those pools hold.
  Ground();
  Seconds(0.04f);
  EXPECT_TRUE(World().GetStats().built);
  std::vector<SceneObject*> balls;
  for (int i = 0; i < 10 * 10 * 8; ++i) {
    // Touching neighbours: each ball's bounds overlap those of the balls around it.
    balls.push_back(&Ball("Ball", {static_cast<float>(i % 10) * 1.02f - 5.0f,
                                   0.51f + static_cast<float>(i / 100) * 1.02f,
                                   static_cast<float>(i / 10 % 10) * 1.02f}));
  }
  Seconds(0.1f);
  EXPECT_NEAR(World().Gravity().y, -4.0f, 1e-6f);
  stats = World().GetStats();
  EXPECT_EQ(stats.collisionObjects, 801);
  EXPECT_GT(stats.touchingPairs, 1024 * 2);  // well past the pools made for the ground
  for (SceneObject* ball : balls) EXPECT_GT(ball->GetTransform().Position().y, 0.4f);
  EXPECT_TRUE(Physics::Raycast({0, 30, 0}, {0, -1, 0}, hit, 40.0f, LayerMask::All()));
  Physics::SetGravity({0.0f, -9.81f, 0.0f});
}

// A kinematic body set down far from where it was (a duck taken to the start of its path, a
// boss placed above the last platform) was placed, not swept: what lies there is nudged aside,
// not struck at the speed of the jump. Close moves still carry their speed.
TEST_F(BodiesTest, AKinematicBodyPlacedFarAwayStrikesNothingWithTheSpeedOfTheJump) {
  Ground();
  SceneObject& lying = Ball("Lying", glm::vec3(20, 0.5f, 0));
  SceneObject& placed = Make("Placed", glm::vec3(0, 0.5f, 0));
  placed.AddComponent<BoxCollider>();
  auto& body = placed.AddComponent<RigidBody>();
  body.SetIsKinematic(true);
  Seconds(1.0f);

  placed.GetTransform().SetPosition(glm::vec3(20, 0.5f, 0.9f));  // overlapping the ball
  Steps(1);
  EXPECT_LT(glm::length(body.Velocity()), 1.0f);
  float fastest = 0.0f;
  for (int i = 0; i < 50; ++i) {
    Steps(1);
    fastest = std::max(fastest, glm::length(lying.GetComponent<RigidBody>()->Velocity()));
  }
  EXPECT_LT(fastest, 20.0f) << "flung by a jump of 20 units in one step";
  EXPECT_LT(glm::length(lying.GetTransform().Position() - glm::vec3(20, 0.5f, 0)), 3.0f);

  placed.GetTransform().Translate(glm::vec3(1.0f, 0, 0), Space::World);  // 50 units/s
  Steps(1);
  EXPECT_NEAR(body.Velocity().x, 50.0f, 0.5f);
}

// Bodies that have rested for a while are put to sleep by the world; a push slower than the
// sleeping speed, or a slow kinematic body leaning on them, must still move them.
TEST_F(BodiesTest, BodiesLongAtRestStillAnswerGentlePushesAndSlowKinematicBodies) {
  Ground();
  SceneObject& rolled = Ball("Rolled", glm::vec3(0, 0.5f, 0));
  SceneObject& shoved = Ball("Shoved", glm::vec3(0, 0.5f, 10));
  SceneObject& pusher = Make("Pusher", glm::vec3(-2, 0.5f, 10));
  pusher.AddComponent<BoxCollider>();
  pusher.AddComponent<RigidBody>().SetIsKinematic(true);
  Seconds(4.0f);
  auto& rolledBody = *rolled.GetComponent<RigidBody>();
  ASSERT_TRUE(rolledBody.IsSleeping());
  ASSERT_TRUE(shoved.GetComponent<RigidBody>()->IsSleeping());

  rolledBody.AddForce(glm::vec3(0.4f, 0, 0));  // mass 1: 0.4 units/s, below 0.8
  for (int i = 0; i < 150; ++i) {
    pusher.GetTransform().Translate(glm::vec3(0.01f, 0, 0), Space::World);  // 0.5 units/s
    Steps(1);
  }
  EXPECT_GT(rolled.GetTransform().Position().x, 0.4f) << "the push was swallowed";
  // The pusher's face ends at x = 1.5 - 2 + 0.5 = 0: the ball was shoved along in front of it.
  EXPECT_GT(shoved.GetTransform().Position().x, 0.3f) << "the ball stayed asleep where it lay";
}

}  // namespace
}  // namespace duckrail
