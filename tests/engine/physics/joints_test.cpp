// Joints: fixed to the world and to another body, limb limits, and what destroying a joint or
// a body sets free.
#include <algorithm>

#include "engine/core/math.h"
#include "tests/engine/physics/physics_fixture.h"

namespace duckrail {
namespace {

using JointsTest = PhysicsTest;

TEST_F(JointsTest, AFixedJointHoldsABodyToTheWorldOrToAnotherBody) {
  SceneObject& lamp = Ball("Lamp", glm::vec3(0, 5, 0));
  auto& hook = lamp.AddComponent<FixedJoint>();
  // A second ball welded to the lamp, one unit to the side and turned.
  SceneObject& shade = Ball("Shade", glm::vec3(1, 5, 0));
  shade.GetTransform().SetRotation(Euler(0, 45, 0));
  auto& weld = shade.AddComponent<FixedJoint>();
  weld.SetConnectedBody(lamp.GetComponent<RigidBody>());
  Seconds(1.0f);
  EXPECT_TRUE(hook.IsConnected());
  EXPECT_TRUE(weld.IsConnected());
  EXPECT_LT(Distance(lamp.GetTransform().Position(), glm::vec3(0, 5, 0)), 0.02f);
  EXPECT_LT(Distance(shade.GetTransform().Position(), glm::vec3(1, 5, 0)), 0.05f);

  // Let go of the world: the pair falls together, still welded.
  DestroyImmediate(hook);
  lamp.GetComponent<RigidBody>()->AddTorque(glm::vec3(0, 0.2f, 0));
  Seconds(1.0f);
  EXPECT_LT(lamp.GetTransform().Position().y, 1.0f);
  EXPECT_NEAR(Distance(lamp.GetTransform().Position(), shade.GetTransform().Position()), 1.0f,
              0.02f);
  const glm::quat relative =
      glm::inverse(lamp.GetTransform().Rotation()) * shade.GetTransform().Rotation();
  EXPECT_NEAR(Angle(relative * kForward, Euler(0, 45, 0) * kForward), 0.0f, 2.0f);
  EXPECT_GT(Angle(lamp.GetTransform().Forward(), kForward), 5.0f);  // the torque turned both
}

// Bodies joined into one skeleton (a torso, a neck welded to it, a head welded to the neck)
// never collide with each other, even the head and torso that share no joint; another
// skeleton still lands on them.
TEST_F(JointsTest, BodiesOfOneSkeletonPassThroughEachOtherButNotThroughAnother) {
  auto skeleton = [&](const std::string& name, glm::vec3 at) {
    SceneObject& torso = Ball(name + " Torso", at);
    SceneObject& neck = Ball(name + " Neck", at + glm::vec3(0.8f, 0, 0), 0.3f);
    neck.AddComponent<FixedJoint>().SetConnectedBody(torso.GetComponent<RigidBody>());
    SceneObject& head = Ball(name + " Head", at + glm::vec3(0.3f, 0, 0), 0.4f);  // in the torso
    head.AddComponent<FixedJoint>().SetConnectedBody(neck.GetComponent<RigidBody>());
    return &torso;
  };
  SceneObject* lower = skeleton("Lower", glm::vec3(0, 0.5f, 0));
  lower->AddComponent<FixedJoint>();  // held to the world
  Steps(5);
  EXPECT_EQ(World().GetStats().touchingPairs, 0) << "the head and the torso were paired";

  SceneObject* upper = skeleton("Upper", glm::vec3(0, 3, 0));
  float closest = 10.0f;
  for (int i = 0; i < 100; ++i) {
    Steps(1);
    closest = std::min(
        closest, Distance(upper->GetTransform().Position(), lower->GetTransform().Position()));
  }
  EXPECT_GT(closest, 0.9f) << "fell through the other skeleton";  // two balls of radius 0.5
}

/// A torso held to the world and a limb hanging below it on a limb joint.
class LimbTest : public PhysicsTest {
 protected:
  LimbTest() {
    torso = &Make("Torso", glm::vec3(0, 5, 0));
    torso->AddComponent<BoxCollider>().SetSize(glm::vec3(0.6f, 0.4f, 0.4f));
    torso->AddComponent<RigidBody>().SetMass(3.0f);
    torso->AddComponent<FixedJoint>();
    limb = &Make("Limb", glm::vec3(0, -0.6f, 0), &torso->GetTransform());
    auto& capsule = limb->AddComponent<CapsuleCollider>();
    capsule.SetRadius(0.1f);
    capsule.SetHeight(0.6f);
    body = &limb->AddComponent<RigidBody>();
    body->SetUseGravity(false);
    joint = &limb->AddComponent<LimbJoint>();
    joint->SetConnectedBody(torso->GetComponent<RigidBody>());
    joint->SetAnchor(glm::vec3(0, 0.35f, 0));  // the shoulder, just below the torso
    joint->SetAxis(glm::vec3(0, 1, 0));        // twist about the limb's length
    joint->SetSwingAxis(glm::vec3(1, 0, 0));
  }
  /// The limb's swing away from hanging straight down, in degrees.
  float Swing() const { return Angle(limb->GetTransform().Up(), glm::vec3(0, 1, 0)); }

