// The bot's choice of target, on level 1's hunter rig with hand-placed targets: only what the
// gun can really hit counts, whatever behaviour the target carries.
#include <gtest/gtest.h>

#include "autoplay/hunter_bot.h"
#include "engine/core/behaviour.h"
#include "engine/core/layer_mask.h"
#include "engine/core/scene.h"
#include "engine/input/input.h"
#include "engine/physics/colliders.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "engine/ui/ui_rect.h"
#include "game/player/first_person_controller.h"
#include "game/player/simple_gun.h"
#include "tests/support/scene_fixture.h"

namespace duckrail {
namespace {

constexpr float kFrame = 1.0f / 60.0f;

class HunterBotTest : public SceneFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(LoadScene(1));
    Step(kFrame);
    gun_ = ActiveScene().FindFirst<SimpleGun>();
    ASSERT_NE(gun_, nullptr);
    eye_ = gun_->viewPoint->Position();
  }
  /// A box collider `ahead` units in front of the view, `side` to its right, on `layer`.
  BoxCollider& Target(const std::string& name, float ahead, float side = 0.0f,
                      const char* layer = "Duck", Transform* parent = nullptr) {
    SceneObject& object = CreateObject(name, parent);
    object.GetTransform().SetPosition(eye_ + glm::vec3(side, 0.0f, ahead));
    object.SetLayer(Layers::NameToLayer(layer));
    return object.AddComponent<BoxCollider>();
  }
  static std::string Picked(const SimpleGun& gun, HunterBot::TargetHistory* history = nullptr) {
    Collider* picked = HunterBot::PickTarget(gun, history);
    return picked ? picked->Owner().Name() : "none";
  }
  SimpleGun* gun_ = nullptr;
  glm::vec3 eye_{0.0f};
};

TEST_F(HunterBotTest, OnlySolidEnabledCollidersOnTheGunsLayersThatAreNoObstaclesCount) {
  Target("far duck", 40.0f);
  Target("obstacle", 10.0f, 3.0f).Owner().SetTag("Obstacle");
  Target("trigger", 11.0f, -3.0f).SetIsTrigger(true);
  Target("ragdoll limb", 12.0f, 4.0f, "Ragdoll");
  Target("disabled", 13.0f, -4.0f).SetEnabled(false);
  Target("too close", 2.0f, 1.0f);
  Target("hidden", 14.0f, 5.0f).Owner().SetActive(false);
  Target("overhead", 0.0f).Owner().GetTransform().SetPosition(eye_ + glm::vec3(0, 30, 5));
  EXPECT_EQ(Picked(*gun_), "far duck");
}

TEST_F(HunterBotTest, AColliderOnAChildIsATargetOfItsOwn) {
  // A duck whose hit collider sits on a child, with no collider on its root.
  SceneObject& duck = CreateObject("distance duck");
  duck.GetTransform().SetPosition(eye_ + glm::vec3(0, 0, 20));
  Target("hit box", 20.0f, 0.0f, "Duck", &duck.GetTransform());
  Target("farther duck", 30.0f);
  EXPECT_EQ(Picked(*gun_), "hit box");
}

TEST_F(HunterBotTest, AnApproachingTargetGoesBeforeANearerOneThatKeepsItsDistance) {
  BoxCollider& approaching = Target("approaching", 30.0f, 2.0f);
  Target("steady", 20.0f, -2.0f);
  HunterBot::TargetHistory history;
  EXPECT_EQ(Picked(*gun_, &history), "steady");  // nothing seen before: the nearest
  approaching.Owner().GetTransform().SetPosition(eye_ + glm::vec3(2, 0, 28));
  EXPECT_EQ(Picked(*gun_, &history), "approaching");
  EXPECT_EQ(Picked(*gun_), "steady");  // without a history nothing is known to approach
}

TEST_F(HunterBotTest, ATargetBehindAnObstacleWaitsUntilTheWayIsClear) {
  Target("behind the barricade", 20.0f);
  BoxCollider& barricade = Target("barricade", 10.0f, 0.0f, "Obstacle");
  barricade.Owner().SetTag("Obstacle");
  barricade.SetSize(glm::vec3(4.0f, 4.0f, 0.5f));
  Target("in the open", 30.0f, 15.0f);
  EXPECT_EQ(Picked(*gun_), "in the open");
  barricade.Owner().GetTransform().SetPosition(eye_ + glm::vec3(-8, 0, 10));  // it moved on
  EXPECT_EQ(Picked(*gun_), "behind the barricade");
}

