#include <gtest/gtest.h>

#include <cmath>

#include "engine/anim/animator.h"
#include "engine/audio/audio.h"
#include "engine/core/scene.h"
#include "engine/physics/colliders.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/particles.h"
#include "engine/tween/tween.h"
#include "engine/ui/ui_rect.h"
#include "game/ducks/water_collision.h"
#include "game/ducks/water_duck_controller.h"
#include "game/player/vfx_manager.h"
#include "game/spawning/water.h"
#include "tests/game/game_fixture.h"

namespace duckrail {
namespace {

class WaterDuckTest : public LevelFixture {
 protected:
  void StartQuiet() {
    LoadLevel();
    for (std::size_t i = 0; i < Gm().platforms->size(); ++i) PlatformAt(int(i)).duckNumbers = 0;
    Tap();
    StepSeconds(1.05f, kFrame);
  }
  Transform& Point(const std::string& name, glm::vec3 at) {
    Transform& t = CreateObject(name).GetTransform();
    t.SetPosition(at);
    return t;
  }
  /// A water duck created by platform 1 from one water record, as for a Water entry.
  WaterDuckController& MakeDuck(glm::vec3 start, glm::vec3 end, glm::vec3 high) {
    Platform& p = PlatformAt(1);
    p.waterDuckPointsHolders = {{&Point("Start", start), &Point("End", end), &Point("High", high)}};
    p.SpawnWaterDuck(0);
    WaterDuckController* duck = nullptr;
    ActiveScene().ForEachObject([&](SceneObject& o) {
      if (o.Name() == "Water Duck" && o.GetComponent<WaterDuckController>())
        duck = o.GetComponent<WaterDuckController>();
    });
    EXPECT_NE(duck, nullptr);
    return *duck;
  }
  void Shoot() {
    Tap(FindByName("Hunter/Controls/Shoot Button")->GetComponent<UiRect>()->ScreenPivot());
  }
};

TEST_F(WaterDuckTest, SwimsInAboutThreePointThreeSecondsWhateverTheDistanceThenFliesFiveToEscape) {
  StartQuiet();
  for (float length : {3.0f, 24.0f}) {
    WaterDuckController& duck = MakeDuck({-length, -1, 40}, {0, -1, 40}, {10, 15, 60});
    SceneObject& body = duck.Owner();
    const Ref<SceneObject> bodyRef(body);
    EXPECT_LT(glm::distance(body.GetTransform().Position(), glm::vec3(-length, 0.3f, 40)), 1e-5f);
    EXPECT_LT(glm::distance(duck.endPoint, glm::vec3(0, 0.3f, 40)), 1e-5f);  // raised by 1.3
    EXPECT_TRUE(duck.IsRoutineRunning("WaterMovement"));
    Step(kFrame);
    Animator& anim = *duck.anim;
    EXPECT_TRUE(anim.IsPlaying("Walk"));
    // Facing its way across the water.
    EXPECT_GT(glm::dot(body.GetTransform().Forward(), glm::vec3(1, 0, 0)), 0.99f);
    int frames = 1;
    while (duck.IsRoutineRunning("WaterMovement") && frames < 400) {
      Step(kFrame);
      ++frames;
    }
    EXPECT_NEAR(frames * kFrame, 1.0f / 0.3f, 2.5f * kFrame) << length;
    EXPECT_TRUE(anim.IsPlaying("Fly"));
    // Off the end point by no more than the last swim step and one frame of flight.
    EXPECT_LT(glm::distance(body.GetTransform().Position(), duck.endPoint), 0.15f) << length;
    // Linear flight: halfway after 2.5 s.
    const glm::vec3 from = body.GetTransform().Position();
    StepSeconds(2.5f, kFrame);
    EXPECT_LT(glm::distance(body.GetTransform().Position(), (from + glm::vec3(10, 15, 60)) * 0.5f),
              0.4f);
    const int missed = Gm().MissedDucks;
    log.Clear();
    StepSeconds(2.6f, kFrame);
    EXPECT_TRUE(!bodyRef || bodyRef->IsDestroying());
    EXPECT_EQ(Gm().MissedDucks, missed + 1);
    EXPECT_EQ(log.Count(std::to_string(missed + 1) + " | 3"), 1);
    Step(kFrame);
  }
}

TEST_F(WaterDuckTest, DuckCreatedNextToItsHighPointEscapesInItsFirstFrame) {
  StartQuiet();
  WaterDuckController& duck = MakeDuck({0, 0, 40}, {5, 0, 40}, {0, 1.5f, 40});
  const Ref<SceneObject> bodyRef(duck.Owner());
  Step(kFrame);
  EXPECT_TRUE(!bodyRef || bodyRef->IsDestroying());
  EXPECT_EQ(Gm().MissedDucks, 1);
}

TEST_F(WaterDuckTest, EscapeFollowsTheHighPointWhileTheFlightKeepsItsOldPosition) {
  StartQuiet();
  WaterDuckController& duck = MakeDuck({-3, -1, 40}, {0, -1, 40}, {0, 10, 50});
  SceneObject& body = duck.Owner();
  const Ref<SceneObject> bodyRef(body);
  StepSeconds(3.5f, kFrame);
  ASSERT_FALSE(duck.IsRoutineRunning("WaterMovement"));
  // The high point moves to where the duck is now: the duck has escaped next frame.
  duck.highPoint->SetPosition(body.GetTransform().Position() + glm::vec3(0, 0.1f, 0));
  Step(kFrame);
  EXPECT_TRUE(!bodyRef || bodyRef->IsDestroying());
  EXPECT_EQ(Gm().MissedDucks, 1);
}

TEST_F(WaterDuckTest, ShotInFlightStopsItsTweenCountsAndFallsFromWhereItWas) {
  StartQuiet();
  Shoot();  // the swallowed first press
  const glm::vec3 eye = Gun().viewPoint->Position();
  // Swims straight ahead of the eye, then flies up along the aim.
  WaterDuckController& duck = MakeDuck(eye + glm::vec3(0, -1.3f, 16),
                                       eye + glm::vec3(0, -1.3f, 16.1f), eye + glm::vec3(0, 0, 40));
  SceneObject& body = duck.Owner();
  StepSeconds(3.5f, kFrame);
  ASSERT_TRUE(Tween::IsTweening(body));
  log.Clear();
  Shoot();
  EXPECT_TRUE(log.Contains("Hit"));
  EXPECT_FALSE(Tween::IsTweening(body));
  EXPECT_EQ(Gm().HuntedDuckAmount, 1);
  EXPECT_EQ(Gm().Score, 10);
  EXPECT_EQ(Gun().huntCounter, 1);
  EXPECT_EQ(body.Layer(), 0);
  EXPECT_EQ(body.GetComponent<WaterDuckController>(), nullptr);
  EXPECT_TRUE(VfxManager::instance->duckExplosion->IsPlaying());
  const glm::vec3 hitAt = body.GetTransform().Position();
  StepSeconds(0.5f, kFrame);
  EXPECT_LT(body.GetTransform().Position().y, hitAt.y - 0.5f);
  EXPECT_LT(std::abs(body.GetTransform().Position().x - hitAt.x), 1.0f);
  EXPECT_FALSE(body.GetComponent<RigidBody>()->IsKinematic());
  EXPECT_EQ(Gm().MissedDucks, 0);
}

TEST_F(WaterDuckTest, WaterTilesGetASolidSlabAndATriggerThatSplashesOnceForTheFirstVisitor) {
  StartQuiet();
  SceneObject& water = CreateObject("Test Water");
  water.AddComponent<BoxCollider>();
  for (int i = 0; i < 3; ++i) {
    SceneObject& tile = CreateObject("Tile " + std::to_string(i), &water.GetTransform());
    tile.GetTransform().SetLocalPosition(glm::vec3(i * 3.0f, 0, 0));
    tile.GetTransform().SetLocalScale(glm::vec3(3, 1, 3));
    tile.AddComponent<BoxCollider>();
  }
  water.GetTransform().SetPosition(glm::vec3(30, -3, 30));  // clear of the decks
  water.AddComponent<WaterManipulator>();
  int solid = 0, triggers = 0;
  for (BoxCollider* box : water.GetComponentsInChildren<BoxCollider>()) {
    if (box->IsTrigger()) {
      ++triggers;
      EXPECT_EQ(box->Size(), glm::vec3(1.0f));
      continue;
    }
    ++solid;
    EXPECT_EQ(box->Size(), glm::vec3(1.0f, 0.5f, 1.0f));
    EXPECT_EQ(box->Center(), glm::vec3(0.0f, -0.2f, 0.0f));
    EXPECT_EQ(box->Owner().GetComponents<WaterCollision>().size(), 1u);
  }
  EXPECT_EQ(solid, 4);
  EXPECT_EQ(triggers, 4);

  // Two balls drop onto tile 1, one after the other: one splash, half a unit above the tile.
  ParticleSystem& splash = *VfxManager::instance->waterSplash;
  Transform& tile = *water.GetTransform().GetChild(1);
  for (int ball = 0; ball < 2; ++ball) {
    SceneObject& b = CreateObject("Ball");
    b.GetTransform().SetPosition(tile.Position() + glm::vec3(0, 3, 0));
    b.AddComponent<SphereCollider>();
    b.AddComponent<RigidBody>();
    splash.Stop();
    splash.Clear();
    splash.GetTransform().SetPosition(glm::vec3(0));
    SoundCapture sounds;
    StepSeconds(1.2f, kFrame);
    // The splash is heard once, with the first ball.
    EXPECT_EQ(sounds.Names(),
              ball == 0 ? std::vector<std::string>{"splash"} : std::vector<std::string>{});
    if (ball == 0) {
      EXPECT_TRUE(splash.IsPlaying());
      EXPECT_EQ(splash.GetTransform().Position(), tile.Position() + glm::vec3(0, 0.5f, 0));
      EXPECT_EQ(tile.Owner().GetComponent<WaterCollision>(), nullptr);
      // It lands on the slab and stays there.
      EXPECT_GT(b.GetTransform().Position().y, tile.Position().y);
    } else {
      EXPECT_FALSE(splash.IsPlaying());
    }
  }
}

TEST_F(WaterDuckTest, BarricadeSlidesThreeEitherSideOneSecondPerLeg) {
  StartQuiet();
  SceneObject& barricade =
      *duckrail::Spawn(*Templates::Load("Barricade"), {10, 2, 40}, glm::quat(1, 0, 0, 0));
  Transform& t = barricade.GetTransform();
  Step(kFrame);  // first frame: the ends are fixed and the first leg starts
  auto& move = *barricade.GetComponent<BarricadeMovement>();
  EXPECT_EQ(move.rightPos, glm::vec3(13, 2, 40));
  EXPECT_EQ(move.leftPos, glm::vec3(7, 2, 40));
  // Every leg lasts one second and ends exactly on its end: 13, then 7, then 13.
  std::vector<std::pair<float, float>> ends;  // (time, x) of the frames on an end
  for (int frame = 1; frame <= 200; ++frame) {
    Step(kFrame);
    const glm::vec3 p = t.Position();
    EXPECT_FLOAT_EQ(p.y, 2.0f);
    EXPECT_FLOAT_EQ(p.z, 40.0f);
    if (p.x == 13.0f || p.x == 7.0f) ends.emplace_back(frame * kFrame, p.x);
  }
  ASSERT_EQ(ends.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_FLOAT_EQ(ends[i].second, i % 2 == 0 ? 13.0f : 7.0f);
    // A leg ends in the frame after its time is up.
    EXPECT_NEAR(ends[i].first, (i + 1) * (1.0f + kFrame), 1.5f * kFrame) << i;
  }
  // A frame longer than the rest of the leg: at the next step the barricade is on the leg's
  // end and the next leg has begun.
  Step(0.3f);
  Step(0.3f);
  Step(0.3f);
  const bool right = move.IsRoutineRunning("MoveRight");
  Step(0.3f);
  EXPECT_TRUE(t.Position().x == 13.0f || t.Position().x == 7.0f);
  EXPECT_NE(move.IsRoutineRunning("MoveRight"), right);
  // The ends stay where they were set when its parent moves.
  SceneObject& parent = CreateObject("Carrier");
  t.SetParent(&parent.GetTransform(), true);
  parent.GetTransform().SetPosition(glm::vec3(0, 0, 5));
  EXPECT_EQ(move.rightPos, glm::vec3(13, 2, 40));
}

TEST_F(WaterDuckTest, ShotOnABarricadeLeavesADecalAndReachesNoDuckBehindIt) {
  StartQuiet();
  Shoot();
  const glm::vec3 eye = Gun().viewPoint->Position();
  SceneObject& barricade = *duckrail::Spawn(*Templates::Load("Barricade"), eye + glm::vec3(0, 0, 8),
                                            glm::quat(1, 0, 0, 0));
  barricade.GetComponent<BarricadeMovement>()->SetEnabled(false);
  WaterDuckController& duck = MakeDuck(eye + glm::vec3(0, -1.3f, 16), eye + glm::vec3(0, -1.3f, 17),
                                       eye + glm::vec3(0, 0, 60));
  Step(kFrame);
  Shoot();
  EXPECT_TRUE(VfxManager::instance->bulletDecal->IsPlaying());
  EXPECT_NE(duck.Owner().GetComponent<WaterDuckController>(), nullptr);
  EXPECT_EQ(Gm().HuntedDuckAmount, 0);
}

}  // namespace
}  // namespace duckrail
