/*
 * Checks that clips pose a small object hierarchy at the right moments, and that clips, curves and
 * gradients load from JSON templates or fail with a message naming the faulty place. The fixture
 * tests call Play, advance the engine in chosen time steps and compare transforms with values
 * worked out from the keys. The first step after Play shows the start pose without adding its own
 * time, so the sums of steps leave it out. The content tests register the component types first,
 * then write templates to a temporary content folder, load them, and spawn or inspect the log.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/anim/animation_curve.h"
#include "engine/anim/animator.h"
#include "engine/anim/gradient.h"
#include "engine/anim/register.h"
#include "engine/content/component_types.h"
#include "engine/content/templates.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/math.h"
#include "engine/core/time.h"
#include "tests/support/test_helpers.h"

namespace duckrail {
namespace {

using testing::ExpectNear;
using testing::TempContent;

using ::testing::HasSubstr;

void ExpectNear(const glm::vec3& a, const glm::vec3& b, float tolerance = 1e-3f) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
  EXPECT_NEAR(a.z, b.z, tolerance);
}

// A component with a curve and a gradient field, to read them from content files.
class Styled : public Component {
 public:
  // The content tests bind both fields by member pointer when they register the type, so the class
  // needs no parsing code of its own.
  AnimationCurve curve;
  Gradient gradient;
};

// The path is relative to the animator's object, with names joined by slashes; an empty path means
// that object itself. Keys are given as time in seconds and value.
AnimationTrack Track(std::string path, TrackProperty property, std::vector<TrackKey> keys,
                     TrackInterpolation interpolation = TrackInterpolation::Linear) {
  AnimationTrack track;
  track.path = std::move(path);
  track.property = property;
  track.interpolation = interpolation;
  track.keys = std::move(keys);
  return track;
}

// A duck-like rig: root (animator) / Body / Wing, with a looping "Flap" (wing rotation and
// root height) and a one-shot "Grow" (body scale) of two seconds.
class AnimatorTest : public ::testing::Test {
 protected:
  // The transforms are filled in here because they hang off root, which is initialized earlier as
  // a member. Both clips are complete before they are copied into the animator's states.
  AnimatorTest() {
    InstallAnimators(engine);
    body = &CreateObject("Body", &root.GetTransform()).GetTransform();
    wing = &CreateObject("Wing", body).GetTransform();
    animator = &root.AddComponent<Animator>();
    AnimationClip flap{"Flap", 1.0f, true, {}};
    flap.tracks.push_back(Track("Body/Wing", TrackProperty::LocalRotation,
                                {{0, {0, 0, 0}}, {0.5f, {0, 0, 90}}, {1, {0, 0, 0}}}));
    // The wing angle is the same at 0.25 s and 0.75 s, so the rising height is what tells the two
    // halves of the cycle apart.
    flap.tracks.push_back(
        Track("", TrackProperty::LocalPosition, {{0, {0, 0, 0}}, {1, {0, 2, 0}}}));
    // A length of 0 leaves the duration to the last key, here 2 s.
    AnimationClip grow{"Grow", 0.0f, false, {}};
    grow.tracks.push_back(
        Track("Body", TrackProperty::LocalScale, {{0, {1, 1, 1}}, {2, {3, 3, 3}}}));
    animator->states = {flap, grow};
  }

  // The local angle leaves out any rotation of Body or the root.
  float WingAngle() const { return wing->LocalEulerAngles().z; }

  // Declaration order matters: the engine has to be constructed before root's initializer creates
  // an object, and it is destroyed after the other members.
  Engine engine;
  SceneObject& root = CreateObject("Duck");
  Transform* body = nullptr;
  Transform* wing = nullptr;
  Animator* animator = nullptr;
};

TEST_F(AnimatorTest, PlayPosesDescendantsAndLoopsWithGameTime) {
  animator->Play("Flap");
  EXPECT_TRUE(animator->IsPlaying("Flap"));
  struct Row {
    float dt;
    float angle;
    float height;
  };
  // The first frame shows the state's start; then time runs and wraps at 1 second.
  const std::vector<Row> rows = {
      {0.1f, 0, 0}, {0.25f, 45, 0.5f}, {0.25f, 90, 1.0f}, {0.25f, 45, 1.5f}, {0.3f, 9, 0.1f}};
  // State times after the steps are 0, 0.25, 0.5, 0.75 and 1.05 s. The last wraps to 0.05 s, where
  // the wing has turned 0.05 / 0.5 * 90 = 9 degrees and the height is 0.05 * 2 = 0.1.
  for (const Row& row : rows) {
    engine.Step(row.dt);
    EXPECT_NEAR(WingAngle(), row.angle, 1e-2f);
    EXPECT_NEAR(root.GetTransform().LocalPosition().y, row.height, 1e-3f);
  }
  // Normalized time is not wrapped for a looping state: one full cycle plus 0.05 reads as 1.05.
  EXPECT_NEAR(animator->NormalizedTime(), 1.05f, 1e-4f);
}

TEST_F(AnimatorTest, OneShotStateHoldsItsLastPoseAndStartsWhereAsked) {
  // The last argument is a start point as a fraction of the clip: 0.5 of 2 s starts at 1 s, where
  // the scale is 2.
  animator->Play("Grow", -1, 0.5f);
  engine.Step(0.1f);
  ExpectNear(body->LocalScale(), glm::vec3(2));  // half of the 2-second clip, this frame
  engine.Step(0.25f);
  // At 1.25 s the scale is 1 + 1.25 = 2.25, as it grows by 1 per second.
  ExpectNear(body->LocalScale(), glm::vec3(2.25f));
  // Three more steps bring the time to 2.15 s, past the last key, so the pose stays at 3 while
  // normalized time goes on to 1.075.
  for (int i = 0; i < 3; ++i) engine.Step(0.3f);
  ExpectNear(body->LocalScale(), glm::vec3(3));
  EXPECT_GT(animator->NormalizedTime(), 1.0f);

  // Switching keeps what the new state does not animate; an unknown state changes nothing.
  animator->Play("Flap", 0);
  // This step shows Flap's start at time 0. Flap has no track for Body, so the scale left by Grow
  // stays.
  engine.Step(0.25f);
  ExpectNear(body->LocalScale(), glm::vec3(3));
  LogCapture log;
  animator->Play("Swim");
  EXPECT_TRUE(log.Contains("warning: animator on \"Duck\" has no state \"Swim\""));
  EXPECT_TRUE(animator->IsPlaying("Flap"));
  engine.Step(0.25f);
  // 45 degrees means Flap went on from 0 to 0.25 s; had the unknown name restarted it, the angle
  // would be 0.
  EXPECT_NEAR(WingAngle(), 45.0f, 1e-2f);
}

TEST_F(AnimatorTest, DisabledOrInactiveAnimatorLeavesTransformsAlone) {
  animator->Play("Flap");
  engine.Step(0.1f);
  engine.Step(0.25f);
  ASSERT_NEAR(WingAngle(), 45.0f, 1e-2f);

  animator->SetEnabled(false);
  // An angle that Flap would overwrite on the next step if the animator were still writing.
  wing->SetLocalEulerAngles({0, 0, 10});
  engine.Step(0.25f);
  EXPECT_NEAR(WingAngle(), 10.0f, 1e-2f);
  // State time stands still while the animator is disabled, not just the pose.
  EXPECT_NEAR(animator->StateTime(), 0.25f, 1e-5f);

  animator->SetEnabled(true);
  // The component is enabled again here, so it is the inactive object alone that must hold the
  // animator back.
  root.SetActive(false);
  engine.Step(0.25f);
  EXPECT_NEAR(WingAngle(), 10.0f, 1e-2f);

  // Back on, it carries on from where it stopped.
  root.SetActive(true);
  // The time goes from 0.25 to 0.5 s, the wing's peak. The two steps spent off are not caught up,
  // and the start pose is not shown again.
  engine.Step(0.25f);
  EXPECT_NEAR(WingAngle(), 90.0f, 1e-2f);
}

TEST_F(AnimatorTest, SpeedAndTimeScaleMoveTheStateTime) {
  animator->Play("Flap");
  engine.Step(0.1f);
  animator->speed = 2.0f;
  // 0.125 s at speed 2 moves the state by 0.25 s, which gives 45 degrees.
  engine.Step(0.125f);
  EXPECT_NEAR(WingAngle(), 45.0f, 1e-2f);
  // A scale of 0 stops game time, so a step of 0.2 s leaves the pose as it was.
  Time::SetScale(0.0f);
  engine.Step(0.2f);
  EXPECT_NEAR(WingAngle(), 45.0f, 1e-2f);
  Time::SetScale(1.0f);
  engine.Step(0.125f);
  EXPECT_NEAR(WingAngle(), 90.0f, 1e-2f);
}

// Moves the wing in OnUpdate and records where it is in OnLateUpdate.
class Meddler : public Behaviour {
 public:
  Transform* target = nullptr;
  // Starts at zero, which matches neither the clip's value nor the one written in OnUpdate, so a
  // late update that never ran would fail the test too.
  glm::vec3 seenLate{0.0f};
  void OnUpdate() override { target->SetLocalPosition({5, 5, 5}); }
  void OnLateUpdate() override { seenLate = target->LocalPosition(); }
};

TEST_F(AnimatorTest, PosesAreWrittenAfterUpdatesAndBeforeLateUpdates) {
  // Both keys hold the same value, so the expected position does not depend on the state time. If
  // poses were written before OnUpdate or after OnLateUpdate, the late update would see 5, 5, 5
  // instead.
  AnimationClip hover{"Hover", 1.0f, true, {}};
  hover.tracks.push_back(
      Track("Body/Wing", TrackProperty::LocalPosition, {{0, {1, 0, 0}}, {1, {1, 0, 0}}}));
  animator->states.push_back(hover);
  auto& meddler = CreateObject("Meddler").AddComponent<Meddler>();
  meddler.target = wing;
  animator->Play("Hover");
  engine.Step(0.1f);
  engine.Step(0.1f);
  ExpectNear(meddler.seenLate, {1, 0, 0});
}

TEST_F(AnimatorTest, MissingOrDetachedTargetsAreSkipped) {
  // The track without a target comes first, to show that it does not stop the one after it.
  AnimationClip broken{"Broken", 1.0f, true, {}};
  broken.tracks.push_back(
      Track("Body/Tail", TrackProperty::LocalPosition, {{0, {0, 0, 0}}, {1, {0, 0, 1}}}));
  broken.tracks.push_back(
      Track("Body/Wing", TrackProperty::LocalPosition, {{0, {0, 0, 0}}, {1, {0, 0, 1}}}));
  animator->states.push_back(broken);
  LogCapture log;
  animator->Play("Broken");
  engine.Step(0.1f);
  engine.Step(0.25f);
  engine.Step(0.25f);
  // Three steps have run, but the missing target is reported once, not once per frame.
  EXPECT_EQ(log.Count("warning: animator on \"Duck\": state \"Broken\" animates \"Body/Tail\", "
                      "which is not there"),
            1);
  // State times were 0, 0.25 and 0.5 s, so the wing is halfway to z = 1.
  ExpectNear(wing->LocalPosition(), {0, 0, 0.5f});

  // The wing knocked off into the scene root is no longer the animator's to move.
  wing->SetParent(nullptr, true);
  // Taken after the detachment, so it is the position the next step must leave alone.
  const glm::vec3 loose = wing->Position();
  engine.Step(0.25f);
  ExpectNear(wing->Position(), loose);
  // There is nothing to compare afterwards: the step must simply run without touching the
  // destroyed transform. The wing survives because it is no longer a child of Body, while the
  // fixture's body pointer must not be used from here on.
  DestroyImmediate(body->Owner());
  engine.Step(0.25f);
}

TEST(AnimatorContent, StatesTracksAndKeysLoadFromTemplates) {
  // The types must be registered before the load, or the template's Animator entry could not be
  // read.
  RegisterAnimationTypes();
  Engine engine;
  InstallAnimators(engine);
  TempContent content;
  // The template covers both key forms, arrays of time and value and objects with named fields,
  // and its default state is the second one, so that picking the first would be noticed.
  content.WriteTemplate("Duck", R"({"components": {"Animator": {"defaultState": "Swim", "states": [
      {"name": "Fly", "loop": true, "tracks": [
        {"path": "Wing", "property": "LocalRotation", "keys": [[0, [0, 0, -30]], [0.5, [0, 0, 30]]]}]},
      {"name": "Swim", "length": 2, "tracks": [
        {"path": "", "property": "LocalPosition", "interpolation": "Step",
         "keys": [{"time": 0, "value": [0, 0, 0]}, {"time": 1, "value": [0, 0, 4]}]}]}]}},
    "children": [{"name": "Wing"}]})");
  const Template* tpl = Templates::Load("Duck");
  ASSERT_NE(tpl, nullptr);
  SceneObject* duck = Spawn(*tpl, {0, 0, 0}, glm::quat(1, 0, 0, 0));
  auto* animator = duck->GetComponent<Animator>();
  ASSERT_NE(animator, nullptr);
  ASSERT_EQ(animator->states.size(), 2u);
  // Fly gives no length, so its last key at 0.5 s sets the duration.
  EXPECT_FLOAT_EQ(animator->states[0].Duration(), 0.5f);
  EXPECT_TRUE(animator->states[0].loop);
  EXPECT_EQ(animator->states[1].tracks[0].interpolation, TrackInterpolation::Step);

  // The default state plays from creation.
  EXPECT_TRUE(animator->IsPlaying("Swim"));
  // Step keys hold until the next key's time.
  for (int i = 0; i < 4; ++i) {
    // The first step adds no time, so the four steps end at 0.9 s, just short of the key at 1 s.
    // Linear keys would already have moved the duck at 0.3 s.
    engine.Step(0.3f);
    ExpectNear(duck->GetTransform().LocalPosition(), {0, 0, 0});
  }
  // 1.2 s is past the second key, so the position jumps to its value.
  engine.Step(0.3f);
  ExpectNear(duck->GetTransform().LocalPosition(), {0, 0, 4});
  animator->Play("Fly", -1, 0.5f);
  engine.Step(0.1f);
  // Half of 0.5 s is 0.25 s, midway between -30 and 30 degrees. The wrap keeps an angle read as
  // just under 360 from failing against 0.
  EXPECT_NEAR(WrapAngle180(duck->GetTransform().Find("Wing")->LocalEulerAngles().z), 0.0f, 1e-2f);
}

TEST(AnimatorContent, CurvesAndGradientsLoadInEachForm) {
  ComponentType<Styled>("Styled")
      .Field("curve", &Styled::curve)
      .Field("gradient", &Styled::gradient);
  Engine engine;
  TempContent content;
  struct Row {
    std::string fields;
    float curveAtHalf;
    glm::vec4 gradientAtHalf;
  };
  // The first row blends red at alpha 0 with blue at alpha 1. The second has flat tangents, whose
  // symmetric curve still passes 0.5 halfway, and separate colour and alpha keys. In the third, a
  // single key makes the curve constant, Fixed mode takes the colour of the next key (black at
  // 0.6) without blending, and alpha is 1 when no alpha keys are given.
  const std::vector<Row> rows = {
      {R"("curve": [[0, 0], [1, 1]], "gradient": [[0, "#ff000000"], [1, "#0000ffff"]])",
       0.5f,
       {0.5f, 0, 0.5f, 0.5f}},
      {R"("curve": [[0, 0, 0, 0], {"time": 1, "value": 1, "inTangent": 0, "outTangent": 0}],
          "gradient": {"colorKeys": [{"time": 0, "color": [0, 1, 0]}],
                       "alphaKeys": [{"time": 0, "alpha": 1}, {"time": 1, "alpha": 0}]})",
       0.5f,
       {0, 1, 0, 0.5f}},
      {R"("curve": [{"time": 0, "value": 2}], "gradient": {"mode": "Fixed",
          "colorKeys": [{"time": 0.4, "color": "#ffffff"}, {"time": 0.6, "color": "#000000"}]})",
       2.0f,
       {0, 0, 0, 1}},
  };
  for (std::size_t i = 0; i < rows.size(); ++i) {
    content.WriteTemplate("Styled " + std::to_string(i),
                          R"({"components": {"Styled": {)" + rows[i].fields + "}}}");
  }
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(rows[i].fields);
    const std::string name = "Styled " + std::to_string(i);
    const Template* tpl = Templates::Load(name);
    ASSERT_NE(tpl, nullptr);
    SceneObject* object = Spawn(*tpl, {0, 0, 0}, glm::quat(1, 0, 0, 0));
    const Styled* styled = object->GetComponent<Styled>();
    EXPECT_NEAR(styled->curve.Evaluate(0.5f), rows[i].curveAtHalf, 1e-5f);
    const glm::vec4 c = styled->gradient.Evaluate(0.5f);
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(c[k], rows[i].gradientAtHalf[k], 1e-2f) << k;
  }
}

TEST(AnimatorContent, FaultsNameTheirPlace) {
  RegisterAnimationTypes();
  // Registered here as well, so that this test does not depend on another one having run before
  // it.
  ComponentType<Styled>("Styled")
      .Field("curve", &Styled::curve)
      .Field("gradient", &Styled::gradient);
  Engine engine;
  TempContent content;
  struct Row {
    std::string components;
    std::string fragment;
  };
  // Left open inside the tracks array; each row that uses it adds a track and closes the brackets.
  const std::string animator = R"("Animator": {"states": [{"name": "A", "tracks": [)";
  // Each fragment is the path to the fault, with array indices from 0, and the start of the
  // message. For keys out of order the path names the later entry: times 1 then 0 are reported at
  // index 1.
  const std::vector<Row> rows = {
      {animator + R"({"property": "Position", "keys": []}]}]})",
       "/components/Animator/states/0/tracks/0/property: expected one of \"LocalPosition\""},
      {animator + R"({"property": "LocalScale", "keys": [[1, [1, 1, 1]], [0, [2, 2, 2]]]}]}]})",
       "/components/Animator/states/0/tracks/0/keys/1: keys must be in time order"},
      {animator + R"({"property": "LocalScale"}]}]})",
       "/components/Animator/states/0/tracks/0: missing \"keys\""},
      {animator + R"({"property": "LocalScale", "keys": [], "paht": "x"}]}]})",
       "/components/Animator/states/0/tracks/0/paht: unknown field of AnimationTrack"},
      {animator + R"({"property": "LocalScale", "keys": [[0, [1, 1]]]}]}]})",
       "/components/Animator/states/0/tracks/0/keys/0/1: expected an array of 3 numbers"},
      {R"("Animator": {"states": [{"name": "A", "lenght": 1}]})",
       "/components/Animator/states/0/lenght: unknown field of AnimationClip"},
      {R"("Styled": {"curve": [[0, 1], [0.5]]})",
       "/components/Styled/curve/1: expected a key [time, value]"},
      {R"("Styled": {"curve": [{"time": 0, "value": 1, "inTangent": 2}]})",
       "/components/Styled/curve/0: give both tangents or neither"},
      {R"("Styled": {"curve": [{"time": 0, "value": 1, "tangent": 2}]})",
       "/components/Styled/curve/0/tangent: unknown field of Keyframe"},
      {R"("Styled": {"curve": [{"time": 0}]})", "/components/Styled/curve/0: missing \"value\""},
      {R"("Styled": {"curve": [[0, 1], {"time": 0.5, "value": 1}, {"time": 0.2, "value": 0}]})",
       "/components/Styled/curve/2: keys must be in time order"},
      {animator + R"({"property": "LocalScale", "keys": [{"value": [1, 1, 1]}]}]}]})",
       "/components/Animator/states/0/tracks/0/keys/0: missing \"time\""},
      {R"("Styled": {"curve": [[1, 0], [0, 1]]})",
       "/components/Styled/curve/1: keys must be in time order"},
      {R"("Styled": {"gradient": {"colourKeys": []}})",
       "/components/Styled/gradient/colourKeys: unknown field of Gradient"},
      {R"("Styled": {"gradient": [[0, "#ff00"]]})",
       "/components/Styled/gradient/0/1: expected a colour"},
      {R"("Styled": {"gradient": {"colorKeys": [{"time": 0}]}})",
       "/components/Styled/gradient/colorKeys/0: missing \"color\""},
      {R"("Styled": {"gradient": {"colorKeys": [{"time": 0, "color": [1, 2]}]}})",
       "/components/Styled/gradient/colorKeys/0/color: expected an array of 4 numbers"},
      {R"("Styled": {"gradient": {"colorKeys": [{"time": 1, "color": "#ffffff"},
                                                {"time": 0, "color": "#000000"}]}})",
       "/components/Styled/gradient/colorKeys/1: keys must be in time order"},
      {R"("Styled": {"gradient": {"alphaKeys": [{"time": 0}]}})",
       "/components/Styled/gradient/alphaKeys/0: missing \"alpha\""},
  };
  for (std::size_t i = 0; i < rows.size(); ++i) {
    content.WriteTemplate("Bad " + std::to_string(i),
                          R"({"components": {)" + rows[i].components + "}}");
  }
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(rows[i].components);
    const std::string name = "Bad " + std::to_string(i);
    // A new capture for each row, so the first line below belongs to this load and not to an
    // earlier one.
    LogCapture log;
    EXPECT_EQ(Templates::Load(name), nullptr);
    // Stops the test here when nothing was logged, since the next line reads the first entry.
    ASSERT_FALSE(log.Lines().empty());
    EXPECT_THAT(log.Lines()[0], HasSubstr(rows[i].fragment));
  }
}

}  // namespace
}  // namespace duckrail