TEST_F(HunterBotTest, WithASightOnlyWhatTheScreenShowsUnhiddenCounts) {
  Camera* view = Camera::Main();
  ASSERT_NE(view, nullptr);
  NearSight near;
  const HunterBot::Sight sight{view, &near};
  auto pick = [&](double now) {
    near.Look(*view, gun_->firstPersonController->guns, now);
    Collider* picked = HunterBot::PickTarget(*gun_, nullptr, &sight);
    return picked ? picked->Owner().Name() : std::string("none");
  };
  // Far off to the side, out of the picture: only a bot that reads the scene knows of it.
  BoxCollider& aside = Target("aside", 10.0f, 30.0f);
  EXPECT_EQ(Picked(*gun_), "aside");
  EXPECT_EQ(pick(0.0), "none");
  aside.Owner().GetTransform().SetPosition(eye_ + glm::vec3(2, 0, 20));
  EXPECT_EQ(pick(0.1), "aside");
  // An egg left in front of the eye hides it from a person, not from the scene.
  SceneObject& egg = CreateObject("Egg");
  egg.GetTransform().SetPosition(view->GetTransform().Position() +
                                 view->GetTransform().Forward() * 0.7f);
  egg.GetTransform().SetLocalScale(glm::vec3(0.5f));
  egg.AddComponent<MeshRenderer>().mesh = PrimitiveShape::Sphere;
  EXPECT_EQ(pick(0.2), "none");
  EXPECT_EQ(Picked(*gun_), "aside");
  Destroy(egg);
  Step(kFrame);
  EXPECT_EQ(pick(0.3), "aside");
}

TEST_F(HunterBotTest, TheIdleBotOnlyStartsTheLevelAndThePerfectOneShootsAStillTarget) {
  Target("sitting duck", 25.0f, 6.0f);
  HunterBot idle(Script(), BotKind::Idle, kFrame);
  for (int frame = 0; frame < 120; ++frame) {
    idle.Think();
    Step(kFrame);
  }
  EXPECT_FALSE(FindByName("UI/Tutorials/Shoot Tutorial"));  // the level has started
  EXPECT_EQ(idle.ShotsFired(), 0);

  HunterBot perfect(Script(), BotKind::Perfect, kFrame);
  bool fired = false;
  for (int frame = 0; frame < 30 && !fired; ++frame) {
    fired = perfect.Think();
    Step(kFrame);
  }
  ASSERT_TRUE(fired);
  // The press lands with the view on the target: the crosshair's cast meets it.
  ASSERT_TRUE(gun_->crosshairHit.object);
  EXPECT_EQ(gun_->crosshairHit.object->Name(), "sitting duck");
}

/// Counts the presses of the primary pointer the game sees.
class PressCounter : public Behaviour {
 public:
  void OnUpdate() override { presses += Input::PrimaryPressed() ? 1 : 0; }
  int presses = 0;
};

TEST_F(HunterBotTest, InTheTappingStepTheBotTapsTheTapAreaTwelveTimesASecondOrAsOftenAsTold) {
  for (std::optional<int> taps : {std::optional<int>(), std::optional<int>(5)}) {
    BotOptions options;
    options.frameTime = kFrame;
    options.taps = taps;
    HunterBot bot(Script(), options);
    for (int frame = 0; frame < 10; ++frame) {  // past the shoot tutorial
      bot.Think();
      Step(kFrame);
    }
    SceneObject& area = CreateObject("Tap Area", &FindByName("UI")->GetTransform());
    UiRect& rect = area.AddComponent<UiRect>();
    rect.anchorMin = glm::vec2(0.0f);
    rect.anchorMax = glm::vec2(1.0f);
    rect.sizeDelta = glm::vec2(0.0f);
    auto& counter = CreateObject("counter").AddComponent<PressCounter>();
    const float pitch = gun_->firstPersonController->playerPitch;
    for (int frame = 0; frame < 150; ++frame) {  // 2.5 s
      bot.Think();
      Step(kFrame);
    }
    EXPECT_EQ(counter.presses, taps.value_or(30)) << taps.value_or(-1);
    EXPECT_EQ(gun_->firstPersonController->playerPitch, pitch);  // no aiming meanwhile
    Destroy(area);
    Destroy(counter.Owner());
    Step(kFrame);
  }
}

}  // namespace
}  // namespace duckrail