  SceneObject* torso;
  SceneObject* limb;
  RigidBody* body;
  LimbJoint* joint;
};

TEST_F(LimbTest, SwingAndTwistStopAtTheirLimits) {
  struct Case {
    float swing1, swing2, twist;
    glm::vec3 push;   // impulse per step at the limb's centre, world axes
    glm::vec3 twirl;  // torque impulse per step
    float expectedSwing;
    float expectedTwist;
  };
  const Case cases[] = {
      // Pushed along z: the limb swings about x, the swing axis (swing 1).
      {20, 50, 10, glm::vec3(0, 0, 0.2f), glm::vec3(0), 20, 0},
      // Pushed along x: it swings about z (swing 2).
      {20, 50, 10, glm::vec3(0.2f, 0, 0), glm::vec3(0), 50, 0},
      // Twisted about its length.
      {20, 20, 15, glm::vec3(0), glm::vec3(0, 0.002f, 0), 0, 15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "limits " << c.swing1 << "/" << c.swing2 << "/" << c.twist);
    joint->SetSwing1Limit(c.swing1);
    joint->SetSwing2Limit(c.swing2);
    joint->SetTwistLimit(c.twist);
    float swing = 0.0f;
    for (int i = 0; i < 100; ++i) {
      body->AddForce(c.push);
      body->AddTorque(c.twirl);
      Steps(1);
      swing = std::max(swing, Swing());
    }
    EXPECT_TRUE(joint->IsConnected());
    EXPECT_NEAR(swing, c.expectedSwing, 4.0f);
    const glm::vec3 side = limb->GetTransform().Right();
    const glm::vec3 flat = glm::normalize(glm::vec3(side.x, 0, side.z));
    EXPECT_NEAR(Angle(flat, glm::vec3(1, 0, 0)), c.expectedTwist, 4.0f);
    // The shoulder stays where the joint put it.
    const glm::vec3 shoulder = limb->GetTransform().TransformPoint(glm::vec3(0, 0.35f, 0));
    EXPECT_LT(Distance(shoulder, glm::vec3(0, 4.75f, 0)), 0.03f);
    // Back to hanging straight for the next case.
    body->SetVelocity(glm::vec3(0));
    body->SetAngularVelocity(glm::vec3(0));
    limb->GetTransform().SetLocalPosition(glm::vec3(0, -0.6f, 0));
    limb->GetTransform().SetLocalRotation(glm::quat(1, 0, 0, 0));
    Steps(1);
  }
}

TEST_F(LimbTest, DestroyingTheJointOrEitherBodySetsTheOtherFree) {
  body->SetUseGravity(true);
  Seconds(0.5f);
  ASSERT_TRUE(joint->IsConnected());
  EXPECT_NEAR(limb->GetTransform().Position().y, 4.4f, 0.05f);

  // The torso's own body goes: its hook to the world goes with it, and the limb is free.
  auto* hook = torso->GetComponent<FixedJoint>();
  DestroyImmediate(*torso->GetComponent<RigidBody>());
  EXPECT_FALSE(hook->IsConnected());
  EXPECT_FALSE(joint->IsConnected());
  limb->GetTransform().SetParent(nullptr);
  Seconds(0.5f);
  EXPECT_LT(limb->GetTransform().Position().y, 3.5f);
  EXPECT_FALSE(joint->IsConnected());  // a destroyed connected body is not the world

  // A joint to the world, then destroyed: the body falls.
  SceneObject& lamp = Ball("Lamp", glm::vec3(5, 5, 0));
  auto& hold = lamp.AddComponent<FixedJoint>();
  Seconds(0.5f);
  EXPECT_NEAR(lamp.GetTransform().Position().y, 5.0f, 0.02f);
  DestroyImmediate(hold);
  Seconds(0.5f);
  EXPECT_LT(lamp.GetTransform().Position().y, 4.0f);
  EXPECT_EQ(World().GetStats().joints, 0);
}

}  // namespace
}  // namespace duckrail
