#include <gtest/gtest.h>

#include "engine/anim/animator.h"
#include "engine/audio/audio.h"
#include "engine/content/templates.h"
#include "engine/core/layer_mask.h"
#include "engine/physics/colliders.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/particles.h"
#include "engine/tween/tween.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_rect.h"
#include "game/boss/boss_controller.h"
#include "game/ducks/distance_duck_generator.h"
#include "game/ducks/duck_controller.h"
#include "game/player/hit_marker.h"
#include "game/player/vfx_manager.h"
#include "tests/game/game_fixture.h"

namespace duckrail {
namespace {

class SimpleGunTest : public TestRowFixture {
 protected:
  glm::vec2 Button() {
    return FindByName("Hunter/Controls/Shoot Button")->GetComponent<UiRect>()->ScreenPivot();
  }
  /// Presses and releases the shoot button.
  void Shoot() { Tap(Button()); }
  /// A duck that stays where it is put, straight ahead of the hunter's eye.
  DuckController& DuckAhead(float distance = 14.0f) {
    const glm::vec3 eye = Gun().viewPoint->Position();
    SceneObject* duck = duckrail::Spawn(*Templates::Load("Duck"), eye + glm::vec3(0, 0, distance),
                                        glm::quat(1, 0, 0, 0));
    Step(kFrame);
    return *duck->GetComponent<DuckController>();
  }
};

TEST_F(SimpleGunTest, FirstPressIsSwallowedThenOneShotPerFireRate) {
  LoadLevel();
  Shoot();  // also the press that starts the level
  EXPECT_EQ(Gm().UsedBulletAmount, 0);
  EXPECT_FALSE(Gun().isFirstTime);
  Shoot();
  EXPECT_EQ(Gm().UsedBulletAmount, 1);  // a miss still uses a bullet
  EXPECT_FALSE(Gun().isShootable);
  EXPECT_TRUE(Gun().muzzleFlashBazooka->IsPlaying());  // an odd level: the bazooka is out
  EXPECT_TRUE(Gun().bazooka->ActiveSelf());
  EXPECT_FALSE(Gun().shotgun->ActiveSelf());
  EXPECT_TRUE(Gun().anim->IsPlaying("Fire"));
  StepSeconds(0.2f - 2 * kFrame, kFrame);
  Shoot();  // 0.2 s later: ignored, not queued
  EXPECT_EQ(Gm().UsedBulletAmount, 1);
  StepSeconds(0.4f, kFrame);
  EXPECT_EQ(Gm().UsedBulletAmount, 1);
  EXPECT_TRUE(Gun().isShootable);
  Shoot();
  EXPECT_EQ(Gm().UsedBulletAmount, 2);
}

// A gun that lost its view point hits nothing and says so once, naming the place in the gun's
// code, however many frames and shots follow.
TEST_F(SimpleGunTest, AGunWithoutItsViewPointHitsNothingAndSaysSoOnce) {
  StartPlaying();
  const Ref<SceneObject> duck = &DuckAhead().Owner();
  Gun().viewPoint = nullptr;
  log.Clear();
  for (int i = 0; i < 3; ++i) {
    StepSeconds(0.6f, kFrame);
    Shoot();
  }
  EXPECT_GE(Gm().UsedBulletAmount, 2);  // shots were fired
  EXPECT_TRUE(duck.IsLive());
  EXPECT_EQ(Gm().HuntedDuckAmount, 0);
  int reports = 0;
  for (const std::string& line : log.Lines()) {
    if (line.find("game/player/simple_gun.cpp:") != std::string::npos &&
        line.find("the gun's view point is missing") != std::string::npos) {
      ++reports;
    }
  }
  EXPECT_EQ(reports, 1) << ::testing::PrintToString(log.Lines());
}

TEST_F(SimpleGunTest, CrosshairShowsOverADuckOnlyInTheFramesItsUnderTheAim) {
  StartPlaying();
  UiImage& crosshair = *Gm().crosshair;
  Step(kFrame);
  EXPECT_EQ(crosshair.sprite, Gm().chNormal);
  DuckController& duck = DuckAhead();
  Step(kFrame);
  EXPECT_EQ(crosshair.sprite, Gm().chOver);
  duck.GetTransform().SetPosition(duck.GetTransform().Position() + glm::vec3(10, 0, 0));
  Step(kFrame);
  EXPECT_EQ(crosshair.sprite, Gm().chNormal);
  // Something the gun's cast meets that is no duck (a barricade) leaves the crosshair plain.
  SceneObject& barricade = CreateObject("Barricade");
  barricade.GetTransform().SetPosition(Gun().viewPoint->Position() + glm::vec3(0, 0, 12));
  barricade.SetLayer(Layers::NameToLayer("Obstacle"));
  barricade.SetTag("Obstacle");
  barricade.AddComponent<BoxCollider>();
  Step(kFrame);
  ASSERT_EQ(Gun().crosshairHit.object, &barricade);
  EXPECT_EQ(crosshair.sprite, Gm().chNormal);
}

TEST_F(SimpleGunTest, KillingAPathDuckCountsScoresAndAsksForThePlatformCheck) {
  StartPlaying();
  Shoot();  // the swallowed first call
  DuckController& duck = DuckAhead();
  SceneObject& body = duck.Owner();
  log.Clear();
  Shoot();
  EXPECT_EQ(body.GetComponent<DuckController>(), nullptr);
  EXPECT_EQ(Gm().HuntedDuckAmount, 1);
  EXPECT_EQ(Gm().Score, 10);
  EXPECT_EQ(Gun().huntCounter, 1);
  EXPECT_EQ(body.Layer(), 0);
  EXPECT_TRUE(log.Contains("1 | 2"));
  EXPECT_EQ(Ui().duckCountsText->text, "1 / " + std::to_string(kRowDucks));
  EXPECT_TRUE(VfxManager::instance->duckExplosion->IsPlaying());
}

TEST_F(SimpleGunTest, AHitSoundsAndMarksTheCrosshairAMissOnlyFires) {
  StartPlaying();
  Shoot();  // the swallowed first call
  HitMarker& marker = *ActiveScene().FindFirst<HitMarker>();
  ASSERT_TRUE(marker.image);
  SoundCapture sounds;

  Shoot();  // nothing ahead: the shot and its flash, nothing else
  EXPECT_EQ(sounds.Names(), std::vector<std::string>{"shot"});
  EXPECT_FALSE(marker.Showing());
  EXPECT_FALSE(marker.image->Enabled());
  StepSeconds(0.4f, kFrame);

  DuckController& tough = DuckAhead();
  tough.duckType = DuckController::DuckType::Boss;
  tough.health = 3;
  sounds.Clear();
  Shoot();  // a hit that does not kill: the thud and a white marker
  EXPECT_EQ(sounds.Names(), (std::vector<std::string>{"shot", "hit"}));
  EXPECT_TRUE(marker.Showing());
  EXPECT_EQ(glm::vec3(marker.image->color), glm::vec3(marker.hitColor));
  Destroy(tough.Owner());
  StepSeconds(0.4f, kFrame);
  EXPECT_FALSE(marker.Showing());  // gone after its moment
  EXPECT_FALSE(marker.image->Enabled());

  DuckAhead();
  sounds.Clear();
  Shoot();  // a kill: the quack and a red marker that pops and fades
  EXPECT_EQ(sounds.Names(), (std::vector<std::string>{"shot", "quack"}));
  EXPECT_EQ(glm::vec3(marker.image->color), glm::vec3(marker.killColor));
  const UiRect& rect = *marker.image->Owner().GetComponent<UiRect>();
  const float early = rect.sizeDelta.x;
  const float earlyAlpha = marker.image->color.a;
  StepSeconds(0.2f, kFrame);
  EXPECT_LT(rect.sizeDelta.x, early);
  EXPECT_LT(marker.image->color.a, earlyAlpha);
}

TEST_F(SimpleGunTest, SpaceAndTheRightMouseButtonFireAsTheShootButtonDoes) {
  LoadLevel();
  // Space behind the tutorial is the level's first press: it starts the game, and the gun
  // swallows it as it swallows the first tap of the button.
  Script().KeyDown(keys::kSpace);
  Step(kFrame);
  Script().KeyUp(keys::kSpace);
  Step(kFrame);
  EXPECT_EQ(Time::Scale(), 1.0f);
  EXPECT_FALSE(Ui().shootTutPanel->GetTransform().GetChild(0)->Owner().ActiveSelf());
  EXPECT_FALSE(Gun().isFirstTime);
  EXPECT_EQ(Gm().UsedBulletAmount, 0);
  for (const int key : {keys::kSpace, keys::kRightMouse}) {
    Script().KeyDown(key);
    Step(kFrame);
    Script().KeyUp(key);
    StepSeconds(0.4f, kFrame);
  }
  EXPECT_EQ(Gm().UsedBulletAmount, 2);
  // Held down, a key fires once: it is a press, not a trigger held.
  Script().KeyDown(keys::kSpace);
  StepSeconds(1.0f, kFrame);
  EXPECT_EQ(Gm().UsedBulletAmount, 3);
}

TEST_F(SimpleGunTest, AnObstacleStopsTheShotBeforeAnyDuck) {
  StartPlaying();
  Shoot();
  DuckController& duck = DuckAhead(20.0f);
  SceneObject& wall = CreateObject("Wall");
  wall.SetTag("Obstacle");
  wall.SetLayer(Layers::NameToLayer("Obstacle"));
  wall.GetTransform().SetPosition(duck.GetTransform().Position() - glm::vec3(0, 0, 8));
  wall.AddComponent<BoxCollider>().SetSize(glm::vec3(3.0f));
  wall.AddComponent<DuckController>();  // even an obstacle that carries a duck behaviour
  Step(kFrame);
  Shoot();
  EXPECT_EQ(Gm().UsedBulletAmount, 1);
  EXPECT_TRUE(VfxManager::instance->bulletDecal->IsPlaying());
  EXPECT_NE(duck.Owner().GetComponent<DuckController>(), nullptr);
  EXPECT_NE(wall.GetComponent<DuckController>(), nullptr);
  EXPECT_EQ(Gm().HuntedDuckAmount, 0);
  EXPECT_EQ(wall.Layer(), Layers::NameToLayer("Obstacle"));
}

TEST_F(SimpleGunTest, BossKindPathDuckCountsOnlyItsKillingHitAndEndsTheShooting) {
  StartPlaying();
  Shoot();
  DuckController& tough = DuckAhead();
  tough.duckType = DuckController::DuckType::Boss;
  tough.health = 3;
  log.Clear();
  Shoot();  // not killed: nothing counted, but the part leaves the gun's layers
  EXPECT_NE(tough.Owner().GetComponent<DuckController>(), nullptr);
  EXPECT_EQ(Gm().HuntedDuckAmount, 0);
  EXPECT_EQ(tough.Owner().Layer(), 0);
  EXPECT_TRUE(log.Contains("0 | 2"));
  Destroy(tough.Owner());

  DuckController& boss = DuckAhead();
  boss.duckType = DuckController::DuckType::Boss;
  boss.health = 1;
  StepSeconds(0.4f, kFrame);
  Shoot();
  EXPECT_TRUE(log.Contains("Boss is dead"));
  EXPECT_TRUE(Gm().IsGameFinished);
  EXPECT_EQ(Gm().HuntedDuckAmount, 1);
  EXPECT_EQ(Gm().Score, 0);
  EXPECT_EQ(Gun().huntCounter, 0);
  EXPECT_TRUE(Hunter().IsRoutineRunning("MoveToTheStartOfTheTheNextPlatform"));
}

TEST_F(SimpleGunTest, TheGunCountsAndScoresEachKindOfDuckItsOwnWay) {
  StartPlaying();
  Shoot();  // the swallowed first call
  const glm::vec3 ahead = Gun().viewPoint->Position() + glm::vec3(0, 0, 14);
  // A distance duck: hunted, 10 points, one more for the platform.
  DistanceDuckGenerator& generator = *Gm().distanceDuckGenerator;
  generator.spawnPosition = ahead;
  generator.distancePostion = ahead;
  generator.SpawnDuck();
  Step(kFrame);
  Shoot();
  EXPECT_EQ(Gm().HuntedDuckAmount, 1);
  EXPECT_EQ(Gm().Score, 10);
  EXPECT_EQ(Gun().huntCounter, 1);

  // A mini boss: hunted at its one hit, with no points of the gun's (the boss gives its own)
  // and nothing for the platform's counter.
  PlatformAt(static_cast<int>(Gm().platforms->size()) - 1).SetEnabled(true);
  for (int frame = 0; frame < 200 && Gm().bosses.size() < 3; ++frame) Step(kFrame);
  ASSERT_EQ(Gm().bosses.size(), 3u);
  BossController& mini = *Gm().bosses[0];
  ASSERT_EQ(mini.bossType, BossController::BossType::Mini);
  // Held still in front of the gun.
  mini.SetEnabled(false);
  mini.StopAllRoutines();
  Tween::Kill(mini.Owner());
  mini.Owner().GetComponent<RigidBody>()->SetIsKinematic(true);
  mini.GetTransform().SetPosition(ahead);
  Step(kFrame);
  const int score = Gm().Score;
  ASSERT_EQ(Gun().crosshairHit.object, &mini.Owner());
  Gun().Fire();
  EXPECT_EQ(Gm().HuntedDuckAmount, 2);
  EXPECT_EQ(Gm().Score, score);
  EXPECT_EQ(Gun().huntCounter, 1);
}

}  // namespace
}  // namespace duckrail
