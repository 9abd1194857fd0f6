/*
 * Covers the easing curves and the tween system that moves objects along them. EvaluateEase maps
 * progress in [0, 1] to a share of the way. Tween::Move takes the start position when it is
 * called, and each engine step then advances the tween by scaled game time, after OnUpdate and
 * before OnLateUpdate. InstallTweens has to run on the engine first; without it Move returns an
 * inactive handle.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/math.h"
#include "engine/core/time.h"
#include "engine/tween/ease.h"
#include "engine/tween/tween.h"

namespace duckrail {
namespace {

void ExpectNear(const glm::vec3& a, const glm::vec3& b, float tolerance = 1e-3f) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
  EXPECT_NEAR(a.z, b.z, tolerance);
}

// Casting a counter works only while the enumerators run from 0 to kEaseCount - 1 without gaps.
std::vector<Ease> AllEases() {
  std::vector<Ease> all;
  for (int i = 0; i < kEaseCount; ++i) all.push_back(static_cast<Ease>(i));
  return all;
}

TEST(Ease, EveryEaseStartsAtZeroAndEndsAtOne) {
  for (Ease ease : AllEases()) {
    SCOPED_TRACE(std::string(EaseName(ease)));
    EXPECT_FLOAT_EQ(EvaluateEase(ease, 0.0f), 0.0f);
    EXPECT_FLOAT_EQ(EvaluateEase(ease, 1.0f), 1.0f);
    // Progress outside [0, 1] is clamped.
    EXPECT_FLOAT_EQ(EvaluateEase(ease, -0.5f), 0.0f);
    EXPECT_FLOAT_EQ(EvaluateEase(ease, 3.0f), 1.0f);
    // Continuous at both ends.
    EXPECT_NEAR(EvaluateEase(ease, 1e-4f), 0.0f, 2e-2f);
    EXPECT_NEAR(EvaluateEase(ease, 1.0f - 1e-4f), 1.0f, 2e-2f);
  }
  // A value-initialised enum is zero, so Linear has to remain the enumerator with value 0.
  EXPECT_EQ(Ease{}, Ease::Linear);
}

TEST(Ease, ShapesAtKnownPoints) {
  struct Row {
    Ease ease;
    float t;
    float value;
  };
  // The values follow from the usual formulas. InExpo at 0.9 is 2^(10 * 0.9 - 10) = 0.5, InCirc at
  // 0.6 is 1 - sqrt(1 - 0.36) = 0.2, and OutBounce first touches 1 at t = 1 / 2.75.
  const std::vector<Row> rows = {
      {Ease::Linear, 0.3f, 0.3f},
      {Ease::InQuad, 0.5f, 0.25f},
      {Ease::OutQuad, 0.5f, 0.75f},
      {Ease::InCubic, 0.5f, 0.125f},
      {Ease::OutCubic, 0.5f, 0.875f},
      {Ease::InQuart, 0.5f, 0.0625f},
      {Ease::InQuint, 0.5f, 0.03125f},
      {Ease::InSine, 1.0f / 3.0f, 1.0f - 0.8660254f},
      {Ease::OutSine, 1.0f / 3.0f, 0.5f},
      {Ease::InExpo, 0.9f, 0.5f},
      {Ease::OutExpo, 0.1f, 0.5f},
      {Ease::InCirc, 0.6f, 0.2f},
      {Ease::OutBounce, 1.0f / 2.75f, 1.0f},
      {Ease::InBounce, 1.0f - 1.0f / 2.75f, 0.0f},
  };
  for (const Row& row : rows) {
    EXPECT_NEAR(EvaluateEase(row.ease, row.t), row.value, 1e-5f) << EaseName(row.ease);
  }
  // The in-out eases are symmetric about the middle.
  for (Ease ease : AllEases()) {
    const std::string_view name = EaseName(ease);
    if (name.substr(0, 5) != "InOut") continue;
    EXPECT_NEAR(EvaluateEase(ease, 0.5f), 0.5f, 1e-5f) << name;
    // Symmetry about the middle means f(t) + f(1 - t) = 1.
    EXPECT_NEAR(EvaluateEase(ease, 0.2f) + EvaluateEase(ease, 0.8f), 1.0f, 1e-5f) << name;
  }
  // Back eases overshoot; polynomial ones never leave [0, 1].
  EXPECT_LT(EvaluateEase(Ease::InBack, 0.3f), 0.0f);
  EXPECT_GT(EvaluateEase(Ease::OutBack, 0.7f), 1.0f);
  EXPECT_GT(EvaluateEase(Ease::OutElastic, 0.1f), 1.0f);
}

TEST(Ease, EveryEaseHasAUniqueContentName) {
  // The null pointer carries only the type Ease, which selects the overload; it points to no
  // object.
  const auto& names = DuckrailEnumNames(static_cast<Ease*>(nullptr));
  ASSERT_EQ(names.size(), static_cast<std::size_t>(kEaseCount));
  std::set<std::string_view> seen;
  for (Ease ease : AllEases()) {
    // insert() reports false in second when the name is already present, which exposes duplicates.
    EXPECT_TRUE(seen.insert(EaseName(ease)).second) << EaseName(ease);
  }
  EXPECT_EQ(EaseName(Ease::OutQuad), "OutQuad");
}

class TweenTest : public ::testing::Test {
 protected:
  // The constructor body runs after the members are built. Engine is declared first because
  // CreateObject for the duck needs it, and tweens are installed before any test creates one.
  TweenTest() { InstallTweens(engine); }
  Engine engine;
  SceneObject& duck = CreateObject("Duck");
  Transform& t = duck.GetTransform();
};

TEST_F(TweenTest, MovesTheWorldPositionOverTheDurationInGameTime) {
  const TweenHandle h = Tween::Move(t, {10, 0, 0}, 1.0f);
  EXPECT_TRUE(h.IsActive());
  EXPECT_TRUE(Tween::IsTweening(duck));
  for (float x : {2.5f, 5.0f, 7.5f}) {
    engine.Step(0.25f);
    ExpectNear(t.Position(), {x, 0, 0});
  }
  engine.Step(0.25f);
  ExpectNear(t.Position(), {10, 0, 0});
  EXPECT_FALSE(h.IsActive());
  EXPECT_EQ(Tween::ActiveCount(), 0);
  // A further step after completion must neither overshoot nor move the object again.
  engine.Step(0.25f);
  ExpectNear(t.Position(), {10, 0, 0});
}

TEST_F(TweenTest, EasingShapesTheWayAndWorldTargetsHoldUnderAParent) {
  SceneObject& carrier = CreateObject("Carrier");
  carrier.GetTransform().SetPosition({0, 5, 0});
  carrier.GetTransform().SetRotation(Euler(0, 90, 0));
  carrier.GetTransform().SetLocalScale(glm::vec3(2));
  t.SetParent(&carrier.GetTransform(), false);
  // The start is read after parenting, so the expectation holds whatever the new parent did to the
  // world position.
  const glm::vec3 start = t.Position();
  Tween::Move(duck, {4, 5, 8}, 2.0f, Ease::OutQuad);
  engine.Step(0.25f);
  engine.Step(0.25f);
  engine.Step(0.25f);
  engine.Step(0.25f);
  // Four steps of 0.25 are half of the two seconds, and OutQuad at 0.5 gives 0.75 of the way.
  const glm::vec3 expected = start + (glm::vec3(4, 5, 8) - start) * 0.75f;
  ExpectNear(t.Position(), expected);
  for (int i = 0; i < 4; ++i) engine.Step(0.25f);
  ExpectNear(t.Position(), {4, 5, 8});
}

TEST_F(TweenTest, StandsStillWhileTimeIsFrozenAndLeavesOtherMoversAlone) {
  Tween::Move(t, {0, 0, 10}, 1.0f);
  engine.Step(0.25f);
  Time::SetScale(0.0f);
  engine.Step(0.25f);
  ExpectNear(t.Position(), {0, 0, 2.5f});
  t.SetPosition({1, 1, 1});
  engine.Step(0.25f);
  // With time frozen the tween does not even rewrite its last position, so the value set from
  // outside stands.
  ExpectNear(t.Position(), {1, 1, 1});
  Time::SetScale(1.0f);
  engine.Step(0.25f);
  // The tween resumes from its own progress, now 0.5, and its original start. The outside position
  // (1, 1, 1) is overwritten, not used as a new start.
  ExpectNear(t.Position(), {0, 0, 5});
}

TEST_F(TweenTest, KillStopsOneObjectsTweensWhereTheyStand) {
  SceneObject& other = CreateObject("Other");
  bool completed = false;
  Tween::Move(t, {8, 0, 0}, 1.0f).OnComplete([&] { completed = true; });
  Tween::Move(t, {8, 0, 0}, 2.0f);
  const TweenHandle kept = Tween::Move(other, {0, 8, 0}, 1.0f);
  engine.Step(0.25f);
  // Kill returns how many tweens it ended: both of the duck's, but not the one on the other
  // object.
  EXPECT_EQ(Tween::Kill(duck), 2);
  EXPECT_FALSE(Tween::IsTweening(duck));
  EXPECT_TRUE(kept.IsActive());
  const glm::vec3 stopped = t.Position();
  for (int i = 0; i < 4; ++i) engine.Step(0.25f);
  ExpectNear(t.Position(), stopped);
  // Killing is not completing, so the callback stays silent even after the duration has passed.
  EXPECT_FALSE(completed);
  ExpectNear(other.GetTransform().Position(), {0, 8, 0});
  EXPECT_EQ(Tween::Kill(duck), 0);
}

TEST_F(TweenTest, KillAllEndsEveryTween) {
  SceneObject& other = CreateObject("Other");
  Tween::Move(t, {8, 0, 0}, 1.0f);
  const TweenHandle h = Tween::Move(other, {0, 8, 0}, 1.0f);
  engine.Step(0.25f);
  EXPECT_EQ(Tween::KillAll(), 2);
  EXPECT_EQ(Tween::ActiveCount(), 0);
  EXPECT_FALSE(h.IsActive());
  engine.Step(0.25f);
  // A quarter of the way to 8 is 2; killing neither jumps to the target nor returns to the start.
  ExpectNear(t.Position(), {2, 0, 0});
  ExpectNear(other.GetTransform().Position(), {0, 2, 0});

  // A single handle can be killed too; a fresh tween after KillAll runs normally.
  const TweenHandle again = Tween::Move(t, {2, 0, 4}, 1.0f);
  again.Kill();
  EXPECT_FALSE(again.IsActive());
  Tween::Move(t, {2, 0, 4}, 0.5f);
  engine.Step(0.25f);
  // The new tween starts at (2, 0, 0), where the killed one left the object, and half of its 0.5
  // seconds brings z to 2.
  ExpectNear(t.Position(), {2, 0, 2});
}

TEST_F(TweenTest, TweenOfADestroyedObjectStopsSilently) {
  const TweenHandle h = Tween::Move(t, {8, 0, 0}, 1.0f);
  engine.Step(0.25f);
  // Capture begins before the destruction, so any complaint about the lost target would be seen.
  LogCapture log;
  Destroy(duck);
  engine.Step(0.25f);
  engine.Step(0.25f);
  EXPECT_FALSE(h.IsActive());
  EXPECT_EQ(Tween::ActiveCount(), 0);
  EXPECT_TRUE(log.Lines().empty());
}

TEST_F(TweenTest, CompletionCallbackRunsOnceAndMayChainAnotherTween) {
  int calls = 0;
  Tween::Move(t, {4, 0, 0}, 0.5f).OnComplete([&] {
    ++calls;
    Tween::Move(t, {4, 4, 0}, 0.5f);
  });
  engine.Step(0.25f);
  engine.Step(0.25f);
  EXPECT_EQ(calls, 1);
  // The chained tween was created during this step but has not advanced yet, so y is still 0.
  ExpectNear(t.Position(), {4, 0, 0});
  engine.Step(0.25f);
  ExpectNear(t.Position(), {4, 2, 0});
  engine.Step(0.25f);
  engine.Step(0.25f);
  // The chained tween has no callback of its own, so its completion leaves the count at one.
  EXPECT_EQ(calls, 1);
  ExpectNear(t.Position(), {4, 4, 0});
}

TEST_F(TweenTest, ZeroDurationJumpsAndTheLaterTweenWins) {
  Tween::Move(t, {3, 0, 0}, 0.0f);
  engine.Step(0.1f);
  ExpectNear(t.Position(), {3, 0, 0});

  Tween::Move(t, {3, 10, 0}, 1.0f);
  Tween::Move(t, {3, 0, 10}, 1.0f);
  engine.Step(0.25f);
  // Both tweens run and each sets the whole position. The later one writes last, so y stays at 0
  // instead of reaching 2.5.
  ExpectNear(t.Position(), {3, 0, 2.5f});
}

// Moves its object in OnUpdate, and records where it is in OnLateUpdate.
class Mover : public Behaviour {
 public:
  glm::vec3 seenLate{0.0f};
  void OnUpdate() override { GetTransform().SetPosition({-1, -1, -1}); }
  void OnLateUpdate() override { seenLate = GetTransform().Position(); }
};

TEST_F(TweenTest, TweensAdvanceAfterUpdatesAndBeforeLateUpdates) {
  // Mover sets (-1, -1, -1) in every update, so seenLate shows whether the tween wrote after it.
  auto& mover = duck.AddComponent<Mover>();
  Tween::Move(t, {0, 0, 4}, 1.0f);
  engine.Step(0.25f);
  // The start was taken when the tween was made, not where OnUpdate put the object.
  ExpectNear(mover.seenLate, {0, 0, 1});
}

// This test uses no fixture, so InstallTweens is never called on its engine.
TEST(TweenWithoutSystem, DoesNothingAndDoesNotCrash) {
  Engine engine;
  SceneObject& duck = CreateObject("Duck");
  const TweenHandle h = Tween::Move(duck, {1, 1, 1}, 1.0f);
  EXPECT_FALSE(h.IsActive());
  engine.Step(0.5f);
  ExpectNear(duck.GetTransform().Position(), {0, 0, 0});
  EXPECT_EQ(Tween::KillAll(), 0);
}

}  // namespace
}  // namespace duckrail
