/*
 * Takes ducks through hits, flight, escape, death and the fall as a ragdoll, and compares the
 * results with worked numbers. Each test first brings the level into play, then spawns ducks from
 * templates and runs a frame so that their components start. Some tests then leave the ducks to
 * the frame loop, while others disable the controller and call its movement or hit methods
 * directly. Score, hunted and missed ducks live in the shared Gm() state, so tests reset those
 * values or compare with an earlier reading.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <tuple>

#include "engine/anim/animator.h"
#include "engine/content/templates.h"
#include "engine/core/math.h"
#include "engine/core/scene.h"
#include "engine/path/path_holder.h"
#include "engine/physics/colliders.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigid_body.h"
#include "game/ducks/death_manager.h"
#include "game/ducks/distance_duck_controller.h"
#include "game/ducks/distance_duck_manager.h"
#include "game/ducks/duck_controller.h"
#include "game/ducks/duck_ragdoll_controller.h"
#include "game/ducks/water_duck_controller.h"
#include "game/player/shot_target.h"
#include "tests/game/game_fixture.h"

namespace duckrail {
namespace {

class DucksTest : public LevelFixture {
 protected:
  /// A duck of the "Duck" template at `where`, upright as on a path, after its first frame.
  DuckController& MakeDuck(glm::vec3 where = {0, 5, 30}) {
    SceneObject* duck = duckrail::Spawn(*Templates::Load("Duck"), where, Euler(0.0f, 0.0f, 180.0f));
    Step(kFrame);
    return *duck->GetComponent<DuckController>();
  }
  // The path sits on a scene object of its own, so the returned reference, and a duck's pointer to
  // it, hold only as long as that object does.
  PathHolder& MakePath(std::vector<glm::vec3> anchors, bool closed) {
    PathHolder& path = CreateObject("Test Path").AddComponent<PathHolder>();
    path.SetPath(std::move(anchors), closed);
    return path;
  }
};

TEST_F(DucksTest, HitsTakenByKindAndHealth) {
  StartPlaying();
  struct Case {
    DuckController::DuckType type;
    float health;
    std::vector<std::array<bool, 2>> answers;
  };
  using T = DuckController::DuckType;
  // The answers are successive calls on one duck, so health carries over. A normal duck dies on
  // the first hit even with health 5. A boss with 3 survives two hits and falls on the third, as a
  // loss of 1 per hit gives (3, 2, 1, 0), and one with 0.5 falls at once. The second flag is set
  // only by a boss's last hit.
  for (const Case& c : {Case{T::Normal, 5.0f, {{true, false}}},
                        Case{T::Boss, 3.0f, {{false, false}, {false, false}, {true, true}}},
                        Case{T::Boss, 0.5f, {{true, true}}}}) {
    DuckController& duck = MakeDuck();
    duck.SetEnabled(false);  // keep it out of the way of the boss kind's first frame
    duck.duckType = c.type;
    duck.health = c.health;
    for (const auto& expected : c.answers) EXPECT_EQ(duck.UpdateHealth(), expected) << c.health;
  }
}

// What each kind's answer to a hit adds to the level and asks of the gun, without the gun.
TEST_F(DucksTest, EachKindScoresItsOwnHit) {
  StartPlaying();
  enum class Kind { Normal, BossKind, Water, Distance };
  struct Case {
    Kind kind;
    // Per hit: the answer, the level's score and hunt events after it.
    std::vector<std::tuple<ShotOutcome, int, int>> hits;
    bool finishesTheGame;
  };
  // The three answers share checkPlatform, so even a hit that only wounds a boss asks for the
  // platform check.
  const ShotOutcome hunted{.hunted = true, .bossBeaten = false, .checkPlatform = true};
  const ShotOutcome wounded{.hunted = false, .bossBeaten = false, .checkPlatform = true};
  const ShotOutcome beaten{.hunted = false, .bossBeaten = true, .checkPlatform = true};
  const std::vector<Case> cases = {
      {Kind::Normal, {{hunted, 10, 1}}, false},
      {Kind::Water, {{hunted, 10, 1}}, false},
      {Kind::Distance, {{hunted, 10, 1}}, false},
      // A boss kind path duck scores nothing; its killing hit alone is a hunt event.
      {Kind::BossKind, {{wounded, 0, 0}, {beaten, 0, 1}}, true},
  };
  for (const Case& c : cases) {
    // The expected totals are absolute. Without this reset the second case would read a score of
    // 20 and two hunts instead of 10 and 1.
    Gm().Score = 0;
    Gm().HuntedDuckAmount = 0;
    Gm().IsGameFinished = false;
    const char* name = c.kind == Kind::Water      ? "Water Duck"
                       : c.kind == Kind::Distance ? "Distance Duck"
                                                  : "Duck";
    SceneObject& duck = *duckrail::Spawn(*Templates::Load(name), {0, 5, 30}, Euler(0, 0, 180));
    // The test adds the controllers of the water and distance kinds itself, and gives them their
    // high point before the frame below runs them for the first time.
    if (c.kind == Kind::Water) {
      duck.AddComponent<WaterDuckController>().highPoint = &CreateObject("Far").GetTransform();
    } else if (c.kind == Kind::Distance) {
      duck.AddComponent<DistanceDuckController>().HighPosition = {0, 5, 30};
    } else {
      DuckController& path = *duck.GetComponent<DuckController>();
      path.SetEnabled(false);
      if (c.kind == Kind::BossKind) {
        path.duckType = DuckController::DuckType::Boss;
        // Health 2 gives exactly the two hits in the table: the first leaves the boss wounded, the
        // second beats it.
        path.health = 2.0f;
      }
    }
    Step(kFrame);
    // The gun's cast meets a body part of a path duck, the duck itself otherwise.
    SceneObject& hitPart =
        c.kind == Kind::Distance || c.kind == Kind::Normal || c.kind == Kind::BossKind
            ? duck.GetTransform().GetChild(0)->Owner()
            : duck;
    ShotTarget* target = nullptr;
    // The component that answers a shot sits on the first child for the distance kind and on the
    // root for the others. It is found through the ShotTarget interface, so the loop needs no
    // controller type.
    for (const auto& component : (c.kind == Kind::Distance ? hitPart : duck).Components()) {
      if (auto* t = dynamic_cast<ShotTarget*>(component.get())) target = t;
    }
    ASSERT_NE(target, nullptr) << name;
    // Only path ducks answer for hits on their body parts, which is why their hit part and their
    // target are different objects.
    EXPECT_EQ(target->TakesShotsOnItsParts(), c.kind == Kind::Normal || c.kind == Kind::BossKind);
    RaycastHit hit;
    hit.object = &hitPart;
    for (const auto& [outcome, score, hunts] : c.hits) {
      const ShotOutcome answer = target->TakeShot(hit);
      EXPECT_EQ(answer.hunted, outcome.hunted) << name;
      EXPECT_EQ(answer.bossBeaten, outcome.bossBeaten) << name;
      EXPECT_EQ(answer.checkPlatform, outcome.checkPlatform) << name;
      EXPECT_EQ(Gm().Score, score) << name;
      EXPECT_EQ(Gm().HuntedDuckAmount, hunts) << name;
      EXPECT_EQ(hitPart.Layer(), 0) << name;  // out of the gun's reach after any hit
    }
    EXPECT_EQ(Gm().IsGameFinished, c.finishesTheGame) << name;
    Step(kFrame);
  }
}

TEST_F(DucksTest, PathDuckFliesAtItsSpeedAndEscapesNearTheEndOnce) {
  StartPlaying();
  DuckController& duck = MakeDuck();
  SceneObject& body = duck.Owner();
  duck.SetEnabled(false);  // the test runs its physics steps itself
  // At speed 10 and a frame time of 0.02 each step covers 0.2. After 97 steps the duck has gone
  // 19.4 and stands at z = 20 + 19.4 = 39.4, with 0.6 left. The next step makes it 19.6, and the
  // 0.4 left is within the escape distance of 0.5.
  duck.speed = 10.0f;
  duck.mainPath = &MakePath({{0, 5, 20}, {0, 5, 40}}, false);  // 20 long
  ASSERT_NEAR(duck.mainPath->Length(), 20.0f, 1e-3f);
  Step(0.02f);  // frame time 0.02: the step the movement reads
  const int missed = Gm().MissedDucks;
  // Cleared here so that the count below sees only the escape's own line, which must appear once.
  log.Clear();
  for (int step = 1; step <= 97; ++step) duck.PathMovement();
  EXPECT_NEAR(duck.travelledDistance, 19.4f, 1e-3f);
  EXPECT_NEAR(body.GetTransform().Position().z, 39.4f, 1e-2f);
  EXPECT_FALSE(body.IsDestroying());
  duck.PathMovement();  // the 98th step leaves at most 0.5 of the path
  EXPECT_TRUE(body.IsDestroying());
  EXPECT_EQ(Gm().MissedDucks, missed + 1);
  EXPECT_EQ(log.Count(std::to_string(missed + 1) + " | 3"), 1);
  // Upside down along the path: the model is authored rolled over.
  EXPECT_NEAR(glm::dot(body.GetTransform().Up(), glm::vec3(0, -1, 0)), 1.0f, 1e-3f);
}

TEST_F(DucksTest, DuckWithoutAPathStaysPutAndTranslateMovementWrapsAroundItsLoop) {
  StartPlaying();
  // Neither path is set on this duck, so its enabled controller has to run frame after frame
  // without moving it or failing.
  DuckController& still = MakeDuck({3, 4, 25});
  StepSeconds(0.5f, kFrame);
  EXPECT_NEAR(glm::length(still.GetTransform().Position() - glm::vec3(3, 4, 25)), 0.0f, 1e-4f);

  DuckController& looper = MakeDuck();
  looper.SetEnabled(false);
  PathHolder& loop = MakePath({{0, 5, 20}, {10, 5, 30}, {0, 5, 40}, {-10, 5, 30}}, true);
  // Translate movement follows playerPath, whereas PathMovement in the test above follows
  // mainPath.
  looper.playerPath = &loop;
  looper.movementType = DuckController::MovementType::Translate;
  Step(0.25f);
  // Starts one step short of a point 1 unit beyond the loop's end. The call adds 0.25 * speed,
  // which makes Length() + 1, and wrapping must bring the duck to the point at distance 1.
  looper.travelledDistance = loop.Length() + 1.0f - 0.25f * looper.speed;
  looper.TransLateMovement();
  EXPECT_NEAR(glm::length(looper.GetTransform().Position() - loop.GetPointAtDistance(1.0f)), 0.0f,
              1e-3f);
}

TEST_F(DucksTest, BossKindDuckDrawsSixMarkersInItsBoxAndCirclesThem) {
  StartPlaying();
  // Spawned by hand because MakeDuck runs a frame at once. The kind, box size and marker template
  // have to be in place before the first frame, when the markers are drawn.
  SceneObject* duck = duckrail::Spawn(*Templates::Load("Duck"), {0, 10, 40}, glm::quat(1, 0, 0, 0));
  auto& controller = *duck->GetComponent<DuckController>();
  controller.duckType = DuckController::DuckType::Boss;
  controller.movementType = DuckController::MovementType::Translate;
  controller.size = {6, 2, 4};
  controller.pointTemplate = TemplateRef{"Pattern 1"};
  controller.playerPath = &CreateObject("Loop").AddComponent<PathHolder>();
  log.Clear();
  Step(kFrame);
  EXPECT_TRUE(log.Contains("GeneratePosition"));
  EXPECT_EQ(Gm().bossDuck.Get(), &duck->GetTransform());
  int markers = 0;
  ActiveScene().ForEachObject([&](SceneObject& o) {
    if (o.Name() != "Point") return;
    ++markers;
    // The box is centred 4 above the duck's height of 10, hence y = 14. A size of {6, 2, 4} allows
    // half of that to either side: 3, 1 and 2.
    const glm::vec3 d = o.GetTransform().Position() - glm::vec3(0, 14, 40);
    EXPECT_LE(std::abs(d.x), 3.0f);
    EXPECT_LE(std::abs(d.y), 1.0f);
    EXPECT_LE(std::abs(d.z), 2.0f);
  });
  EXPECT_EQ(markers, 6);
  EXPECT_TRUE(controller.playerPath->Closed());
  // The drawn points themselves become the anchors, in the same order, and the path is closed so
  // that the duck can keep circling.
  EXPECT_EQ(controller.playerPath->Anchors(), controller.pathPoints);
  StepSeconds(0.5f, kFrame);
  EXPECT_GT(controller.travelledDistance, 0.0f);
}

TEST_F(DucksTest, DeathKnocksTheHelmetOffShowsDeadEyesAndDropsARagdoll) {
  StartPlaying();
  DuckController& duck = MakeDuck({0, 5, 30});
  SceneObject& body = duck.Owner();
  // These are fetched before the hit because death removes the DuckController; after the next
  // frame, reading them through duck would use a destroyed component.
  Transform& helmet = *duck.helmet;
  SceneObject& live = *duck.liveEyes;
  SceneObject& dead = *duck.deathEyes;
  EXPECT_TRUE(live.ActiveSelf());
  EXPECT_FALSE(dead.ActiveSelf());
  duck.UpdateHealth();
  Step(kFrame);
  EXPECT_EQ(body.GetComponent<DuckController>(), nullptr);
  EXPECT_FALSE(live.ActiveSelf());
  EXPECT_TRUE(dead.ActiveSelf());
  // The helmet leaves the duck's hierarchy and needs a body and a collision hull of its own, with
  // an upward speed from the knock.
  EXPECT_EQ(helmet.Parent(), nullptr);
  ASSERT_NE(helmet.Owner().GetComponent<RigidBody>(), nullptr);
  EXPECT_NE(helmet.Owner().GetComponent<MeshCollider>(), nullptr);
  EXPECT_FALSE(helmet.Owner().GetComponent<MeshCollider>()->HullPoints().empty());
  EXPECT_GT(helmet.Owner().GetComponent<RigidBody>()->Velocity().y, 0.0f);
  EXPECT_FALSE(body.GetComponent<Animator>()->Enabled());
  RigidBody& root = *body.GetComponent<RigidBody>();
  EXPECT_FALSE(root.IsKinematic());
  for (Collider* c : body.GetComponentsInChildren<Collider>()) EXPECT_TRUE(c->Enabled());
  const float y = body.GetTransform().Position().y;
  StepSeconds(0.5f, kFrame);
  EXPECT_LT(body.GetTransform().Position().y, y - 0.5f);
}

TEST_F(DucksTest, RagdollTogglesEveryActiveLimbAndKeepsTheRootColliderOn) {
  StartPlaying();
  DuckController& duck = MakeDuck();
  duck.SetEnabled(false);
  SceneObject& body = duck.Owner();
  auto& ragdoll = *body.GetComponent<DuckRagdollController>();
  Collider& rootCollider = *body.GetComponent<Collider>();
  // The root and every limb: a limb's foot or tip is part of its body.
  const std::vector<RigidBody*> all = body.GetComponentsInChildren<RigidBody>();
  // Both lists are taken from the hierarchy independently of the ragdoll, so its own lists can be
  // compared with them.
  const std::vector<Collider*> shapes = body.GetComponentsInChildren<Collider>();
  ASSERT_GT(all.size(), 1u);
  ASSERT_GT(shapes.size(), all.size());
  EXPECT_EQ(ragdoll.rigidBodies.size(), all.size());
  EXPECT_EQ(ragdoll.colliders.size(), shapes.size());
  // Before any toggle the duck is in its flying state: the root collider alone is on, and every
  // body is kinematic, so physics doesn't move it.
  for (const auto& c : ragdoll.colliders) {
    EXPECT_EQ(c->Enabled(), c.Get() == &rootCollider);
  }
  for (const auto& b : ragdoll.rigidBodies) EXPECT_TRUE(b->IsKinematic());

  // A leg switched off leaves out its body and both its colliders (the leg's and the foot's).
  SceneObject& leg = body.GetTransform().Find("Model/Leg L")->Owner();
  // Collected while the leg is still active and kept for the last check, because the ragdoll's
  // lists no longer hold these colliders after the toggle.
  const std::vector<Collider*> legShapes = leg.GetComponentsInChildren<Collider>();
  ASSERT_EQ(legShapes.size(), 2u);
  leg.SetActive(false);
  ragdoll.ToggleRagdoll(true);
  EXPECT_EQ(ragdoll.rigidBodies.size(), all.size() - 1);
  EXPECT_EQ(ragdoll.colliders.size(), shapes.size() - 2);
  for (const auto& c : ragdoll.colliders) EXPECT_TRUE(c->Enabled());
  for (const auto& b : ragdoll.rigidBodies) EXPECT_FALSE(b->IsKinematic());
  // The toggle passes over the inactive leg entirely: its body stays kinematic and its colliders
  // stay off, as they were before.
  EXPECT_TRUE(leg.GetComponent<RigidBody>()->IsKinematic());
  for (Collider* c : legShapes) EXPECT_FALSE(c->Enabled());
}

TEST_F(DucksTest, KnockBackAndThrowPushEveryBody) {
  StartPlaying();
  DuckController& duck = MakeDuck();
  duck.SetEnabled(false);
  SceneObject& body = duck.Owner();
  auto& ragdoll = *body.GetComponent<DuckRagdollController>();
  // The bodies must be released first, since a kinematic body doesn't respond to a push.
  ragdoll.ToggleRagdoll(true);
  Gm().barAmount = 0.0f;
  log.Clear();
  ragdoll.ForceBack();
  EXPECT_EQ(log.Count("Bar Amount: 0"), static_cast<int>(ragdoll.rigidBodies.size()));
  EXPECT_GT(ragdoll.rigidBodies.size(), 1u);
  // The push is an impulse of 50 along z, so the speed gained is 50 divided by the mass: a body of
  // mass 2 would gain 25. No frame has run since the release, so gravity and contacts have added
  // nothing.
  for (const auto& b : ragdoll.rigidBodies) {
    EXPECT_NEAR(b->Velocity().z, 50.0f / b->Mass(), 1e-2f);
  }

  SceneObject& arrow = CreateObject("World Arrow");
  arrow.GetTransform().SetRotation(Euler(0, 90, 0));  // throw along +x
  Gm().worldArrow = &arrow.GetTransform();
  for (const auto& [bar, push] :
       {std::pair{0.1f, 35.0f}, std::pair{0.5f, 50.0f}, std::pair{1.0f, 90.0f}}) {
    Gm().barAmount = bar;
    // Speeds add up over the three throws with no frame between them, so only the change is
    // compared. Entries are paired by index, which relies on Throw keeping the order of
    // rigidBodies.
    std::vector<float> before;
    for (const auto& b : ragdoll.rigidBodies) before.push_back(b->Velocity().x);
    ragdoll.Throw();
    // Unlike ToggleRagdoll, which leaves the root collider on, a throw switches it off.
    EXPECT_FALSE(body.GetComponent<Collider>()->Enabled());
    for (std::size_t i = 0; i < before.size(); ++i) {
      const RigidBody& b = *ragdoll.rigidBodies[i];
      EXPECT_NEAR(b.Velocity().x - before[i], push / b.Mass(), 1e-2f) << bar;
    }
  }
}

// A shot duck drops as a ragdoll (its root box still on) and comes to rest on the ground.
TEST_F(DucksTest, ShotDucksOfEveryKindFallWhereTheyWereHitAndSleepOnDeckOrWater) {
  LoadLevel();
  // Has to come before the tap that starts play, so that the platforms bring no ducks of their own
  // into the fall.
  for (std::size_t i = 0; i < Gm().platforms->size(); ++i) PlatformAt(int(i)).duckNumbers = 0;
  Tap();
  StepSeconds(1.05f, kFrame);  // platform 1 ahead, no duck flying into the fallen ones
  // Platform 1's deck (its top at y = -2) and a patch of water tiles beside it (top at -3).
  const float deck = PlatformAt(1).GetTransform().Position().y;
  SceneObject& water =
      *duckrail::Spawn(*Templates::Load("Water"), {-12, -3, 40}, glm::quat(1, 0, 0, 0));
  const float pond = water.GetTransform().Position().y;
  enum class Kind { Path, Water, Distance };
  struct Case {
    Kind kind;
    glm::vec3 at;
    glm::vec3 euler;
    float surface;
  };
  // The start decides the surface: x from -2.5 to 2.5 lies over the deck, x from -15 to -9 over
  // the water. Heights and angles vary so that the ragdolls land in different poses.
  const std::vector<Case> cases = {
      {Kind::Path, {0, 2, 22}, {0, 0, 180}, deck},
      {Kind::Path, {2.5f, 5, 30}, {40, 30, 160}, deck},
      {Kind::Path, {-2.5f, 8, 37}, {-70, 0, 90}, deck},
      {Kind::Water, {0, 0, 26}, {0, 90, 0}, deck},
      {Kind::Distance, {2, 10, 34}, {0, 200, 20}, deck},
      {Kind::Distance, {-2, 3, 30}, {80, 0, 0}, deck},
      {Kind::Path, {-15, 0, 33}, {0, 0, 180}, pond},
      {Kind::Path, {-9, 6, 44}, {20, 90, 200}, pond},
      {Kind::Water, {-12, -1.5f, 36}, {0, 0, 0}, pond},
      {Kind::Water, {-15, -1.5f, 46}, {0, 270, 0}, pond},
      {Kind::Distance, {-9, 12, 38}, {0, 0, 0}, pond},
      {Kind::Distance, {-14, 4, 42}, {-30, 45, 0}, pond},
  };
  // The helmet is kept apart from the limbs because it comes off the duck and may end up much
  // farther away; it is null when there is no helmet body to follow.
  struct Dead {
    SceneObject* root;
    std::vector<RigidBody*> limbs;
    RigidBody* helmet;
  };
  std::vector<Dead> dead;
  for (const Case& c : cases) {
    const char* name = c.kind == Kind::Path    ? "Duck"
                       : c.kind == Kind::Water ? "Water Duck"
                                               : "Distance Duck";
    SceneObject& duck = *duckrail::Spawn(*Templates::Load(name), c.at, Euler(c.euler));
    if (c.kind == Kind::Water) {
      duck.AddComponent<WaterDuckController>().highPoint = &CreateObject("Far").GetTransform();
    } else if (c.kind == Kind::Distance) {
      duck.AddComponent<DistanceDuckController>().HighPosition = c.at;
    }
    dead.push_back({&duck, {}, nullptr});
  }
  Step(kFrame);
  // Each kind dies through its own call: UpdateHealth for path ducks, Die on the swimmer's
  // controller, and Die on the manager of the distance duck's first child. The helmet is looked up
  // before the call, as death may remove the component that refers to it.
  for (Dead& d : dead) {
    SceneObject& duck = *d.root;
    Transform* helmet = nullptr;
    if (auto* path = duck.GetComponent<DuckController>()) {
      helmet = path->helmet.Get();
      path->UpdateHealth();
    } else if (auto* swimmer = duck.GetComponent<WaterDuckController>()) {
      helmet = duck.GetComponent<DeathManager>()->helmet.Get();
      swimmer->Die();
    } else {
      SceneObject& body = duck.GetTransform().GetChild(0)->Owner();
      helmet = body.GetComponent<DeathManager>()->helmet.Get();
      body.GetComponent<DistanceDuckManager>()->Die();
    }
    d.limbs = duck.GetComponentsInChildren<RigidBody>();
    d.helmet = helmet ? helmet->Owner().GetComponent<RigidBody>() : nullptr;
    EXPECT_GT(d.limbs.size(), 1u);
  }
  // True only when every limb of every duck, and each helmet being followed, is asleep; one awake
  // body is enough to keep the loop below running.
  auto asleep = [&] {
    for (const Dead& d : dead) {
      if (d.helmet && !d.helmet->IsSleeping()) return false;
      for (RigidBody* b : d.limbs) {
        if (!b->IsSleeping()) return false;
      }
    }
    return true;
  };
  // Peaks over all ducks and the whole fall, so a brief fling shows up even if the body settles
  // well afterwards. The helmet's limit joins the fall's 20 with the knock's 10: the root of 400 +
  // 100 is about 22.4.
  float fastestLimb = 0.0f, fastestHelmet = 0.0f, fastestSpin = 0.0f;
  float slept = 0.0f;
  // Counts simulated seconds, not real time, and gives up after 30 so that a body that never
  // settles fails the test instead of hanging it.
  for (; slept < 30.0f && !asleep(); slept += kFrame) {
    Step(kFrame);
    for (const Dead& d : dead) {
      for (RigidBody* b : d.limbs) fastestLimb = std::max(fastestLimb, glm::length(b->Velocity()));
      if (d.helmet) {
        fastestHelmet = std::max(fastestHelmet, glm::length(d.helmet->Velocity()));
        fastestSpin = std::max(fastestSpin, glm::length(d.helmet->AngularVelocity()));
      }
    }
  }
  EXPECT_TRUE(asleep()) << "still moving after 30 seconds";
  // Corpses come to rest promptly: each awake body costs every step until it sleeps.
  EXPECT_LT(slept, 8.0f);
  // Nothing is flung: a limb moves no faster than a fall from the highest start would give.
  EXPECT_LT(fastestLimb, 20.0f);
  // A helmet is knocked off upwards at 10 units/s first, and that speed comes back in the fall.
  EXPECT_LT(fastestHelmet, std::sqrt(20.0f * 20.0f + 10.0f * 10.0f));
  EXPECT_LE(fastestSpin, 7.01f);  // the bodies' spin limit
  // cases and dead were filled in the same order, so one index gives a duck's start and its
  // remains.
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    for (RigidBody* b : dead[i].limbs) {
      const glm::vec3 p = b->GetTransform().Position();
      // With the deck at -2 a limb must rest between -2.1 and 0. The small margin below allows for
      // contact depth, and the 2 above for limbs lying on top of the body.
      EXPECT_GT(p.y, c.surface - 0.1f) << i << " " << b->Owner().Name();  // on it, not through
      EXPECT_LT(p.y, c.surface + 2.0f) << i << " " << b->Owner().Name();
      // Where it was hit, give or take a tumble.
      EXPECT_LT(glm::length(glm::vec2(p.x - c.at.x, p.z - c.at.z)), 4.5f)
          << i << " " << b->Owner().Name();
    }
    if (RigidBody* helmet = dead[i].helmet) {
      const glm::vec3 p = helmet->GetTransform().Position();
      // Knocked up and off, it lands near; it may roll off a deck's edge into the lake.
      EXPECT_LT(glm::length(glm::vec2(p.x - c.at.x, p.z - c.at.z)), 10.0f) << i << " helmet";
    }
  }
}

}  // namespace
}  // namespace duckrail
