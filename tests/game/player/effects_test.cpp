/*
 * Checks the camera shake and the effect player on objects the tests build themselves, after the
 * fixture has started the game and reset its scene. Time moves only through explicit steps of a
 * 60th of a second, so each check reads the state between two frames.
 */
#include <gtest/gtest.h>

#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/render/particles.h"
#include "game/player/camera_shake.h"
#include "game/player/vfx_manager.h"
#include "tests/support/scene_fixture.h"

namespace duckrail {
namespace {

constexpr float kFrame = 1.0f / 60.0f;

class EffectsTest : public SceneFixture {
 protected:
  void SetUp() override {
    Game();
    GetEngine().ResetScene();
  }
};

TEST_F(EffectsTest, ShakeStaysWithinItsMagnitudeAndEndsExactlyAtRest) {
  CameraShake& shake = CreateObject("Pivot").AddComponent<CameraShake>();
  Transform& pivot = shake.GetTransform();
  const glm::vec3 rest{0.3f, -0.2f, 0.7f};
  pivot.SetLocalPosition(rest);
  shake.ShakeCamera(0.15f, 0.4f);
  bool moved = false;
  for (int frame = 0; frame < 8; ++frame) {
    const glm::vec3 p = pivot.LocalPosition();
    // Shaken around its rest position, never dropped to local (0, 0).
    EXPECT_LE(std::abs(p.x - rest.x), 0.4f + 1e-6f);
    EXPECT_LE(std::abs(p.y - rest.y), 0.4f + 1e-6f);
    EXPECT_EQ(p.z, rest.z);
    moved = moved || p.x != rest.x;
    // Four steps have run, so this hit restarts 0.15 s of shaking at about 0.067 s and ends it
    // near 0.217 s. It lands while the pivot is displaced: taking that position as the new rest
    // would fail the exact comparison below.
    if (frame == 4) shake.ShakeCamera(0.15f, 0.4f);  // a second hit 0.07 s later
    Step(kFrame);
  }
  EXPECT_TRUE(moved);
  // Eight frames plus 0.2 s make about 0.33 s, past the end of both shakes.
  StepSeconds(0.2f, kFrame);
  EXPECT_EQ(pivot.LocalPosition(), rest);
  EXPECT_FALSE(shake.IsRoutineRunning("Shake"));
}

TEST_F(EffectsTest, TheNewestEffectPlayerTakesTheSlotAndPlaysWhereAsked) {
  auto make = [](const char* name) -> VfxManager& {
    SceneObject& root = CreateObject(name);
    auto& vfx = root.AddComponent<VfxManager>();
    vfx.duckExplosion =
        &CreateObject("Explosion", &root.GetTransform()).AddComponent<ParticleSystem>();
    vfx.bulletDecal = &CreateObject("Decal", &root.GetTransform()).AddComponent<ParticleSystem>();
    return vfx;
  };
  VfxManager& first = make("First");
  VfxManager& second = make("Second");
  EXPECT_EQ(VfxManager::instance.Get(), &second);
  // Taken before the step, because the plain reference to the first player dangles once its
  // component is gone.
  Ref<VfxManager> firstRef = &first;
  Step(kFrame);
  EXPECT_FALSE(firstRef.IsLive());
  second.PlayDuckExplosion({1, 2, 3});
  EXPECT_EQ(second.duckExplosion->GetTransform().Position(), glm::vec3(1, 2, 3));
  EXPECT_TRUE(second.duckExplosion->IsPlaying());
  second.PlayBulletDecal({0, 1, 0}, {0, 0, -1});
  EXPECT_NEAR(glm::length(second.bulletDecal->GetTransform().Forward() - glm::vec3(0, 0, -1)), 0.0f,
              1e-5f);
  second.PlayWaterSplash({0, 0, 0});  // no splash effect set: nothing happens
}

}  // namespace
}  // namespace duckrail
