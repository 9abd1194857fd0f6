#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "engine/audio/audio.h"
#include "engine/content/templates.h"
#include "engine/core/random.h"
#include "engine/core/scene.h"
#include "engine/physics/colliders.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/particles.h"
#include "engine/ui/ui_rect.h"
#include "game/ducks/death_manager.h"
#include "game/ducks/distance_duck_controller.h"
#include "game/ducks/distance_duck_generator.h"
#include "game/ducks/distance_duck_manager.h"
#include "game/player/camera_shake.h"
#include "game/player/hit_marker.h"
#include "game/player/vfx_manager.h"
#include "game/spawning/platform.h"
#include "tests/game/game_fixture.h"

namespace duckrail {
namespace {

class DistanceDuckTest : public LevelFixture {
 protected:
  /// Level 1 with no path ducks, platform 1 ahead.
  void StartQuiet() {
    LoadLevel();
    // The counts are cleared before the tap starts the level, so no platform is switched on with
    // path ducks still to send.
    for (std::size_t i = 0; i < Gm().platforms->size(); ++i) PlatformAt(int(i)).duckNumbers = 0;
    Tap();
    // Platform 1 comes on about a second after the tap; the extra 0.05 puts the test just past
    // that moment.
    StepSeconds(1.05f, kFrame);
  }
  DistanceDuckGenerator& Generator() { return *Gm().distanceDuckGenerator; }
  /// A distance duck made by the generator, spawned at `from` and hovering at `hover`.
  SceneObject& MakeDuck(glm::vec3 from, glm::vec3 hover) {
    // Both points are set by hand in place of the generator's random ones, so the duck's whole
    // route is known to the test.
    Generator().spawnPosition = from;
    Generator().distancePostion = hover;
    const int before = CountNamed("Distance Duck");
    Generator().SpawnDuck();
    EXPECT_EQ(CountNamed("Distance Duck"), before + 1);
    // The walk keeps the last match, so the answer is certain only while one live distance duck is
    // in the scene. A killed duck has lost its controller and is passed over even if its object
    // remains.
    SceneObject* duck = nullptr;
    ActiveScene().ForEachObject([&](SceneObject& o) {
      if (o.Name() == "Distance Duck" && o.GetComponent<DistanceDuckController>()) duck = &o;
    });
    return *duck;
  }
  int CountNamed(const std::string& name) {
    int n = 0;
    ActiveScene().ForEachObject([&](SceneObject& o) { n += o.Name() == name ? 1 : 0; });
    return n;
  }
  // Returns the last object visited with that name, or null if there is none, so callers use it
  // where a single match is expected.
  SceneObject* FindNamed(const std::string& name) {
    SceneObject* found = nullptr;
    ActiveScene().ForEachObject([&](SceneObject& o) {
      if (o.Name() == name) found = &o;
    });
    return found;
  }
  glm::vec3 Eye() { return Gun().viewPoint->Position(); }
};

TEST_F(DistanceDuckTest, GeneratorLogsEveryDelayAtTheHandOverAndSpawnsEachOnItsOwnDelay) {
  StartQuiet();
  // Start-up lines are dropped here, so the delays collected below can only come from this
  // hand-over.
  log.Clear();
  Generator().StartProcessDistanceDuckGeneration({3.0f, 1.0f, 2.0f}, 70.0f, 4.0f);
  std::vector<std::string> delays;
  for (const std::string& line : log.Lines()) {
    if (line.rfind("Delay: ", 0) == 0) delays.push_back(line);
  }
  EXPECT_EQ(delays, (std::vector<std::string>{"Delay: 3", "Delay: 1", "Delay: 2"}));
  // The delays run side by side: 3, 1 and 2 give ducks at 1, 2 and 3 seconds, while waits run one
  // after another would give 3, 4 and 6. Each pass looks shortly before the mark and again one
  // frame after it. Those extra frames add up from pass to pass and eat into the 0.05 margin, so a
  // much longer list would need a wider one.
  for (int second = 1; second <= 3; ++second) {
    StepSeconds(0.95f, kFrame);
    EXPECT_EQ(CountNamed("Distance Duck"), second - 1) << second;
    StepSeconds(0.05f + kFrame, kFrame);
    EXPECT_EQ(CountNamed("Distance Duck"), second) << second;
  }
  ActiveScene().ForEachObject([&](SceneObject& o) {
    auto* duck = o.GetComponent<DistanceDuckController>();
    if (!duck) return;
    EXPECT_FLOAT_EQ(duck->HighPosition.y, 8.0f);  // 12 less the offset
    EXPECT_FLOAT_EQ(duck->HighPosition.z, 70.0f);
    EXPECT_LE(std::abs(duck->HighPosition.x), 10.0f);
    EXPECT_NE(duck->bulletTemplate.Get(), nullptr);
  });
  // The spawn point shares the hover point's distance of 70 but lies far above it and may be
  // further to the side, so the duck first has to sink into place.
  EXPECT_FLOAT_EQ(Generator().spawnPosition.y, 40.0f);
  EXPECT_FLOAT_EQ(Generator().spawnPosition.z, 70.0f);
  EXPECT_LE(std::abs(Generator().spawnPosition.x), 18.0f);
}

// The template library changes while a level runs (another content folder): the eggs and the
// ducks made afterwards come from the library installed now, never from templates the old one
// has freed.
TEST_F(DistanceDuckTest, EggsAndDucksComeFromTheTemplateLibraryInstalledNow) {
  namespace fs = std::filesystem;
  // The duck and the platform both exist before the library is swapped, so each already holds a
  // template loaded from the old one. That is the state in which a stale reference would show.
  StartQuiet();
  SceneObject& duck = MakeDuck(glm::vec3(0, 20, 40), glm::vec3(0, 12, 40));
  DistanceDuckController& controller = *duck.GetComponent<DistanceDuckController>();
  Platform& platform = PlatformAt(1);
  ASSERT_NE(controller.bulletTemplate.Get(), nullptr);  // loaded from the shipped folder
  ASSERT_NE(platform.duckTemplate.Get(), nullptr);

  const fs::path content = dataDir.Path() / "content";
  fs::copy("content", content, fs::copy_options::recursive);
  // Each edited template gains a child that the shipped one lacks. Finding that child under a new
  // object proves which library the object was made from.
  for (const char* name : {"Bullet", "Duck"}) {
    const fs::path file = content / "templates" / (std::string(name) + ".json");
    nlohmann::ordered_json doc = nlohmann::ordered_json::parse(std::ifstream(file));
    doc["children"].push_back({{"name", "Fresh Mark"}});
    std::ofstream(file, std::ios::trunc) << doc.dump(1);
  }
  Templates::SetContentDirectory(content.string());  // frees every template loaded so far

  // One object is made through each holder of an old template: the egg by the duck's controller,
  // the path duck by the platform's routine.
  controller.Fire();
  platform.StartRoutine(platform.SpawnDuckRoutine(0.0f, 0, Platform::DuckType::Normal));
  Step(kFrame);
  EXPECT_NE(FindByName("Bullet/Fresh Mark"), nullptr);
  EXPECT_NE(FindByName("Normal Duck/Fresh Mark"), nullptr);
  // The content directory is shared by the whole process, so it is put back for the tests that
  // follow. The checks after the swap are EXPECTs, which lets a failing run still reach this line.
  Templates::SetContentDirectory("content");
}

TEST_F(DistanceDuckTest, SuccessiveHoverPointsStandAtLeastFourApartSideways) {
  StartQuiet();
  // A fixed seed makes the 300 draws the same on every run, so a failure can be repeated.
  Random::Seed(7);
  // An empty list of delays sets the distance and the offset without spawning anything. With an
  // offset of -2 the hover height is 12 + 2 = 14.
  Generator().StartProcessDistanceDuckGeneration({}, 50.0f, -2.0f);
  for (int i = 0; i < 300; ++i) Generator().GenerateHighDistancePosition();
  const std::vector<float>& xs = Generator().xPositions;
  ASSERT_EQ(xs.size(), 300u);
  for (std::size_t i = 0; i < xs.size(); ++i) {
    EXPECT_LE(std::abs(xs[i]), 10.0f);
    if (i > 0) {
      // Only neighbours in the list are compared; points drawn further apart in time may lie close
      // together.
      EXPECT_GE(std::abs(xs[i] - xs[i - 1]), 4.0f) << i;
    }
  }
  EXPECT_FLOAT_EQ(Generator().distancePostion.y, 14.0f);  // the first platform's offset
  // A new hand-over starts a fresh list.
  Generator().StartProcessDistanceDuckGeneration({}, 50.0f, -2.0f);
  EXPECT_TRUE(Generator().xPositions.empty());
}

TEST_F(DistanceDuckTest, PlatformHandsItsDelaysOverHalfASecondAfterItsFirstFrame) {
  LoadLevel();
  Platform& ahead = PlatformAt(1);
  ahead.duckNumbers = 0;
  ahead.distanceDuckIntervals = {1.0f, 2.0f, 3.0f};
  // Platform 2 is emptied here so that it can serve as the case with no delays at the end of the
  // test.
  PlatformAt(2).distanceDuckIntervals.clear();
  Tap();
  StepSeconds(1.05f, kFrame);  // platform 1 switched on
  // Platform 1 has only just come on, and its half second of waiting has not passed, so the
  // generator still holds nothing.
  EXPECT_TRUE(Generator().spawnIntervals.empty());
  StepSeconds(0.5f, kFrame);
  EXPECT_EQ(Generator().spawnIntervals, ahead.distanceDuckIntervals);
  EXPECT_FLOAT_EQ(Generator().distance, ahead.GetTransform().Position().z + 20.0f);
  EXPECT_FLOAT_EQ(Generator().highOffset, 0.0f);
  // The offset follows the platform's place in the row; an empty list touches nothing.
  for (auto [index, offset] : {std::pair{0, -2.0f}, std::pair{3, 4.0f}}) {
    // The offset grows by 2 for each place in the row: index 0 gives -2, index 1 gave 0 above, and
    // index 3 gives 4.
    PlatformAt(index).distanceDuckIntervals = {9.0f};
    PlatformAt(index).StartSpawningDistanceDucks();
    EXPECT_FLOAT_EQ(Generator().highOffset, offset) << index;
  }
  // The values left by platform 3, an offset of 4 and the single delay of 9, must survive this
  // call.
  PlatformAt(2).StartSpawningDistanceDucks();
  EXPECT_FLOAT_EQ(Generator().highOffset, 4.0f);
  EXPECT_EQ(Generator().spawnIntervals, std::vector<float>{9.0f});
}

TEST_F(DistanceDuckTest, DuckSinksApproachesFiresOnceAndItsBulletCostsAHeartWhereverTheHunterIs) {
  StartQuiet();
  const glm::vec3 head = Hunter().head->Position();
  SceneObject& duck = MakeDuck({4, 40, 60}, {2, 14, 60});
  auto& controller = *duck.GetComponent<DistanceDuckController>();
  EXPECT_EQ(controller.destination, head);
  // The hunter's head moving later changes nothing: the duck and its bullet keep the point.
  Hunter().head->SetPosition(head + glm::vec3(5, 0, 0));
  StepSeconds(1.0f + 3 * kFrame, kFrame);
  EXPECT_TRUE(controller.permission);
  EXPECT_LT(glm::distance(duck.GetTransform().Position(), glm::vec3(2, 14, 60)), 0.6f);
  // The approach covers the way to the head in 6.5 s at an even pace (its bob aside).
  const float left = glm::distance(duck.GetTransform().Position(), head);
  StepSeconds(2.0f, kFrame);
  EXPECT_NEAR(glm::distance(duck.GetTransform().Position(), head),
              left * (1.0f - 2.0f / (6.5f - 3 * kFrame)), 0.7f);
  while (!controller.isFired) Step(kFrame);
  const float fireDistance = glm::distance(duck.GetTransform().Position(), head);
  EXPECT_LE(fireDistance, 20.0f);
  EXPECT_GT(fireDistance, 19.5f);
  EXPECT_EQ(CountNamed("Bullet"), 1);
  SceneObject& bullet = *FindNamed("Bullet");
  const glm::vec3 thrownAt = bullet.GetTransform().Position();
  // Thrown half a unit below the duck, which the approach has carried on a little since.
  EXPECT_LT(glm::distance(thrownAt, duck.GetTransform().Position() - glm::vec3(0, 0.5f, 0)), 0.3f);
  StepSeconds(0.9f, kFrame);
  EXPECT_EQ(Gm().PlayerHealth, 3);
  EXPECT_LT(glm::distance(bullet.GetTransform().Position(), head),
            glm::distance(thrownAt, head) * 0.2f);
  StepSeconds(0.15f, kFrame);
  EXPECT_EQ(Gm().PlayerHealth, 2);
  EXPECT_TRUE(Hunter().eggExplosion->IsPlaying());
  EXPECT_TRUE(Gm().cameraShake->IsRoutineRunning("Shake"));
  // However long it stays within range, it throws no second bullet.
  StepSeconds(1.0f, kFrame);
  EXPECT_EQ(Gm().PlayerHealth, 2);
  EXPECT_EQ(CountNamed("Bullet"), 0);  // the spent egg broke on the hunter
}

TEST_F(DistanceDuckTest, HitShakesTheHuntersViewAroundItsEyeNotDownToItsFeet) {
  StartQuiet();
  Transform& pivot = *Hunter().GetTransform().GetChild(2);
  EXPECT_EQ(pivot.LocalPosition(), glm::vec3(0.0f, 1.6f, 0.0f));  // the pivot is the eye
  Transform& eye = *Gun().viewPoint;
  const glm::vec3 rest = eye.Position();
  EXPECT_NEAR(rest.y - Hunter().GetTransform().Position().y, 1.6f, 1e-4f);
  Gm().ShakeCamera();
  bool moved = false;
  while (Gm().cameraShake->IsRoutineRunning("Shake")) {
    const glm::vec3 offset = eye.Position() - rest;
    EXPECT_LE(std::abs(offset.y), 0.4f + 1e-4f);
    EXPECT_LE(glm::length(glm::vec2(offset.x, offset.z)), 0.4f * 1.5f);
    moved = moved || glm::length(offset) > 1e-3f;
    Step(kFrame);
  }
  EXPECT_TRUE(moved);
  EXPECT_LT(glm::distance(eye.Position(), rest), 1e-5f);
}

TEST_F(DistanceDuckTest, BobLogsMovingLeftOncePerUpwardFrameAndNeverOnTheWayDown) {
  StartQuiet();
  SceneObject& duck = MakeDuck({0, 40, 60}, {0, 14, 60});
  StepSeconds(1.0f + 3 * kFrame, kFrame);
  ASSERT_TRUE(duck.GetComponent<DistanceDuckController>()->permission);
  // The bob moves the model under the root, so its local height shows the bob alone, free of the
  // root's approach.
  Transform& model = *duck.GetTransform().GetChild(0);
  int up = 0, down = 0;
  for (int frame = 0; frame < 150; ++frame) {
    const float before = model.LocalPosition().y;
    // Clearing the log before every step makes the count below belong to that one frame.
    log.Clear();
    Step(kFrame);
    const float rise = model.LocalPosition().y - before;
    const int lines = log.Count("Moving Left");
    ASSERT_LE(lines, 1) << frame;
    // Frames that move less than 0.0001 are turning points and are counted in neither direction.
    if (rise > 1e-4f) {
      EXPECT_EQ(lines, 1) << frame;
      ++up;
    } else if (rise < -1e-4f) {
      EXPECT_EQ(lines, 0) << frame;
      ++down;
    }
  }
  // Each half lasts about two thirds of a second and moves 2 units.
  EXPECT_GT(up, 60);
  // With at least 61 clear frames each way, at most 28 of the 150 are left for the turns, so a bob
  // stuck in one direction fails.
  EXPECT_GT(down, 60);
  EXPECT_LT(std::abs(model.LocalPosition().y), 2.1f);
}

TEST_F(DistanceDuckTest, KillWithinASecondOfTheThrowCostsNoHeartAndItsEggBreaksInTheAir) {
  StartQuiet();
  SceneObject& duck = MakeDuck({0, 40, 60}, {0, 14, 60});
  auto& controller = *duck.GetComponent<DistanceDuckController>();
  while (!controller.isFired) Step(kFrame);
  StepSeconds(0.5f, kFrame);
  const Ref<SceneObject> bullet = FindNamed("Bullet");
  ASSERT_TRUE(bullet);
  SceneObject& body = duck.GetTransform().GetChild(0)->Owner();
  DeathManager& look = *body.GetComponent<DeathManager>();
  Transform& helmet = *look.helmet;
  body.GetComponent<DistanceDuckManager>()->Die();
  const glm::vec3 diedAt = duck.GetTransform().Position();
  StepSeconds(1.5f, kFrame);
  EXPECT_EQ(Gm().PlayerHealth, 3);
  // Its egg does not hang where its flight stopped (in the view, near the eye when the duck was
  // shot late): it broke there.
  EXPECT_FALSE(bullet);
  EXPECT_EQ(CountNamed("Bullet"), 0);
  EXPECT_EQ(duck.GetComponent<DistanceDuckController>(), nullptr);
  EXPECT_EQ(body.GetComponent<DistanceDuckManager>(), nullptr);
  // The approach stopped where it was; the body falls as a ragdoll, the helmet flew off.
  EXPECT_EQ(duck.GetTransform().Position(), diedAt);
  EXPECT_LT(body.GetTransform().Position().y, diedAt.y - 3.0f);
  EXPECT_FALSE(body.GetComponent<RigidBody>()->IsKinematic());
  for (Collider* c : body.GetComponentsInChildren<Collider>()) EXPECT_TRUE(c->Enabled());
  EXPECT_EQ(helmet.Parent(), nullptr);
  EXPECT_FALSE(look.liveEyes->ActiveSelf());
  EXPECT_TRUE(look.deathEyes->ActiveSelf());
}

TEST_F(DistanceDuckTest, DuckThatSlipsPastCountsOneMissAndItsBulletDoesNoHarm) {
  StartQuiet();
  const glm::vec3 head = Hunter().head->Position();
  // Hovering 0.3 from the point: it fires and slips past in the first frame of its approach.
  const Ref<SceneObject> duck = MakeDuck(head + glm::vec3(0, 20, 0), head + glm::vec3(0, 0, 0.3f));
  const int missed = Gm().MissedDucks;
  log.Clear();
  StepSeconds(1.0f + 3 * kFrame, kFrame);
  // The Ref can still be tested after the duck is gone, where a plain reference would dangle.
  // Either state counts as lost: already freed or marked for removal.
  EXPECT_TRUE(!duck || duck->IsDestroying());
  EXPECT_EQ(Gm().MissedDucks, missed + 1);
  EXPECT_EQ(log.Count(std::to_string(missed + 1) + " | 3"), 1);
  EXPECT_EQ(CountNamed("Bullet"), 1);
  // This wait outlasts the egg's flight, so a hit would have cost its heart by now.
  StepSeconds(1.5f, kFrame);
  EXPECT_EQ(Gm().PlayerHealth, 3);
}

TEST_F(DistanceDuckTest, GunShotCountsTheDistanceDuckAndDropsIt) {
  StartQuiet();
  // This tap comes before the duck exists and cannot hit it, so the single kill counted below
  // belongs to the second tap.
  Tap(FindByName("Hunter/Controls/Shoot Button")->GetComponent<UiRect>()->ScreenPivot());
  const glm::vec3 ahead = Eye() + glm::vec3(0, 0, 14);
  // Spawn and hover point are the same, so the duck has no height to sink through and stays in
  // front of the gun for the shot.
  SceneObject& duck = MakeDuck(ahead, ahead);
  Step(kFrame);
  SceneObject& body = duck.GetTransform().GetChild(0)->Owner();
  log.Clear();
  // Capturing starts after the first tap, so the list holds only the sounds of the shot that
  // kills.
  SoundCapture sounds;
  Tap(FindByName("Hunter/Controls/Shoot Button")->GetComponent<UiRect>()->ScreenPivot());
  EXPECT_TRUE(log.Contains("Hit"));
  // The same hit feedback as a path duck's kill.
  EXPECT_EQ(sounds.Names(), (std::vector<std::string>{"shot", "quack"}));
  EXPECT_TRUE(ActiveScene().FindFirst<HitMarker>()->Showing());
  EXPECT_EQ(Gm().HuntedDuckAmount, 1);
  EXPECT_EQ(Gm().Score, 10);
  EXPECT_EQ(Gun().huntCounter, 1);
  EXPECT_EQ(body.Layer(), 0);
  EXPECT_EQ(body.GetComponent<DistanceDuckManager>(), nullptr);
  EXPECT_EQ(duck.GetComponent<DistanceDuckController>(), nullptr);
  EXPECT_TRUE(VfxManager::instance->duckExplosion->IsPlaying());
}

}  // namespace
}  // namespace duckrail
