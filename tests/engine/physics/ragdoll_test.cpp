// The ragdoll duck of "Test Ragdoll Duck": eleven limbs on limb joints, held kinematic, then
// released, pushed and thrown; it falls, settles and sleeps in one piece.
#include "engine/content/templates.h"
#include "engine/core/math.h"
#include "tests/engine/physics/physics_fixture.h"

namespace duckrail {
namespace {

class RagdollTest : public PhysicsTest {
 protected:
  RagdollTest() {
    Templates::SetContentDirectory("content");
    Ground();
    const Template* tpl = Templates::Load("Test Ragdoll Duck");
    if (!tpl) {
      ADD_FAILURE() << "no template \"Test Ragdoll Duck\"";
      return;
    }
    duck = Spawn(*tpl, glm::vec3(0, 0.52f, 0), Euler(0, 30, 0));
    bodies = duck->GetComponentsInChildren<RigidBody>();
    // Where each joint's anchor sits on its connected limb.
    for (LimbJoint* j : duck->GetComponentsInChildren<LimbJoint>()) {
      const glm::vec3 anchor = j->GetTransform().TransformPoint(j->Anchor());
      anchors.push_back({j, j->ConnectedBody()->GetTransform().InverseTransformPoint(anchor)});
    }
  }

  void SetKinematic(bool kinematic) {
    for (RigidBody* b : bodies) b->SetIsKinematic(kinematic);
  }
  /// The largest gap between a joint's anchor on its limb and on the connected limb.
  float WorstJointGap() const {
    float worst = 0.0f;
    for (const auto& [joint, onOther] : anchors) {
      const glm::vec3 mine = joint->GetTransform().TransformPoint(joint->Anchor());
      const glm::vec3 theirs = joint->ConnectedBody()->GetTransform().TransformPoint(onOther);
      worst = std::max(worst, Distance(mine, theirs));
    }
    return worst;
  }
  bool AllAsleep() const {
    for (RigidBody* b : bodies) {
      if (!b->IsSleeping()) return false;
    }
    return true;
  }
  /// Steps until every limb sleeps; the time it took, or a negative value after `limit`.
  float SecondsToSleep(float limit) {
    for (float t = 0.0f; t < limit; t += 0.02f) {
      Steps(1);
      if (AllAsleep()) return t;
    }
    return -1.0f;
  }
  glm::vec3 BodyPosition() const { return duck->GetTransform().Find("Body")->Position(); }
  float Lowest() const {
    float low = 1e9f;
    for (RigidBody* b : bodies) low = std::min(low, b->GetTransform().Position().y);
    return low;
  }

