// Ray and sphere casts: first hits, layer masks, layer changes, triggers, disabled colliders,
// distances, and the hit object of compound bodies.
#include "tests/engine/physics/physics_fixture.h"

namespace duckrail {
namespace {

using QueriesTest = PhysicsTest;

/// Three boxes along +z at z = 5, 10, 15 on layers 8, 9 and 10.
class CastLineTest : public PhysicsTest {
 protected:
  // The colliders keep their default size, which the tests take to be a unit cube, so the near
  // faces lie at z = 4.5, 9.5 and 14.5. An index into boxes gives both the layer (8 + i) and the
  // distance, and the expected values below are worked out from it.
  CastLineTest() {
    for (int i = 0; i < 3; ++i) {
      SceneObject& o = Make("Box " + std::to_string(i), glm::vec3(0, 0, 5.0f * (i + 1)));
      o.SetLayer(8 + i);
      o.AddComponent<BoxCollider>();
      boxes.push_back(&o);
    }
  }
  std::vector<SceneObject*> boxes;
};

// Each row casts from the origin along +z; a radius of 0 selects the ray and a positive one the
// sphere.
TEST_F(CastLineTest, TheFirstHitOnTheMaskedLayersWins) {
  struct Case {
    const char* name;
    LayerMask mask;
    float radius;
    float maxDistance;
    int expected;  // box index, or -1 for no hit
  };
  // The length rows sit on either side of the first face at 4.5: a ray of 4.0 stops short and one
  // of 4.6 arrives. A sphere of radius 0.3 touches after 4.5 - 0.3 = 4.2, so 4.3 is enough for it.
  const Case cases[] = {
      {"all layers, ray", LayerMask::All(), 0.0f, Physics::kInfinity, 0},
      {"all layers, sphere", LayerMask::All(), 0.3f, Physics::kInfinity, 0},
      {"layer 9 only", LayerMask::Of(9), 0.0f, Physics::kInfinity, 1},
      {"layers 9 and 10, sphere",
       {LayerMask::Of(9).value | LayerMask::Of(10).value},
       0.3f,
       Physics::kInfinity,
       1},
      {"layer 10 only", LayerMask::Of(10), 0.3f, Physics::kInfinity, 2},
      {"a layer nobody is on", LayerMask::Of(3), 0.0f, Physics::kInfinity, -1},
      {"no layers", LayerMask::None(), 0.0f, Physics::kInfinity, -1},
      {"too short to reach", LayerMask::All(), 0.0f, 4.0f, -1},
      {"just long enough", LayerMask::All(), 0.0f, 4.6f, 0},
      {"sphere reaches sooner", LayerMask::All(), 0.3f, 4.3f, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RaycastHit hit;
    // The ray's direction has length 2 on purpose: distances must come out in world units, not in
    // multiples of the direction. If the length scaled the reach, the 4.0 row would get to 8 and
    // hit the first box.
    const bool found =
        c.radius > 0
            ? Physics::SphereCast(glm::vec3(0), c.radius, glm::vec3(0, 0, 1), hit, c.maxDistance,
                                  c.mask)
            : Physics::Raycast(glm::vec3(0), glm::vec3(0, 0, 2), hit, c.maxDistance, c.mask);
    // Stops the test on a mismatch, so an expected index of -1 is never used to look up a box.
    ASSERT_EQ(found, c.expected >= 0);
    if (!found) {
      // The hit is new for each row, so a miss has to leave its collider unset.
      EXPECT_FALSE(hit.collider);
      continue;
    }
    SceneObject& box = *boxes[static_cast<std::size_t>(c.expected)];
    EXPECT_EQ(hit.object.Get(), &box);
    EXPECT_EQ(hit.collider.Get(), box.GetComponent<BoxCollider>());
    // These boxes have no rigid body, so the hit object is the collider's own object.
    EXPECT_FALSE(hit.rigidBody);
    // For box 1 the face is at 5 * 2 - 0.5 = 9.5. A sphere of radius 0.3 reports 9.2, the way its
    // centre travels, while the hit point still lies on the face.
    const float face = 5.0f * static_cast<float>(c.expected + 1) - 0.5f;
    EXPECT_NEAR(hit.distance, face - c.radius, 2e-3f);
    EXPECT_NEAR(hit.point.z, face, 2e-3f);
    EXPECT_NEAR(hit.normal.z, -1.0f, 1e-3f);
  }
}

// No step runs between a layer change and the next cast, so the change must be visible to queries
// at once.
TEST_F(CastLineTest, AnObjectMovedToAnotherLayerIsMatchedByItsNewLayer) {
  RaycastHit hit;
  const LayerMask ducks = LayerMask::Of(8);
  ASSERT_TRUE(Physics::SphereCast(glm::vec3(0), 0.2f, glm::vec3(0, 0, 1), hit, 100, ducks));
  EXPECT_EQ(hit.object.Get(), boxes[0]);
  boxes[0]->SetLayer(0);  // a shot duck leaves the gun's layers
  EXPECT_FALSE(Physics::SphereCast(glm::vec3(0), 0.2f, glm::vec3(0, 0, 1), hit, 100, ducks));
  // Box 0 has left layer 8, so the cast has to pass it and reach box 2 at the far end.
  boxes[2]->SetLayer(8);
  ASSERT_TRUE(Physics::SphereCast(glm::vec3(0), 0.2f, glm::vec3(0, 0, 1), hit, 100, ducks));
  EXPECT_EQ(hit.object.Get(), boxes[2]);
}

TEST_F(CastLineTest, TriggersAndDisabledCollidersAreNeverHit) {
  boxes[0]->GetComponent<BoxCollider>()->SetIsTrigger(true);
  boxes[1]->GetComponent<BoxCollider>()->SetEnabled(false);
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast(glm::vec3(0), glm::vec3(0, 0, 1), hit));
  EXPECT_EQ(hit.object.Get(), boxes[2]);
  ASSERT_TRUE(Physics::SphereCast(glm::vec3(0), 0.4f, glm::vec3(0, 0, 1), hit));
  EXPECT_EQ(hit.object.Get(), boxes[2]);

  boxes[2]->SetActive(false);  // an inactive object's colliders are gone too
  EXPECT_FALSE(Physics::Raycast(glm::vec3(0), glm::vec3(0, 0, 1), hit));
  // Box 0 is still a trigger and box 2 inactive, which leaves the middle box as the only possible
  // hit.
  boxes[1]->GetComponent<BoxCollider>()->SetEnabled(true);
  ASSERT_TRUE(Physics::Raycast(glm::vec3(0), glm::vec3(0, 0, 1), hit));
  EXPECT_EQ(hit.object.Get(), boxes[1]);
}

// The post covers x from 0.5 to 0.7 and its near face is at z = 4.9. A ray along x = 0 passes
// beside it, but a sphere of radius 0.6 catches its edge.
TEST_F(QueriesTest, SphereCastsGrazeWhatRaysMissAndSkipWhatTheyStartIn) {
  SceneObject& post = Make("Post", glm::vec3(0.6f, 0, 5));
  post.AddComponent<BoxCollider>().SetSize(glm::vec3(0.2f, 4, 0.2f));
  RaycastHit hit;
  EXPECT_FALSE(Physics::Raycast(glm::vec3(0), glm::vec3(0, 0, 1), hit));
  ASSERT_TRUE(Physics::SphereCast(glm::vec3(0), 0.6f, glm::vec3(0, 0, 1), hit));
  EXPECT_EQ(hit.object.Get(), &post);
  EXPECT_NEAR(hit.point.x, 0.5f, 0.01f);
  // The edge is 0.5 off the path, so the centre stops sqrt(0.36 - 0.25), about 0.33, before the
  // face: near 4.57, not the 4.3 of a head-on hit.
  EXPECT_GT(hit.distance, 4.0f);
  EXPECT_LT(hit.distance, 4.9f);

  // The caster's own shape, around the start, is not in the way.
  SceneObject& hunter = Make("Hunter");
  hunter.AddComponent<CapsuleCollider>();
  ASSERT_TRUE(Physics::SphereCast(glm::vec3(0), 0.6f, glm::vec3(0, 0, 1), hit));
  EXPECT_EQ(hit.object.Get(), &post);

  EXPECT_FALSE(Physics::Raycast(glm::vec3(0), glm::vec3(0), hit));  // no direction
  // The same cast hit the post above; with no length to travel it reports a miss.
  EXPECT_FALSE(Physics::SphereCast(glm::vec3(0), 0.6f, glm::vec3(0, 0, 1), hit, 0.0f));
}

TEST_F(QueriesTest, ACompoundBodyIsTheHitObjectOfItsChildColliders) {
  // A duck-like body: the root carries the body; a wing on a child, its collider on a grandchild
  // without a body of its own; a second body on another child owns the colliders below it.
  SceneObject& root = Make("Duck", glm::vec3(0, 0, 10));
  auto& rootBody = root.AddComponent<RigidBody>();
  rootBody.SetIsKinematic(true);
  SceneObject& wing = Make("Wing", glm::vec3(2, 0, 0), &root.GetTransform());
  SceneObject& feather = Make("Feather", glm::vec3(0.5f, 0, 0), &wing.GetTransform());
  auto& featherBox = feather.AddComponent<BoxCollider>();
  SceneObject& leg = Make("Leg", glm::vec3(-2, 0, 0), &root.GetTransform());
  auto& legBody = leg.AddComponent<RigidBody>();
  legBody.SetIsKinematic(true);
  SceneObject& foot = Make("Foot", glm::vec3(0, -0.5f, 0), &leg.GetTransform());
  auto& footBox = foot.AddComponent<BoxCollider>();
  // Only the foot changes layer, not the leg that carries the body, so the last two rows show
  // which of the two the mask is compared with.
  foot.SetLayer(9);

  struct Case {
    float x;
    float y;
    LayerMask mask;
    Collider* collider;
    RigidBody* body;
    SceneObject* object;
  };
  const Case cases[] = {
      {2.5f, 0.0f, LayerMask::All(), &featherBox, &rootBody, &root},
      {-2.0f, -0.5f, LayerMask::All(), &footBox, &legBody, &leg},
      {-2.0f, -0.5f, LayerMask::Of(9), &footBox, &legBody, &leg},  // the collider's layer counts
      {-2.0f, -0.5f, LayerMask::Of(0), nullptr, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "x " << c.x << " mask " << c.mask.value);
    RaycastHit hit;
    const bool found =
        Physics::Raycast(glm::vec3(c.x, c.y, 0), glm::vec3(0, 0, 1), hit, 50, c.mask);
    // Also guards the lines below, which dereference the expected collider.
    ASSERT_EQ(found, c.collider != nullptr);
    if (!found) continue;
    EXPECT_EQ(hit.collider.Get(), c.collider);
    EXPECT_EQ(hit.rigidBody.Get(), c.body);
    EXPECT_EQ(hit.object.Get(), c.object);
    // The collider must name the same owner without a cast: the object of the nearest body above
    // it.
    EXPECT_EQ(&c.collider->HitObject(), c.object);
  }
  // The compound follows the root (it is kinematic).
  root.GetTransform().SetPosition(glm::vec3(0, 3, 10));
  RaycastHit hit;
  // Cast straight after the move, without a step. The feather is now at (2.5, 3, 10), so its near
  // face is 9.5 away.
  ASSERT_TRUE(Physics::Raycast(glm::vec3(2.5f, 3, 0), glm::vec3(0, 0, 1), hit));
  EXPECT_EQ(hit.collider.Get(), &featherBox);
  EXPECT_NEAR(hit.distance, 9.5f, 1e-3f);
}

}  // namespace
}  // namespace duckrail
