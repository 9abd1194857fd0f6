#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "engine/core/math.h"
#include "engine/core/screen.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "engine/storage/prefs.h"
#include "game/ui/look_speed_slider.h"
#include "tests/game/game_fixture.h"

namespace duckrail {
namespace {

class FirstPersonControllerTest : public LevelFixture {
 protected:
  /// Drags the mouse by `delta` pixels within one frame of `dt`.
  void Drag(glm::vec2 delta, float dt = kFrame) {
    const glm::vec2 from{150, 520};
    Script().MouseMove(from);
    Script().MouseDown(from);
    Step(dt);
    Script().MouseMove(from + delta);
    Step(dt);
    Script().MouseUp(from + delta);
    Step(dt);
  }
  float Pitch(const Transform& t) { return WrapAngle180(t.LocalEulerAngles().x); }
};

TEST_F(FirstPersonControllerTest, EachPitchSaturatesOnItsOwnAndADragBackActsAtOnce) {
  StartPlaying();
  FirstPersonController& hunter = Hunter();
  hunter.hunterSesitivity = hunter.playerSesitivity * 0.5f;
  const float perPixel = hunter.playerSesitivity * kFrame;
  Drag({0.0f, -40.0f / perPixel});  // finger down the screen: look down by 40
  EXPECT_NEAR(hunter.playerPitch, 40.0f, 1e-3f);
  EXPECT_NEAR(hunter.hunterPitch, 20.0f, 1e-3f);
  Drag({0.0f, -40.0f / perPixel});
  EXPECT_FLOAT_EQ(hunter.playerPitch, 60.0f);
  EXPECT_FLOAT_EQ(hunter.cameraPitch, 60.0f);
  EXPECT_NEAR(hunter.hunterPitch, 40.0f, 1e-3f);
  Drag({0.0f, -40.0f / perPixel});
  EXPECT_FLOAT_EQ(hunter.playerPitch, 60.0f);
  EXPECT_FLOAT_EQ(hunter.hunterPitch, 60.0f);
  Drag({0.0f, 10.0f / perPixel});
  EXPECT_NEAR(hunter.playerPitch, 50.0f, 1e-3f);
  EXPECT_NEAR(Pitch(*hunter.GetTransform().GetChild(2)), 50.0f, 1e-2f);
  EXPECT_NEAR(Pitch(*hunter.cameraTransform), 50.0f, 1e-2f);
  Drag({0.0f, 60.0f / perPixel});
  Drag({0.0f, 60.0f / perPixel});
  EXPECT_FLOAT_EQ(hunter.playerPitch, -55.0f);
  EXPECT_FLOAT_EQ(hunter.cameraPitch, -55.0f);
  EXPECT_NEAR(hunter.hunterPitch, -5.0f, 1e-3f);  // half as fast: not at its limit yet
}

TEST_F(FirstPersonControllerTest, TheSameDragTurnsTheSameAnglesAtAnyFrameRate) {
  // One drag of (100, -60) pixels over a quarter of a second, at three frame rates.
  struct Turn {
    float yaw, pitch, gunYaw;
  };
  std::vector<Turn> turns;
  for (const float fps : {30.0f, 60.0f, 144.0f}) {
    StartPlaying();
    FirstPersonController& hunter = Hunter();
    const float yaw0 = hunter.GetTransform().EulerAngles().y;
    const glm::vec2 from{150, 520};
    const glm::vec2 drag{100.0f, -60.0f};
    const int frames = static_cast<int>(fps / 4.0f);
    Script().MouseMove(from);
    Script().MouseDown(from);
    Step(1.0f / fps);
    for (int i = 1; i <= frames; ++i) {
      Script().MouseMove(from + drag * (static_cast<float>(i) / static_cast<float>(frames)));
      Step(1.0f / fps);
    }
    Script().MouseUp(from + drag);
    Step(1.0f / fps);
    turns.push_back({WrapAngle180(hunter.GetTransform().EulerAngles().y - yaw0), hunter.playerPitch,
                     WrapAngle180(hunter.rotator->EulerAngles().y - yaw0)});
  }
  // Movement × sensitivity in 60 fps frames: 100 px at 14 gives 23.3 degrees.
  EXPECT_NEAR(turns[1].yaw, 100.0f * Hunter().playerSesitivity / 60.0f, 1e-2f);
  EXPECT_NEAR(turns[1].pitch, 60.0f * Hunter().playerSesitivity / 60.0f, 1e-2f);
  for (const Turn& t : turns) {
    EXPECT_NEAR(t.yaw, turns[1].yaw, 1e-2f);
    EXPECT_NEAR(t.pitch, turns[1].pitch, 1e-3f);
    EXPECT_NEAR(t.gunYaw, turns[1].gunYaw, 1e-2f);
  }
}

// The saved look speed scales the turn of a drag; a damaged or absurd save reads sensibly.
TEST_F(FirstPersonControllerTest, TheSavedLookSpeedScalesTheTurnOfADrag) {
  struct Case {
    const char* what;
    std::function<void(Prefs&, const char*)> save;
    float speed;
  };
  const auto number = [](float v) { return [v](Prefs& p, const char* k) { p.SetFloat(k, v); }; };
  const Case cases[] = {
      {"none", [](Prefs&, const char*) {}, 1.0f},
      {"2", number(2.0f), 2.0f},
      {"0.5", number(0.5f), 0.5f},
      {"1000", number(1000.0f), 4.0f},
      {"-3", number(-3.0f), 0.25f},
      {"infinite", number(INFINITY), 1.0f},
      {"a word", [](Prefs& p, const char* k) { p.SetString(k, "fast"); }, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Prefs& prefs = Game().GetPrefs();
    prefs.DeleteKey(FirstPersonController::kLookSpeedKey);
    c.save(prefs, FirstPersonController::kLookSpeedKey);
    StartPlaying();
    FirstPersonController& hunter = Hunter();
    EXPECT_FLOAT_EQ(hunter.lookSpeed, c.speed);
    const float yaw0 = hunter.GetTransform().EulerAngles().y;
    Drag({20.0f, 0.0f});
    EXPECT_NEAR(WrapAngle180(hunter.GetTransform().EulerAngles().y - yaw0),
                20.0f * hunter.playerSesitivity / 60.0f * c.speed, 1e-2f);
  }
  // The slider's scale: 1 in the middle, a quarter and four times at its ends, and back.
  EXPECT_FLOAT_EQ(LookSpeedSlider::SpeedOf(0.5f), 1.0f);
  EXPECT_FLOAT_EQ(LookSpeedSlider::SpeedOf(0.0f), 0.25f);
  EXPECT_FLOAT_EQ(LookSpeedSlider::SpeedOf(1.0f), 4.0f);
  EXPECT_FLOAT_EQ(LookSpeedSlider::SpeedOf(std::nanf("")), 1.0f);
  for (float v : {0.1f, 0.5f, 0.8f})
    EXPECT_NEAR(LookSpeedSlider::PositionOf(LookSpeedSlider::SpeedOf(v)), v, 1e-5f);
  EXPECT_FLOAT_EQ(LookSpeedSlider::PositionOf(-1.0f), 0.5f);
  FirstPersonController::SaveLookSpeed(9.0f);
  EXPECT_FLOAT_EQ(FirstPersonController::SavedLookSpeed(), 4.0f);
}

TEST_F(FirstPersonControllerTest, ADragBehindTheShootTutorialTurnsNothing) {
  LoadLevel();
  FirstPersonController& hunter = Hunter();
  const glm::quat before = hunter.GetTransform().Rotation();
  // The game is frozen until the first press; a drag that begins on it starts the game only
  // from the frame after its press.
  hunter.GetTouchInput({GestureFinger{0, {100, 100}, {80.0f, 40.0f}}});
  EXPECT_FLOAT_EQ(hunter.playerPitch, 0.0f);
  EXPECT_NEAR(glm::dot(before, hunter.GetTransform().Rotation()), 1.0f, 1e-6f);
}

TEST_F(FirstPersonControllerTest, GunPivotStaysWithinTwentyDegreesOfStraightAhead) {
  StartPlaying();
  FirstPersonController& hunter = Hunter();
  struct Case {
    float yaw, turn, expected;
  };
  for (const Case c : {Case{19, 5, 19.9f}, Case{341, -5, 340.1f}, Case{15, 3, 18}, Case{0, -4, 356},
                       Case{30, 5, 19.9f}}) {
    hunter.GetTransform().SetRotation(glm::quat(1, 0, 0, 0));
    hunter.rotator->SetRotation(Euler(0.0f, c.yaw, 0.0f));
    hunter.lookInput = {c.turn, 0.0f};
    hunter.hunterLookInput = {0.0f, 0.0f};
    hunter.playerLookInput = {0.0f, 0.0f};
    hunter.LookAround();
    EXPECT_NEAR(hunter.rotator->EulerAngles().y, c.expected, 1e-3f) << c.yaw << " " << c.turn;
  }
}

// The screen box of every mesh under `root` as `camera` draws it (x and y in pixels); false
// when a corner lies behind the camera.
bool ScreenBox(const Camera& camera, Transform& root, glm::vec2& lo, glm::vec2& hi) {
  lo = glm::vec2(1e9f);
  hi = glm::vec2(-1e9f);
  bool inFront = true;
  for (MeshRenderer* mesh : root.Owner().GetComponentsInChildren<MeshRenderer>()) {
    const MeshData& data = mesh->Mesh();
    for (int corner = 0; corner < 8; ++corner) {
      const glm::vec3 local{corner & 1 ? data.boundsMax.x : data.boundsMin.x,
                            corner & 2 ? data.boundsMax.y : data.boundsMin.y,
                            corner & 4 ? data.boundsMax.z : data.boundsMin.z};
      const glm::vec3 p = camera.WorldToScreen(mesh->GetTransform().TransformPoint(local));
      inFront = inFront && p.z > 0.0f;
      lo = glm::min(lo, glm::vec2(p));
      hi = glm::max(hi, glm::vec2(p));
    }
  }
  return inFront;
}

// Over the whole look range, dragged in any order: the view never rolls, the eye stays 1.6
// above the feet, the gun stays whole in the lower right of the view, and none of the hunter's
// own body is drawn in front of the camera.
TEST_F(FirstPersonControllerTest, TheViewNeverRollsAndTheGunStaysInTheLowerRight) {
  StartPlaying();
  FirstPersonController& hunter = Hunter();
  Transform& gun = *hunter.guns[0]->Owner().GetTransform().Parent();  // the gun pivot's models
  const Camera& gunCamera = *hunter.cameraTransform->Owner().GetComponent<Camera>();
  Transform& eye = *Gun().viewPoint;
  const Camera& view = *eye.Owner().GetComponent<Camera>();
  const glm::vec2 screen = Screen::Size();
  const float perPixel = hunter.playerSesitivity * kFrame;
  // Turns in degrees: right, down, then left (the drag that used to tilt the horizon), then
  // past every limit.
  const std::vector<glm::vec2> turns{{20, 0},   {0, -20},  {-40, 0}, {15, 15},   {225, 0},
                                     {0, -225}, {-450, 0}, {0, 450}, {225, -75}, {-10, 6}};
  for (const glm::vec2 turn : turns) {
    Drag(turn / perPixel);
    SCOPED_TRACE(::testing::Message() << "after a turn of " << turn.x << ", " << turn.y);
    EXPECT_NEAR(eye.Right().y, 0.0f, 1e-4f) << "the view rolled";
    EXPECT_NEAR(eye.Position().y - hunter.GetTransform().Position().y, 1.6f, 1e-4f);
    const float gunYaw = WrapAngle180(hunter.rotator->LocalEulerAngles().y);
    EXPECT_LE(std::abs(gunYaw), 20.0f);
    EXPECT_NEAR(glm::dot(hunter.rotator->Up(), hunter.cameraTransform->Up()), 1.0f, 1e-4f);
    glm::vec2 lo, hi;
    ASSERT_TRUE(ScreenBox(gunCamera, gun, lo, hi));
    EXPECT_GT(lo.x, screen.x * 0.25f);
    EXPECT_LT(hi.y, screen.y * 0.6f);
    EXPECT_GT(hi.x, 0.0f);
    EXPECT_LT(lo.y, screen.y);
    // The gun's middle is on the screen, right of the centre and below it.
    const glm::vec2 middle = (lo + hi) * 0.5f;
    EXPECT_GT(middle.x, screen.x * 0.5f);
    EXPECT_LT(middle.x, screen.x);
    EXPECT_GT(middle.y, 0.0f);
    EXPECT_LT(middle.y, screen.y * 0.5f);
    for (MeshRenderer* part :
         hunter.hunterParent->Owner().GetComponentsInChildren<MeshRenderer>()) {
      glm::vec2 plo, phi;
      const bool ahead = ScreenBox(view, part->GetTransform(), plo, phi);
      EXPECT_FALSE(ahead && phi.x > 0 && plo.x < screen.x && phi.y > 0 && plo.y < screen.y)
          << part->Owner().Name() << " of the hunter's own body is in view";
    }
  }
}

TEST_F(FirstPersonControllerTest, HopLandsOnTheNextStartAndTheRunEndsWhereItsLastStepPutIt) {
  StartPlaying();
  FirstPersonController& hunter = Hunter();
  const glm::vec3 start = PlatformAt(1).startPoint->Position();
  EXPECT_EQ(hunter.StartPoint, start);
  EXPECT_EQ(hunter.EndPoint, PlatformAt(0).endPoint->Position());
  EXPECT_TRUE(PlatformAt(1).Enabled());
  EXPECT_FALSE(PlatformAt(2).Enabled());

  // A frame longer than a second ends each routine on its second step.
  Time::SetMaxFrameTime(2.0f);
  const float dt = 1.5f;
  Step(dt);
  hunter.StartMovement();  // as the gun does, within a frame of that length
  EXPECT_TRUE(log.Contains("platformIndex: 1"));
  EXPECT_TRUE(log.Contains("playerStartPoint: 8 | playerEndPoint: 38"));
  Step(dt);  // the hop's second step lands exactly on the start point; the run's first step
  EXPECT_TRUE(hunter.IsRoutineRunning("MoveToTheEndOfPlatform"));
  EXPECT_EQ(hunter.GetTransform().Position(), start);
  EXPECT_EQ(hunter.currentPlatform.Get(), &PlatformAt(2));
  EXPECT_TRUE(PlatformAt(2).Enabled());
  EXPECT_EQ(hunter.EndPoint, PlatformAt(1).endPoint->Position());
  Step(dt);  // the run ends without snapping to its end
  EXPECT_FALSE(hunter.IsRoutineRunning("MoveToTheEndOfPlatform"));
  EXPECT_EQ(hunter.GetTransform().Position(), start);
}

TEST_F(FirstPersonControllerTest, TheLastLegEndsShortOnTheBarAndWithoutABossAtThePlatformsEnd) {
  StartPlaying();
  FirstPersonController& hunter = Hunter();
  hunter.platformIndex = 3;
  hunter.SetMovementParams();  // platform 3 reached, platform 4 (the last) ahead
  log.Clear();
  hunter.StartMovement();
  EXPECT_TRUE(log.Contains("playerStartPoint: 8 | playerEndPoint: 120.60452"));
  StepSeconds(2.2f, kFrame);
  EXPECT_EQ(hunter.platformIndex, 5);
  EXPECT_EQ(hunter.StartPoint, hunter.EndPoint);
  EXPECT_EQ(hunter.EndPoint, PlatformAt(4).endPoint->Position());
  EXPECT_FALSE(Gm().IsPostLevelStarted);  // no boss beaten: no post-level
  hunter.SetMovementParams();             // beyond the list: nothing
  EXPECT_EQ(hunter.platformIndex, 5);
}

TEST_F(FirstPersonControllerTest, ALevelOfOnePlatformSetsUpNoHop) {
  LoadLevel();
  for (int i = 4; i >= 1; --i) Gm().platforms->pop_back();
  Tap();
  StepSeconds(1.05f, kFrame);
  FirstPersonController& hunter = Hunter();
  EXPECT_EQ(hunter.platformIndex, 1);
  EXPECT_EQ(hunter.EndPoint, PlatformAt(0).endPoint->Position());
  EXPECT_EQ(hunter.StartPoint, hunter.EndPoint);
  EXPECT_FALSE((*ActiveScene().FindByName("Platforms")->GetTransform().GetChild(1))
                   .Owner()
                   .GetComponent<Platform>()
                   ->Enabled());
}

}  // namespace
}  // namespace duckrail
