#include <gtest/gtest.h>

#include "engine/content/templates.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/physics/colliders.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/mesh_renderer.h"
#include "engine/tween/tween.h"
#include "engine/ui/image.h"
#include "game/boss/boss_controller.h"
#include "game/boss/boss_duck_collision_detection.h"
#include "game/ducks/duck_ragdoll_controller.h"
#include "tests/game/game_fixture.h"
#include "tests/support/test_helpers.h"

namespace duckrail {
namespace {

class BossTest : public LevelFixture {
 protected:
  Platform& LastPlatform() { return PlatformAt(static_cast<int>(Gm().platforms->size()) - 1); }
  /// Switches the boss platform on and waits for its entry: the three bosses.
  void SpawnBosses() {
    StartPlaying();
    LastPlatform().SetEnabled(true);
    for (int frame = 0; frame < 200 && Gm().bosses.size() < 3; ++frame) Step(kFrame);
    ASSERT_EQ(Gm().bosses.size(), 3u);
  }
  BossController& Boss(int id) { return *Gm().bosses[id]; }
  /// Kills the two mini bosses, which starts the main boss.
  BossController& MainBoss() {
    Boss(0).GotHit();
    Step(kFrame);
    Boss(1).GotHit();
    Step(kFrame);
    return Boss(2);
  }
};

TEST_F(BossTest, TheBossEntrySpawnsTwoMiniBossesAndTheMainBossOnlyTheFirstStarted) {
  SpawnBosses();
  const float platformZ = LastPlatform().GetTransform().Position().z;
  for (int id = 0; id < 3; ++id) {
    BossController& boss = Boss(id);
    EXPECT_EQ(boss.Owner().Name(), "Boss Duck");
    EXPECT_EQ(boss.ID, id);
    EXPECT_EQ(boss.Health, id == 2 ? 3.0f : 1.0f);
    EXPECT_EQ(boss.bossType,
              id == 2 ? BossController::BossType::Main : BossController::BossType::Mini);
    EXPECT_EQ(boss.Enabled(), id == 0);
    EXPECT_FLOAT_EQ(boss.GetTransform().LocalScale().x, id == 2 ? 2.0f : 1.0f);
  }
  EXPECT_EQ(Gm().bossDuck.Get(), &Boss(2).GetTransform());
  // With five platforms the last one is 8 lower: the rise point is at 15 - 8.
  EXPECT_FLOAT_EQ(Boss(0).hightOffset, 8.0f);
  EXPECT_FLOAT_EQ(Boss(0).HighPosition.y, 7.0f);
  EXPECT_FLOAT_EQ(Boss(0).Distance, platformZ + 30.0f);
  EXPECT_LE(std::abs(Boss(0).HighPosition.x), 15.0f);
  const glm::vec3 waiting = Boss(1).GetTransform().Position();
  testing::ExpectNear(waiting, LastPlatform().bossPoint->Position() + glm::vec3(0, -150, 0));
}

TEST_F(BossTest, TheDiveHeadsAwayFromTheCentreLine) {
  SpawnBosses();
  BossController& boss = Boss(0);
  struct Case {
    float x;
    float sideX;
  };
  for (const Case& c : {Case{3, 53}, Case{0, -50}, Case{-2, -52}}) {
    boss.GetTransform().SetPosition(glm::vec3(c.x, 4, 150));
    boss.SetSidePosition();
    boss.SetDownPosition();
    testing::ExpectNear(boss.SidePosition, glm::vec3(c.sideX, -46, 150));
    testing::ExpectNear(boss.DownPosition, glm::vec3(c.x, -6, boss.Distance));
  }
}

TEST_F(BossTest, AMiniBossDiesAtOneHitAndStartsTheNextBoss) {
  SpawnBosses();
  BossController& first = Boss(0);
  SceneObject& body = first.Owner();
  first.GotHit();
  Step(kFrame);
  EXPECT_EQ(body.GetComponent<BossController>(), nullptr);
  EXPECT_FALSE(body.GetComponent<Collider>()->Enabled());
  BossController& second = Boss(1);
  EXPECT_TRUE(second.Enabled());
  EXPECT_NEAR(second.GetTransform().Position().y, -6.0f,
              0.5f);  // placed at -6, one frame of its rise
  EXPECT_FLOAT_EQ(second.Distance, LastPlatform().GetTransform().Position().z + 30.0f);
  EXPECT_FALSE(Gm().IsGameFinished);
  EXPECT_EQ(Gm().Score, 0);
}

// The bosses' answers to the gun: each mini boss's death is one hunt event and no score; the
// main boss's third hit is a hunt event, its score, and the hunter moving on.
TEST_F(BossTest, EachBossScoresItsOwnHits) {
  SpawnBosses();
  RaycastHit hit;
  for (int id : {0, 1}) {
    hit.object = &Boss(id).Owner();
    const ShotOutcome answer = Boss(id).TakeShot(hit);
    EXPECT_FALSE(answer.hunted || answer.bossBeaten || answer.checkPlatform) << id;
    EXPECT_EQ(Gm().HuntedDuckAmount, id + 1);
    EXPECT_EQ(Gm().Score, 0);
    Step(kFrame);
  }
  BossController& boss = Boss(2);
  hit.object = &boss.Owner();
  Step(kFrame);
  for (int shot = 1; shot <= 3; ++shot) {
    const ShotOutcome answer = boss.TakeShot(hit);
    EXPECT_EQ(answer.bossBeaten, shot == 3) << shot;
    EXPECT_FALSE(answer.hunted || answer.checkPlatform) << shot;
    EXPECT_EQ(Gm().HuntedDuckAmount, shot == 3 ? 3 : 2) << shot;
    EXPECT_EQ(Gm().Score, shot == 3 ? BossController::kMainScore : 0) << shot;
    StepSeconds(1.05f, kFrame);
  }
}

// The dead mini boss's root body loses its only collider; its limbs fall and come to rest, and
// the root, which nothing can land, stays where the boss died instead of falling for ever.
TEST_F(BossTest, ADeadMiniBossComesToRest) {
  SpawnBosses();
  for (int frame = 0; frame < 30; ++frame) Step(kFrame);  // well into its rise
  BossController& first = Boss(0);
  SceneObject& body = first.Owner();
  const glm::vec3 died = body.GetTransform().Position();
  first.GotHit();
  for (int frame = 0; frame < 60 * 12; ++frame) Step(kFrame);
  const std::vector<RigidBody*> parts = body.GetComponentsInChildren<RigidBody>();
  ASSERT_GT(parts.size(), 1u);
  for (RigidBody* part : parts) {
    SCOPED_TRACE(part->Owner().Name());
    EXPECT_FALSE(part->IsKinematic());
    EXPECT_TRUE(part->IsSleeping());
  }
  EXPECT_NEAR(glm::distance(body.GetTransform().Position(), died), 0.0f, 0.01f);
}

TEST_F(BossTest, TheMainBossTakesThreeHitsWithKnockBacksAndGlidesOntoTheHolder) {
  SpawnBosses();
  BossController& boss = MainBoss();
  SceneObject& body = boss.Owner();
  Step(kFrame);  // its first frame: the health display shows
  ASSERT_TRUE(boss.healthBar);
  EXPECT_TRUE(boss.healthCanvas->ActiveSelf());
  const int score = Gm().Score;
  for (int hit = 1; hit <= 2; ++hit) {
    boss.GotHit();
    EXPECT_NEAR(boss.healthBar->fillAmount, (3.0f - hit) / 3.0f, 1e-6f);
    EXPECT_FALSE(body.GetComponent<Collider>()->Enabled());  // no hit while knocked back
    EXPECT_TRUE(boss.IsCallPending("BackToTrack"));
    StepSeconds(1.05f, kFrame);
    EXPECT_TRUE(body.GetComponent<Collider>()->Enabled());
  }
  boss.GotHit();
  EXPECT_EQ(boss.healthBar->fillAmount, 0.0f);
  EXPECT_TRUE(boss.isDead);
  EXPECT_FALSE(boss.IsCallPending("BackToTrack"));
  EXPECT_EQ(log.Count("HotShot"), 3);
  EXPECT_TRUE(Gm().IsGameFinished);
  EXPECT_EQ(Gm().Score, score + 100);
  EXPECT_FALSE(boss.healthCanvas->ActiveSelf());
  boss.Die();  // a dead main boss dies once
  EXPECT_EQ(Gm().Score, score + 100);
  StepSeconds(1.1f, kFrame);
  EXPECT_EQ(log.Count("Fall"), 1);
  EXPECT_EQ(body.GetComponent<BossController>(), nullptr);
  ASSERT_NE(body.GetTransform().Parent(), nullptr);
  EXPECT_EQ(body.GetTransform().Parent()->Owner().Name(), "Boss Duck Holder");
}

// After a knock-back the limbs are carried by the body again in their own places. In play the
// knocked-back root can fly off faster than its limbs follow; left where they were, the limbs
// would hang ever further from the root and the body would never reach the holder or the hand.
TEST_F(BossTest, AKnockedBackMainBossGetsItsLimbsBackWhenItReturns) {
  SpawnBosses();
  BossController& boss = MainBoss();
  StepSeconds(1.2f, kFrame);  // risen, swooping at the hunter
  std::vector<std::pair<Transform*, glm::vec3>> limbs;
  for (RigidBody* part : boss.Owner().GetComponentsInChildren<RigidBody>()) {
    if (&part->Owner() == &boss.Owner()) continue;
    limbs.emplace_back(&part->GetTransform(), part->GetTransform().LocalPosition());
  }
  ASSERT_GT(limbs.size(), 5u);
  boss.GotHit();
  StepSeconds(0.5f, kFrame);
  // The body falls behind its root, as it does when the root flies off.
  Transform& pelvis = boss.bossCollisionDetection->pelvis->GetTransform();
  pelvis.SetPosition(pelvis.Position() - glm::vec3(0.0f, 0.0f, 20.0f));
  StepSeconds(0.6f, kFrame);  // "BackToTrack"
  ASSERT_FALSE(boss.IsCallPending("BackToTrack"));
  for (const auto& [limb, rest] : limbs) {
    EXPECT_LT(glm::distance(limb->LocalPosition(), rest), 1e-4f) << limb->Owner().Name();
  }
}

TEST_F(BossTest, ADiveInProgressAtTheMainBossDeathStillEndsOnTheHolder) {
  SpawnBosses();
  BossController& boss = MainBoss();
  SceneObject& body = boss.Owner();
  Step(kFrame);
  boss.Health = 1.0f;
  boss.SetSidePosition();
  boss.SetDownPosition();
  boss.StartRoutine("GoSide");
  StepSeconds(0.3f, kFrame);
  boss.GotHit();  // the last hit lands during the dive
  StepSeconds(2.0f, kFrame);
  SceneObject* holder = FindByName("Boss Duck Holder");
  ASSERT_NE(holder, nullptr);
  EXPECT_EQ(body.GetTransform().Parent(), &holder->GetTransform());
  EXPECT_LT(glm::distance(body.GetTransform().Position(), holder->GetTransform().Position()), 5.0f);
  EXPECT_EQ(Tween::IsTweening(body), false);
}

TEST_F(BossTest, OneBulletPerSwoopCostsAHeartAndADyingMiniBossBulletStopsHarmless) {
  SpawnBosses();
  BossController& boss = Boss(0);
  Step(kFrame);  // its first frame loads the bullet
  ASSERT_NE(boss.bulletTemplate.Get(), nullptr);
  const int hearts = Gm().PlayerHealth;
  // Within 20 units of its target the boss throws once; the bullet lands a second later.
  boss.isFired = false;
  boss.GetTransform().SetPosition(boss.destination + glm::vec3(0, 5, 15));
  Step(kFrame);
  Step(kFrame);
  EXPECT_EQ(log.Count("Fire"), 1);
  StepSeconds(1.1f, kFrame);
  EXPECT_EQ(Gm().PlayerHealth, hearts - 1);
  // The next one is thrown, and the boss dies while it flies: it stops and does no harm.
  boss.isFired = false;
  boss.GetTransform().SetPosition(boss.destination + glm::vec3(0, 5, 15));
  Step(kFrame);
  EXPECT_EQ(log.Count("Fire"), 2);
  StepSeconds(0.3f, kFrame);
  boss.GotHit();
  StepSeconds(1.5f, kFrame);
  EXPECT_EQ(Gm().PlayerHealth, hearts - 1);
}

// Every boss's egg breaks on the hunter and is removed, and it does no harm when its thrower
// is shot in the very frame it would land (the removal waits for the end of that frame) or when
// the main boss is dead by then.
TEST_F(BossTest, ABossEggBreaksOnArrivalAndAShotInItsLandingFrameSavesTheHeart) {
  SpawnBosses();
  auto eggs = [] {
    int n = 0;
    ActiveScene().ForEachObject([&](SceneObject& o) { n += o.Name() == "Bullet"; });
    return n;
  };
  // Boss `id` throws now, a little more than 20 units from its target.
  auto throwEgg = [&](int id) {
    BossController& boss = Boss(id);
    boss.isFired = false;
    boss.GetTransform().SetPosition(boss.destination + glm::vec3(0, 5, 15));
    Step(kFrame);
    ASSERT_TRUE(boss.isFired);
    ASSERT_EQ(eggs(), 1);
  };
  Step(kFrame);  // the first mini boss's first frame loads the egg
  const int hearts = Gm().PlayerHealth;
  throwEgg(0);
  int frames = 0;
  while (Gm().PlayerHealth == hearts && frames < 200) {
    Step(kFrame);
    ++frames;
  }
  EXPECT_EQ(Gm().PlayerHealth, hearts - 1);
  EXPECT_EQ(eggs(), 0);  // broken on the hunter, not left in front of the eye
  Boss(0).GotHit();
  Step(kFrame, 2);  // the second mini boss starts and loads its egg
  // The second mini boss's egg takes as many frames; the shot comes in its landing frame.
  throwEgg(1);
  Step(kFrame, frames - 1);
  ASSERT_EQ(Gm().PlayerHealth, hearts - 1);
  Boss(1).GotHit();
  Step(kFrame);
  EXPECT_EQ(Gm().PlayerHealth, hearts - 1);
  StepSeconds(1.0f, kFrame);
  EXPECT_EQ(Gm().PlayerHealth, hearts - 1);
  // Its flight stopped with its thrower, a frame short of the head: it broke there rather than
  // hang in front of the eye.
  EXPECT_EQ(eggs(), 0);
  // The main boss's egg still flies while the boss dies and glides onto the holder.
  Step(kFrame);
  BossController& main = Boss(2);
  main.Health = 1.0f;
  ActiveScene().ForEachObject([](SceneObject& o) {
    if (o.Name() == "Bullet") Destroy(o);
  });
  Step(kFrame);
  throwEgg(2);
  StepSeconds(0.5f, kFrame);
  main.GotHit();
  ASSERT_TRUE(Gm().IsGameFinished);
  StepSeconds(1.0f, kFrame);
  EXPECT_EQ(Gm().PlayerHealth, hearts - 1);
  EXPECT_EQ(eggs(), 0);
}

// About 0.4 s before each throw the boss glows as a warning; the throw itself keeps its moment,
// within 20 units of the target, and the glow ends with it.
TEST_F(BossTest, ABossWindsUpBeforeEachThrowWithoutDelayingIt) {
  SpawnBosses();
  BossController& boss = Boss(0);
  auto glowing = [&] {
    for (MeshRenderer* r : boss.Owner().GetComponentsInChildren<MeshRenderer>()) {
      if (glm::length(glm::vec3(r->EffectiveEmission())) > 0.05f) return true;
    }
    return false;
  };
  for (int swoop = 0; swoop < 2; ++swoop) {
    while (!boss.isWindingUp) Step(kFrame);
    const double woundAt = Time::Now();
    EXPECT_FALSE(boss.isFired);
    Step(kFrame, 12);
    EXPECT_TRUE(glowing());
    while (!boss.isFired) Step(kFrame);
    EXPECT_NEAR(Time::Now() - woundAt, BossController::kWindUpSeconds, 0.05);
    EXPECT_LE(glm::distance(boss.GetTransform().Position(), boss.destination), 20.0f);
    // thrown as it crossed 20 units, the swoop carried on one frame since
    EXPECT_GT(glm::distance(boss.GetTransform().Position(), boss.destination), 18.5f);
    Step(kFrame);
    EXPECT_FALSE(glowing());
    while (boss.isFired) Step(kFrame);  // the dive and the next rise
  }
}

TEST_F(BossTest, AShotAtAKnockedBackMainBossMeetsNothing) {
  SpawnBosses();
  BossController& boss = MainBoss();
  Step(kFrame);
  boss.GetTransform().SetPosition(glm::vec3(0, 0, 130));
  const LayerMask weapon = Gun().weaponLayer;
  auto hitsBoss = [&] {
    RaycastHit hit;
    return Physics::SphereCast(glm::vec3(0, 0, 115), 0.5f, glm::vec3(0, 0, 1), hit, 100.0f,
                               weapon) &&
           hit.object && hit.object->GetComponent<BossController>();
  };
  EXPECT_TRUE(hitsBoss());
  boss.GotHit();
  Step(kFrame);
  boss.GetTransform().SetPosition(glm::vec3(0, 0, 130));
  EXPECT_FALSE(hitsBoss());  // knocked back: its root collider is off, its limbs out of reach
}

}  // namespace
}  // namespace duckrail
