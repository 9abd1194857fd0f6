/*
 * Plays the end stage of a level in small time steps: the row of numbered posts is built and
 * revealed, taps fill a bar and quicken the hunter's spin, the throw is released, and the post
 * reached multiplies the score into the stored gems. The tests work on one loaded level, whose
 * manager holds the score, the timer flags and the references to the boss, while the gem total
 * lives in the preferences. Tests of the ending follow a fixed order: start playing, place a body,
 * set the gems, arm the check, then step and read the outcome.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "engine/content/templates.h"
#include "engine/core/scene.h"
#include "engine/physics/colliders.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/mesh_renderer.h"
#include "engine/storage/prefs.h"
#include "engine/ui/text.h"
#include "game/boss/boss_duck_camera.h"
#include "game/player/simple_gun.h"
#include "game/postlevel/post_level_character_controller.h"
#include "game/postlevel/post_level_field.h"
#include "game/postlevel/post_level_sequence.h"
#include "tests/game/game_fixture.h"
#include "tests/support/test_helpers.h"

namespace duckrail {
namespace {

// Adds shortcuts into the loaded level, so they are usable only after LoadLevel or StartPlaying
// has built it. Sequence casts by reference, so a manager without the post-level half throws
// std::bad_cast instead of giving a null pointer.
class PostLevelTest : public LevelFixture {
 protected:
  PostLevelGenerator& Field() { return *Gm().postLevelGenerator; }
  // Posts are numbered from 1 to PostCount, matching the multiplier they stand for; the child
  // index of a post is one less.
  Transform& PostAt(int post) { return *Field().Post(post); }
  static std::string Label(Transform& post) {
    // The text sits three first-children below the post, so changing that nesting in the post
    // template breaks this lookup.
    return post.GetChild(0)->GetChild(0)->GetChild(0)->Owner().GetComponent<Text>()->text;
  }
  /// A "Boss Duck" body at rest above `where`, made the boss the throw watches.
  SceneObject& RestingBoss(glm::vec3 where) {
    SceneObject& boss =
        *duckrail::Spawn(*Templates::Load("Boss Duck"), where, glm::quat(1, 0, 0, 0));
    boss.GetTransform().SetLocalScale(glm::vec3(2.0f));
    // Both references are replaced together. The pelvis is the rigid body on the second child, and
    // its speed is what decides whether the boss is at rest.
    Gm().bossDuck = &boss.GetTransform();
    Gm().bossPelvis = boss.GetTransform().GetChild(1)->Owner().GetComponent<RigidBody>();
    return boss;
  }
  /// The level's manager with its post-level half, as the scenes make it.
  PostLevelSequence& Sequence() { return dynamic_cast<PostLevelSequence&>(Gm()); }
  /// Arms the end check over a solid field with the level score `score`.
  void ArmEndCheck(int score) {
    // The posts are built with their colliders off, so they are made solid before the check has to
    // find one. The score is set before arming so that it is in place when the check multiplies
    // it.
    Field().ActiveColliders();
    Gm().Score = score;
    Sequence().SetThrow();
  }
};

TEST_F(PostLevelTest, TheRowIsBuiltLabelledColouredAndPlacedBehindTheLastPlatform) {
  LoadLevel();
  PostLevelGenerator& field = Field();
  const int n = field.postPartNumber;
  ASSERT_EQ(field.PostCount(), n);  // the three fixed pieces have left the field
  EXPECT_NE(FindByName("Back Net"), nullptr);
  const glm::vec3 last =
      PlatformAt(static_cast<int>(Gm().platforms->size()) - 1).GetTransform().Position();
  // The row starts 22 units past the last platform and 2 units lower, on the centre line x = 0
  // whatever the platform's own x is.
  testing::ExpectNear(field.GetTransform().Position(),
                      glm::vec3(0.0f, last.y - 2.0f, last.z + 22.0f));
  for (int k = 1; k <= n; ++k) {
    Transform& post = PostAt(k);
    EXPECT_EQ(post.GetSiblingIndex(), k - 1);
    EXPECT_EQ(Label(post), "\u00d7" + std::to_string(k));
    // Posts stand without gaps: with a depth of 3, post 1 would start at 0, post 2 at 3 and post 3
    // at 6.
    EXPECT_NEAR(post.LocalPosition().z, post.LocalScale().z * static_cast<float>(k - 1), 1e-4f);
    // The gradient is read at k / n, so the last post takes the colour at 1 and the first the
    // colour at 1 / n, not at 0.
    testing::ExpectNear(post.Owner().GetComponent<MeshRenderer>()->GetMaterial().Color(),
                        field.gradient.Evaluate(static_cast<float>(k) / n));
    EXPECT_FALSE(post.Owner().GetComponent<MeshRenderer>()->Enabled());
    EXPECT_FALSE(post.Owner().GetComponent<Collider>()->Enabled());
  }
}

// Revealing and becoming solid are separate steps. The request shows nothing by itself, then frame
// 1 shows post 1, frame 2 post 2 and so on, while the colliders are switched on for the whole row
// in one call, even for posts not yet visible.
TEST_F(PostLevelTest, PostsAppearOnePerFrameAndBecomeSolidOnRequest) {
  StartPlaying();
  Field().StartMeshActivation();
  auto shown = [&] {
    int count = 0;
    for (int k = 1; k <= Field().PostCount(); ++k) {
      const bool on = PostAt(k).Owner().GetComponent<MeshRenderer>()->Enabled();
      const bool label =
          PostAt(k).Owner().GetComponent<PostRectangle>()->indexText->Owner().ActiveSelf();
      // The renderer and the label must switch together, so each count also checks that no post is
      // half shown.
      EXPECT_EQ(on, label) << k;
      count += on;
    }
    return count;
  };
  EXPECT_EQ(shown(), 0);
  for (int frame = 1; frame <= 3; ++frame) {
    Step(kFrame);
    EXPECT_EQ(shown(), frame);
    EXPECT_TRUE(PostAt(frame).Owner().GetComponent<MeshRenderer>()->Enabled());
  }
  Field().ActiveColliders();
  for (int k = 1; k <= Field().PostCount(); ++k) {
    EXPECT_TRUE(PostAt(k).Owner().GetComponent<Collider>()->Enabled());
  }
}

TEST_F(PostLevelTest, TheHighestPostUnderTheRaysWinsAndOtherLayersDoNotStopThem) {
  StartPlaying();
  Field().ActiveColliders();
  // A box on the ground layer over post 2 does not stop a ray looking for posts.
  SceneObject& cover = CreateObject("Cover");
  cover.SetLayer(Layers::NameToLayer("Ground"));
  // The box is centred 6 units above post 2 and the rays start 10 above, so it lies in their path;
  // the layer mask alone lets them through.
  cover.GetTransform().SetPosition(PostAt(2).Position() + glm::vec3(0, 6, 0));
  cover.AddComponent<BoxCollider>().SetSize(glm::vec3(4.0f, 1.0f, 4.0f));
  struct Case {
    std::vector<int> over;  // posts the ray points stand over (0: beside the row)
    int expected;
  };
  // Points over 2, 4 and 3 give 4, so the highest number wins and not the last one hit. A lone
  // miss gives 0, and a miss next to a hit on 2 still gives 2.
  for (const Case& c : {Case{{2, 4, 3}, 4}, Case{{1}, 1}, Case{{0}, 0}, Case{{0, 2}, 2}}) {
    SceneObject& probe = CreateObject("Probe");
    auto& raycaster = probe.AddComponent<BossRaycaster>();
    raycaster.layerMask = Layers::GetMask("Post");
    for (int post : c.over) {
      SceneObject& point = CreateObject("Point", &probe.GetTransform());
      const glm::vec3 above =
          post > 0 ? PostAt(post).Position() : PostAt(1).Position() + glm::vec3(30, 0, 0);
      point.GetTransform().SetPosition(above + glm::vec3(0, 10, 0));
      raycaster.raycastPoints.push_back(&point.GetTransform());
    }
    Step(kFrame);
    EXPECT_EQ(raycaster.RaycastProcess(), c.expected) << c.over.size();
  }
}

TEST_F(PostLevelTest, TheWinningPostFlashesWhiteSixTimesAndEndsInItsColour) {
  StartPlaying();
  Transform& post = PostAt(3);
  auto& renderer = *post.Owner().GetComponent<MeshRenderer>();
  // Taken before the blink is added, as the end of the test compares against the post's own
  // colour. That colour must not be white, or the flashes could not be told apart.
  const glm::vec4 colour = renderer.GetMaterial().Color();
  post.Owner().AddComponent<PostLevelBlink>();
  int flashes = 0;
  bool white = false;
  for (float t = 0.0f; t < 1.6f; t += kFrame) {
    const bool now = renderer.EffectiveColor() == glm::vec4(1.0f);
    // Counts only the change into white, so a flash lasting several frames counts once.
    flashes += now && !white;
    white = now;
    Step(kFrame);
  }
  EXPECT_EQ(flashes, 6);
  testing::ExpectNear(renderer.EffectiveColor(), colour);
  EXPECT_EQ(post.Owner().GetComponent<PostLevelBlink>()->blinkCounter, 6);
}

// The score of 130 times post 4 gives 520, and with the 80 gems already stored the total is 600.
// The payout happens in the frame of the check, while the win panel opens about two seconds later
// and shows the 520 won, not the total.
TEST_F(PostLevelTest, TheBodyAtRestOnPostFourMultipliesTheScoreIntoTheGems) {
  StartPlaying();
  Game().GetPrefs().SetInt("GEM", 80);
  RestingBoss(PostAt(4).Position() + glm::vec3(0, 6, 0));
  ArmEndCheck(130);
  Step(kFrame);
  EXPECT_TRUE(log.Contains("Win"));
  EXPECT_TRUE(log.Contains("Final Score: 520"));
  EXPECT_EQ(Gm().postReached, 4);
  EXPECT_EQ(Game().GetPrefs().GetInt("GEM", 0), 600);
  EXPECT_NE(PostAt(4).Owner().GetComponent<PostLevelBlink>(), nullptr);
  EXPECT_FALSE(Gm().isThrown);
  StepSeconds(1.9f, kFrame);
  EXPECT_FALSE(Ui().winPanel->ActiveSelf());
  StepSeconds(0.2f, kFrame);
  EXPECT_TRUE(Ui().winPanel->ActiveSelf());
  EXPECT_EQ(Ui().gemText->text, "520");
  StepSeconds(1.0f, kFrame);
  EXPECT_EQ(log.Count("Win"), 1);  // the check runs once
  // A second run of the check would have paid again and left 1120.
  EXPECT_EQ(Game().GetPrefs().GetInt("GEM", 0), 600);
}

TEST_F(PostLevelTest, ABodyBesideBeforeOrBeyondTheRowCountsTheNearestPost) {
  StartPlaying();
  const int n = Field().PostCount();
  struct Case {
    glm::vec3 offset;  // from the named post
    int post;
    int expected;
  };
  // The three bodies stand 15 to the side of post 5, 30 before post 1 and 40 beyond the last post,
  // all 2 units lower than the post. None is over the row, yet the result is the nearest number
  // and never 0, so a level always pays at least its score once.
  for (const Case& c : {Case{{15, 0, 0}, 5, 5}, Case{{0, 0, -30}, 1, 1}, Case{{0, 0, 40}, n, n}}) {
    // Cleared for each case so that the stored total is this case's payout alone.
    Game().GetPrefs().SetInt("GEM", 0);
    SceneObject& boss = RestingBoss(PostAt(c.post).Position() + c.offset + glm::vec3(0, -2, 0));
    ArmEndCheck(10);
    Step(kFrame);
    EXPECT_EQ(Gm().postReached, c.expected) << c.post;
    EXPECT_EQ(Game().GetPrefs().GetInt("GEM", 0), 10 * c.expected);
    Destroy(boss);
  }
}

TEST_F(PostLevelTest, ABodyThatNeverComesToRestStillEndsTheLevel) {
  StartPlaying();
  RestingBoss(PostAt(1).Position() + glm::vec3(40, 0, 0));
  // The body keeps sliding along beside the row faster than the end check allows.
  RigidBody& pelvis = *Gm().bossPelvis;
  // With gravity off and the velocity written again before each frame, the speed stays near 3, six
  // times the limit of 0.5 for a body at rest.
  pelvis.SetIsKinematic(false);
  pelvis.SetUseGravity(false);
  auto push = [&] {
    pelvis.SetVelocity(glm::vec3(0.0f, 0.0f, 3.0f));
    Step(kFrame);
  };
  // Sets the body moving before the check is armed, or its first look could find it at rest.
  push();
  ArmEndCheck(10);
  float waited = 0.0f;
  // The 20 second bound ends the loop if the check never gives up; the test then fails instead of
  // hanging.
  while (!log.Contains("Win") && waited < 20.0f) {
    push();
    waited += kFrame;
  }
  EXPECT_TRUE(log.Contains("Win"));
  // Armed 0.5 s after the release, the check gives up at the time bound after the release.
  EXPECT_NEAR(waited, PostLevelSequence::kMaxFlightSeconds - 0.5f, 0.1f);
  EXPECT_GE(Gm().postReached, 1);
}

// Brackets the rest limit from both sides: 0.45 ends the level in the first frame and 0.55 does
// not.
TEST_F(PostLevelTest, ABodySlowerThanHalfAUnitASecondIsAtRest) {
  for (const float speed : {0.45f, 0.55f}) {
    SCOPED_TRACE(speed);
    StartPlaying();
    RestingBoss(PostAt(1).Position() + glm::vec3(0, 6, 0));
    // The watched body drifts on its own at `speed`, with nothing to slow it.
    SceneObject& drifting = CreateObject("Drifting Pelvis");
    drifting.GetTransform().SetPosition(PostAt(1).Position() + glm::vec3(40, 0, 0));
    RigidBody& pelvis = drifting.AddComponent<RigidBody>();
    pelvis.SetUseGravity(false);
    // Replaces the boss's own pelvis, so the measured speed comes from this body and no collision
    // can change it.
    Gm().bossPelvis = &pelvis;
    // The log outlives the loop's restart, so a Win from the 0.45 pass would otherwise count for
    // the 0.55 pass.
    log.Clear();
    ArmEndCheck(10);
    pelvis.SetVelocity(glm::vec3(0.0f, 0.0f, speed));
    Step(kFrame);
    ASSERT_NEAR(glm::length(pelvis.Velocity()), speed, 1e-3f);
    EXPECT_EQ(log.Contains("Win"), speed < 0.5f);
  }
}

TEST_F(PostLevelTest, TapsCountForTwoAndAHalfSecondsThenTheThrowMakesTheBodyThreeKilos) {
  StartPlaying();
  RestingBoss(PostAt(1).Position() + glm::vec3(0, 6, 0));
  RigidBody& pelvis = *Gm().bossPelvis;
  Gm().tapPermission = true;
  Gm().StartTimer();
  // 2.45 s lies just inside the tapping time and the next 0.1 s leads to 2.55 s, just past it.
  StepSeconds(2.45f, kFrame);
  EXPECT_TRUE(Gm().tapPermission);
  EXPECT_FALSE(log.Contains("Throw"));
  StepSeconds(0.1f, kFrame);
  EXPECT_FALSE(Gm().tapPermission);
  EXPECT_EQ(log.Count("Throw"), 1);
  EXPECT_FLOAT_EQ(pelvis.Mass(), 3.0f);
}

TEST_F(PostLevelTest, TheGemTotalStopsAtTheLargestValue) {
  StartPlaying();
  // Adding 2000 to INT_MAX - 5 would overflow an int, so the stored total is held at INT_MAX while
  // the logged score remains the full 2000.
  Game().GetPrefs().SetInt("GEM", INT_MAX - 5);
  RestingBoss(PostAt(2).Position() + glm::vec3(0, 6, 0));
  ArmEndCheck(1000);
  Step(kFrame);
  EXPECT_TRUE(log.Contains("Final Score: 2000"));
  EXPECT_EQ(Game().GetPrefs().GetInt("GEM", 0), INT_MAX);
}

TEST_F(PostLevelTest, TapsFillTheBarAndSpinTheHunterFaster) {
  StartPlaying();
  auto& spin = Hunter().Owner().AddComponent<PostLevelCharacterController>();
  Gm().postLevelCharacterController = &spin;
  Gm().tapPermission = true;
  for (int i = 0; i < 10; ++i) Tap();
  // Each tap adds 1/30 to the bar. The spin goes from -300 to -800 over the ten taps, which is 50
  // degrees a second per tap.
  EXPECT_NEAR(Gm().barAmount, 1.0f / 3.0f, 1e-5f);
  EXPECT_FLOAT_EQ(spin.speed, -800.0f);
  EXPECT_NEAR(Ui().postBar->fillAmount, 1.0f / 3.0f, 1e-5f);
  for (int i = 0; i < 30; ++i) Tap();
  // The amount is not capped at a full bar: 40 taps give 40/30.
  EXPECT_NEAR(Gm().barAmount, 4.0f / 3.0f, 1e-4f);
  Gm().tapPermission = false;
  Tap();  // outside the tapping step a tap does nothing
  EXPECT_NEAR(Gm().barAmount, 4.0f / 3.0f, 1e-4f);
}

TEST_F(PostLevelTest, TheSpinTurnsTheHunterAtItsSpeedPerPhysicsStep) {
  StartPlaying();
  auto& spin = Hunter().Owner().AddComponent<PostLevelCharacterController>();
  Step(0.02f);  // its first frame
  const float yaw = Hunter().GetTransform().EulerAngles().y;
  Step(0.02f, 5);  // five physics steps of 0.02 s at -300 degrees a second
  float turned = Hunter().GetTransform().EulerAngles().y - yaw;
  // The spin is negative, so a positive difference means the angle wrapped past 0: from 10 to 340
  // reads as 330, and taking off 360 gives the true -30.
  if (turned > 0.0f) turned -= 360.0f;
  EXPECT_NEAR(turned, -30.0f, 0.5f);
  (void)spin;
}

// Both guards rest on flags of the manager: the second StartTimer call adds no log line, and with
// IsPostLevelStarted set StartPostLevel returns without logging or starting the walk to the throw
// point.
TEST_F(PostLevelTest, TheTimerStartsOnceAndAStartedSequenceDoesNotStartAgain) {
  StartPlaying();
  Gm().StartTimer();
  Gm().StartTimer();
  EXPECT_EQ(log.Count("Timer is started"), 1);
  EXPECT_TRUE(Gm().TimerStarted);
  const int here = log.Count("Here");
  Gm().IsPostLevelStarted = true;
  Gm().StartPostLevel();
  EXPECT_EQ(log.Count("Here"), here);
  EXPECT_FALSE(Gm().IsRoutineRunning("GoToThrowPoint"));
}

TEST_F(PostLevelTest, TheShootControlStaysUntilTheGunIsPutAway) {
  StartPlaying();
  SceneObject& controls = *FindByName("Hunter/Controls");
  SimpleGun* gun = FindFirst<SimpleGun>();
  ASSERT_NE(gun, nullptr);
  // The final run starts: the gun models go, the gun and its control stay.
  Gm().PostLevelPreparation();
  Step(kFrame);
  EXPECT_TRUE(controls.ActiveInHierarchy());
  ASSERT_NE(FindFirst<SimpleGun>(), nullptr);
  // The carry ends: the gun is put away, and its control with it.
  Sequence().ArrowClicked();
  Step(kFrame);
  EXPECT_FALSE(controls.ActiveInHierarchy());
  EXPECT_EQ(FindFirst<SimpleGun>(), nullptr);
}

// The followed point is target plus offset with x forced to 0: (7, 3, 40) and (5, 2, -10) give (0,
// 5, 30). The view starts at the origin and covers a share of the gap that grows with frame time,
// 0.5 at 0.1 s. At 0.25 s the same rate would give 1.25, so the share must stop at 1 or the camera
// would overshoot.
TEST_F(PostLevelTest, TheBossCameraFollowsHeightAndDepthOnTheCentreLine) {
  StartPlaying();
  SceneObject& target = CreateObject("Target");
  target.GetTransform().SetPosition(glm::vec3(7, 3, 40));
  SceneObject& view = CreateObject("View");
  auto& camera = view.AddComponent<BossDuckCamera>();
  camera.target = &target.GetTransform();
  camera.offset = glm::vec3(5, 2, -10);
  Step(0.1f);  // half of the gap closes in a frame of 0.1 s
  testing::ExpectNear(camera.followPosition, glm::vec3(0, 5, 30));
  testing::ExpectNear(view.GetTransform().Position(), glm::vec3(0, 2.5f, 15));
  Step(0.25f);  // a frame of 0.25 s closes the whole gap
  testing::ExpectNear(view.GetTransform().Position(), glm::vec3(0, 5, 30));
  Step(kFrame);
  testing::ExpectNear(view.GetTransform().Position(), glm::vec3(0, 5, 30));
}

}  // namespace
}  // namespace duckrail
