/*
 * Exercises a particle system from burst to death, through two clocks: engine.Step runs whole
 * frames, while Simulate advances a single system by an exact time. The fixture makes each system
 * on a fresh object in the active scene, the test sets its public fields, and Play then emits
 * using those values. Fields therefore have to be set before Play, or before the first Step when
 * the system plays on awake. Results are read back as particle counts, raw particles, or the
 * derived size, colour and world position.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/engine.h"
#include "engine/core/math.h"
#include "engine/core/random.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"
#include "engine/render/particles.h"

namespace duckrail::test {
namespace {

class ParticlesTest : public ::testing::Test {
 protected:
  ParticleSystem& Make(glm::vec3 position = glm::vec3(0.0f)) {
    SceneObject& o = ActiveScene().CreateObject("Effect");
    o.GetTransform().SetPosition(position);
    auto& p = o.AddComponent<ParticleSystem>();
    // A fixed seed makes the random speeds, directions and lifetimes repeat, so the range and
    // count checks see the same particles on each run.
    p.seed = 7;
    return p;
  }
  Engine engine;
};

TEST_F(ParticlesTest, PlayBurstsAndTheParticlesLiveTheirLifetime) {
  ParticleSystem& p = Make({1.0f, 2.0f, 3.0f});
  p.burstCount = 30;
  p.lifetime = {0.5f, 1.0f};
  // With no radius, particles start exactly at the object's position, which allows the exact
  // comparison below.
  p.radius = 0.0f;
  EXPECT_FALSE(p.IsPlaying());
  p.Play();
  EXPECT_TRUE(p.IsPlaying());
  ASSERT_EQ(p.ParticleCount(), 30);
  for (const Particle& q : p.Particles()) {
    EXPECT_EQ(q.position, glm::vec3(1.0f, 2.0f, 3.0f));
    EXPECT_GE(q.lifetime, 0.5f);
    EXPECT_LE(q.lifetime, 1.0f);
    EXPECT_GE(glm::length(q.velocity), p.speed.x - 1e-4f);
    EXPECT_LE(glm::length(q.velocity), p.speed.y + 1e-4f);
  }
  engine.Step(0.0f);  // the system starts
  // Six steps make 0.75 s, inside the 0.5 to 1.0 s lifetime range, so some particles have died and
  // others have not.
  for (int i = 0; i < 6; ++i) engine.Step(0.125f);
  EXPECT_GT(p.ParticleCount(), 0);
  EXPECT_LT(p.ParticleCount(), 30);
  // Nine steps in total make 1.125 s, past the longest lifetime.
  for (int i = 0; i < 3; ++i) engine.Step(0.125f);
  EXPECT_EQ(p.ParticleCount(), 0);
  EXPECT_FALSE(p.IsPlaying());

  // Playing again bursts again; playing while alive adds a burst to the live ones.
  p.Play();
  p.Play();
  EXPECT_EQ(p.ParticleCount(), 60);
  p.Stop();
  EXPECT_TRUE(p.IsPlaying());  // until the last one dies
  p.Clear();
  EXPECT_FALSE(p.IsPlaying());
  EXPECT_EQ(p.ParticleCount(), 0);
}

TEST_F(ParticlesTest, GravityDragAndColourAndSizeOverLife) {
  ParticleSystem& p = Make();
  p.burstCount = 1;
  p.speed = {0.0f, 0.0f};
  p.lifetime = {2.0f, 2.0f};
  p.gravity = 1.0f;
  p.size = {0.4f, 0.4f};
  p.sizeOverLife = {1.0f, 0.0f};
  p.startColors = {{1.0f, 0.5f, 0.0f, 1.0f}};
  p.colorOverLife = {{1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 0}};
  p.Play();
  p.Simulate(0.5f);
  // The reference is read again after the second Simulate, so the particle must still be alive
  // then: its age is 1.5 s of a 2 s lifetime.
  const Particle& q = p.Particles().front();
  EXPECT_NEAR(q.velocity.y, -9.81f * 0.5f, 1e-4f);
  EXPECT_LT(q.position.y, 0.0f);
  // A quarter of the life has passed, so the size factor has gone from 1 to 0.75: 0.4 * 0.75 =
  // 0.3.
  EXPECT_NEAR(p.CurrentSize(q), 0.3f, 1e-5f);
  EXPECT_NEAR(p.CurrentColor(q).a, 1.0f, 1e-5f);  // first half: between equal keys
  p.Simulate(1.0f);
  EXPECT_NEAR(p.CurrentColor(q).a, 0.5f, 1e-5f);  // three quarters: halfway to transparent
  EXPECT_NEAR(p.CurrentColor(q).g, 0.5f, 1e-5f);

  ParticleSystem& slowed = Make();
  slowed.burstCount = 1;
  slowed.speed = {10.0f, 10.0f};
  slowed.drag = 0.5f;
  slowed.Play();
  slowed.Simulate(0.1f);
  // Drag takes a linear share per step, 1 - 0.5 * 0.1 = 0.95. An exponential decay would give
  // about 9.512 and miss the tolerance.
  EXPECT_NEAR(glm::length(slowed.Particles().front().velocity), 10.0f * 0.95f, 1e-3f);
}

TEST_F(ParticlesTest, ConesPointAlongTheObjectsForward) {
  ParticleSystem& p = Make();
  p.GetTransform().SetRotation(Euler(0.0f, 90.0f, 0.0f));  // forward = +x
  p.shape = ParticleShape::Cone;
  p.angle = 20.0f;
  p.radius = 0.5f;
  p.burstCount = 200;
  p.Play();
  for (const Particle& q : p.Particles()) {
    // The angle field is measured from the axis to the cone's side, not across the whole cone.
    EXPECT_LE(Angle(q.velocity, kRight), 20.0f + 1e-2f);
    EXPECT_NEAR(q.position.x, 0.0f, 1e-5f);  // the cone's disc lies across its axis
    EXPECT_LE(glm::length(q.position), 0.5f + 1e-5f);
  }
  ParticleSystem& ring = Make();
  ring.shape = ParticleShape::Circle;
  ring.radius = 2.0f;
  ring.burstCount = 50;
  ring.Play();
  for (const Particle& q : ring.Particles()) {
    // Circle places particles on the rim, not inside the disc. The unrotated object faces +z, so
    // the ring and its velocities stay in the xy plane.
    EXPECT_NEAR(glm::length(q.position), 2.0f, 1e-4f);
    EXPECT_NEAR(q.velocity.z, 0.0f, 1e-5f);
  }
}

TEST_F(ParticlesTest, RateEmissionLoopingAndTheCap) {
  ParticleSystem& p = Make();
  p.burstCount = 0;
  p.emissionRate = 10.0f;
  p.duration = 1.0f;
  // Lifetimes far longer than the simulated time mean nothing dies, so the count equals the number
  // emitted.
  p.lifetime = {10.0f, 10.0f};
  p.Play();
  for (int i = 0; i < 20; ++i) p.Simulate(0.1f);
  EXPECT_EQ(p.ParticleCount(), 10);  // one second of emission, then the play ends
  EXPECT_FALSE(p.IsEmitting());

  ParticleSystem& loop = Make();
  loop.burstCount = 3;
  loop.looping = true;
  loop.duration = 0.5f;
  loop.lifetime = {10.0f, 10.0f};
  loop.maxParticles = 10;
  loop.Play();
  // Each finished loop bursts again: 3 from Play, then 6, then 9. The next burst would make 12,
  // but maxParticles cuts it to 10.
  loop.Simulate(0.5f);
  loop.Simulate(0.5f);
  EXPECT_EQ(loop.ParticleCount(), 9);
  loop.Simulate(0.5f);
  EXPECT_EQ(loop.ParticleCount(), 10);
  EXPECT_TRUE(loop.IsEmitting());
}

TEST_F(ParticlesTest, SeededSystemsRepeatAndLeaveTheSharedRandomAlone) {
  const auto run = [&](bool withParticles) {
    Random::Seed(42);
    std::vector<glm::vec3> velocities;
    if (withParticles) {
      ParticleSystem& p = Make();
      p.burstCount = 5;
      p.Play();
      for (const Particle& q : p.Particles()) velocities.push_back(q.velocity);
    }
    // The next shared draw acts as a probe: had the particles drawn from Random, it would differ
    // from the run without them.
    return std::make_pair(Random::Value(), velocities);
  };
  const auto [plain, none] = run(false);
  const auto [first, a] = run(true);
  const auto [second, b] = run(true);
  EXPECT_EQ(plain, first);
  EXPECT_EQ(a, b);
  ASSERT_EQ(a.size(), 5u);
  // Guards against a seed that gives every particle the same velocity, which the equality above
  // would not notice.
  EXPECT_NE(a[0], a[1]);
}

TEST_F(ParticlesTest, LocalSpaceParticlesFollowTheirObject) {
  ParticleSystem& p = Make({0.0f, 0.0f, 0.0f});
  p.simulationSpace = ParticleSpace::Local;
  p.speed = {0.0f, 0.0f};
  p.radius = 0.0f;
  p.burstCount = 1;
  p.Play();
  p.GetTransform().SetPosition({5.0f, 0.0f, 0.0f});
  // A local particle is stored relative to its object, so moving the object after Play carries it
  // along; the world-space one below stays where it was born.
  EXPECT_EQ(p.WorldPosition(p.Particles().front()), glm::vec3(5.0f, 0.0f, 0.0f));

  ParticleSystem& world = Make();
  world.speed = {0.0f, 0.0f};
  world.radius = 0.0f;
  world.burstCount = 1;
  world.Play();
  world.GetTransform().SetPosition({5.0f, 0.0f, 0.0f});
  EXPECT_EQ(world.WorldPosition(world.Particles().front()), glm::vec3(0.0f));
}

TEST_F(ParticlesTest, PlayOnAwakeBurstsInTheFirstFrame) {
  ParticleSystem& p = Make();
  p.playOnAwake = true;
  p.burstCount = 4;
  // Adding the component and setting the flag emit nothing; the burst waits for the first Step,
  // and the second Step must not repeat it.
  EXPECT_EQ(p.ParticleCount(), 0);
  engine.Step(0.01f);
  EXPECT_EQ(p.ParticleCount(), 4);
  engine.Step(0.01f);
  EXPECT_EQ(p.ParticleCount(), 4);
}

}  // namespace
}  // namespace duckrail::test
