#include <gtest/gtest.h>

#include "engine/core/math.h"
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