  SceneObject* duck = nullptr;
  std::vector<RigidBody*> bodies;
  std::vector<std::pair<LimbJoint*, glm::vec3>> anchors;
};

TEST_F(RagdollTest, HeldKinematicItStaysAndFollowsItsRoot) {
  ASSERT_NE(duck, nullptr);
  ASSERT_EQ(bodies.size(), 11u);
  ASSERT_EQ(anchors.size(), 10u);
  const glm::vec3 start = BodyPosition();
  Seconds(1.0f);
  EXPECT_EQ(BodyPosition(), start);
  EXPECT_EQ(World().GetStats().joints, 10);
  for (LimbJoint* j : duck->GetComponentsInChildren<LimbJoint>()) EXPECT_TRUE(j->IsConnected());

  // Carried along a path by its root: every limb goes with it, and casts find it there.
  for (int i = 0; i < 50; ++i) {
    duck->GetTransform().Translate(glm::vec3(0, 0.04f, 0.1f), Space::World);
    Steps(1);
  }
  EXPECT_NEAR(Distance(BodyPosition(), start + glm::vec3(0, 2, 5)), 0.0f, 1e-4f);
  const glm::vec3 head = duck->GetTransform().Find("Body/Neck/Head")->Position();
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast(head + glm::vec3(0, 5, 0), glm::vec3(0, -1, 0), hit));
  EXPECT_EQ(hit.object->Name(), "Head");
  EXPECT_NEAR(hit.distance, 5.0f - 0.15f, 2e-3f);
  EXPECT_LT(WorstJointGap(), 1e-4f);
}

TEST_F(RagdollTest, ReleasedItFallsSettlesAndSleepsInOnePiece) {
  ASSERT_NE(duck, nullptr);
  duck->GetTransform().SetPosition(glm::vec3(0, 3, 0));
  Steps(1);
  SetKinematic(false);
  Seconds(0.3f);
  EXPECT_LT(BodyPosition().y, 2.8f);
  const float toSleep = SecondsToSleep(10.0f);
  EXPECT_GE(toSleep, 0.0f) << "still moving after 10 seconds";
  EXPECT_LT(WorstJointGap(), 0.05f);
  EXPECT_GT(Lowest(), -0.05f);  // resting on the ground, not through it
  EXPECT_LT(BodyPosition().y, 0.6f);
}

// Let go high up, a ragdoll falls in one piece and its joints rest until they are needed: before
// the ground comes near, or at once when one limb is pushed apart from the rest.
TEST_F(RagdollTest, LetGoHighUpItFallsWithItsJointsIdleUntilTheGroundOrAPush) {
  ASSERT_NE(duck, nullptr);
  duck->GetTransform().SetPosition(glm::vec3(0, 12, 0));
  Steps(1);
  SetKinematic(false);
  Seconds(0.3f);
  EXPECT_EQ(World().GetStats().idleJoints, 10);
  EXPECT_LT(WorstJointGap(), 1e-3f);
  // Every joint is back on before any limb reaches the ground.
  int idleNearTheGround = 0;
  while (Lowest() > 0.2f && World().GetStats().steps < 1000) {
    Steps(1);
    if (Lowest() < 0.6f)
      idleNearTheGround = std::max(idleNearTheGround, World().GetStats().idleJoints);
  }
  EXPECT_EQ(idleNearTheGround, 0);
  EXPECT_GE(SecondsToSleep(10.0f), 0.0f);
  EXPECT_LT(WorstJointGap(), 0.05f);
  EXPECT_GT(Lowest(), -0.05f);

  // Another, pushed on its head in mid-fall: its joints take hold in the next step.
  SceneObject& other =
      *Spawn(*Templates::Load("Test Ragdoll Duck"), glm::vec3(10, 40, 0), glm::quat(1, 0, 0, 0));
  for (RigidBody* b : other.GetComponentsInChildren<RigidBody>()) b->SetIsKinematic(false);
  Seconds(0.3f);
  EXPECT_EQ(World().GetStats().idleJoints, 10);
  Transform& head = *other.GetTransform().Find("Body/Neck/Head");
  Transform& neck = *other.GetTransform().Find("Body/Neck");
  const glm::vec3 held = neck.InverseTransformPoint(head.Position());
  RigidBody& headBody = *head.Owner().GetComponent<RigidBody>();
  headBody.AddForce(glm::vec3(3, 0, 0) * headBody.Mass());  // 3 units/s sideways
  Steps(1);
  EXPECT_EQ(World().GetStats().idleJoints, 0);
  float drift = 0.0f;
  for (int i = 0; i < 25; ++i) {
    Steps(1);
    drift = std::max(drift, Distance(neck.InverseTransformPoint(head.Position()), held));
  }
  // Free, the head would be 1.5 units away by now; held, it only turns on its neck.
  EXPECT_LT(drift, 0.5f) << "the head came away";
}

TEST_F(RagdollTest, PushedOrThrownItTravelsAndComesToRest) {
  ASSERT_NE(duck, nullptr);
  struct Case {
    const char* name;
    glm::vec3 velocityChange;  // given to every limb
    float minTravel;
  };
  const Case cases[] = {
      {"pushed", glm::vec3(0, 0, 3), 0.5f},
      {"thrown", glm::vec3(0, 6, 6), 4.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetKinematic(false);
    ASSERT_GE(SecondsToSleep(10.0f), 0.0f);
    const glm::vec3 before = BodyPosition();
    for (RigidBody* b : bodies) b->AddForce(c.velocityChange * b->Mass());
    Seconds(0.1f);
    EXPECT_FALSE(AllAsleep());
    EXPECT_GE(SecondsToSleep(12.0f), 0.0f) << "still moving after 12 seconds";
    EXPECT_GT(BodyPosition().z - before.z, c.minTravel);
    EXPECT_LT(WorstJointGap(), 0.05f);
    EXPECT_GT(Lowest(), -0.05f);
  }
  // Held again where it lies.
  SetKinematic(true);
  const glm::vec3 held = BodyPosition();
  Seconds(1.0f);
  EXPECT_EQ(BodyPosition(), held);
}

}  // namespace
}  // namespace duckrail
