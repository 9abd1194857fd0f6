/*
 * Emits, moves and ages particles, and works out their size and colour for drawing. The late
 * update starts a pending awake play and then calls Simulate, which emits first and integrates
 * second, so new particles already age by that step. Play, Emit and Simulate all reach EmitOne
 * through the cap in Emit. Positions are stored in the space chosen by `simulationSpace`, and
 * WorldPosition converts them when needed.
 */
#include "engine/render/particles.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/constants.hpp>

#include "engine/core/run_state.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"

namespace duckrail {
namespace {

constexpr float kGravity = 9.81f;
// The run's count of particle systems made (an unseeded system's seed).
struct SystemsMade {
  std::uint32_t count = 0;
};

}  // namespace

void ParticleSystem::OnCreate() {
  creationIndex_ = ++RunState::Current().Get<SystemsMade>().count;
}

void ParticleSystem::SeedOnce() {
  if (seeded_) return;
  // Seeded at the first emission, once code or the loader has set `seed`.
  random_.seed(seed != 0 ? static_cast<std::uint32_t>(seed) : 0x5EED0000u + creationIndex_);
  seeded_ = true;
}

void ParticleSystem::OnLateUpdate() {
  // Waiting for the first late update lets fields set after creation take effect before the burst.
  if (playOnAwake && !awakeDone_) {
    awakeDone_ = true;
    Play();
  }
  Simulate(Time::Delta());
}

float ParticleSystem::Pick(const glm::vec2& range) {
  std::uniform_real_distribution<float> d(0.0f, 1.0f);
  return range.x + (range.y - range.x) * d(random_);
}

void ParticleSystem::Play() {
  emitting_ = true;
  playTime_ = 0.0f;
  rateCarry_ = 0.0f;
  Emit(burstCount);
}

void ParticleSystem::Stop() {
  emitting_ = false;
}

void ParticleSystem::Clear() {
  emitting_ = false;
  particles_.clear();
}

bool ParticleSystem::IsPlaying() const {
  return emitting_ || !particles_.empty();
}

void ParticleSystem::Emit(int count) {
  SeedOnce();
  // Particles beyond the cap are dropped, not queued: with 490 alive and a cap of 500, a burst of
  // 20 adds 10.
  for (int i = 0; i < count && static_cast<int>(particles_.size()) < maxParticles; ++i) EmitOne();
}

void ParticleSystem::EmitOne() {
  // The order of the random draws is part of a seeded effect: adding or moving one changes every
  // particle that follows.
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  const auto randomDirection = [&]() {
    // Uniform on the sphere: z uniform in [-1, 1], angle uniform.
    const float z = unit(random_) * 2.0f - 1.0f;
    const float a = unit(random_) * glm::two_pi<float>();
    const float r = std::sqrt(std::max(0.0f, 1.0f - z * z));
    return glm::vec3(r * std::cos(a), r * std::sin(a), z);
  };
  glm::vec3 localPos(0.0f);
  glm::vec3 localDir(0.0f, 0.0f, 1.0f);
  switch (shape) {
    case ParticleShape::Point:
      localDir = randomDirection();
      break;
    case ParticleShape::Sphere:
      localDir = randomDirection();
      // Volume grows with the cube of the distance, so the cube root spreads starts evenly; a draw
      // of 0.125 lands at half the radius.
      localPos = localDir * radius * std::cbrt(unit(random_));
      break;
    case ParticleShape::Hemisphere:
      localDir = randomDirection();
      localDir.z = std::abs(localDir.z);
      localPos = localDir * radius * std::cbrt(unit(random_));
      break;
    case ParticleShape::Cone: {
      const float a = unit(random_) * glm::two_pi<float>();
      // The square root evens out the disc by area; a draw of 0.25 gives half the radius.
      const float r = std::sqrt(unit(random_));
      localPos = glm::vec3(std::cos(a), std::sin(a), 0.0f) * radius * r;
      // Directions spread evenly over the cap within the cone's half-angle.
      const float cosMax = std::cos(glm::radians(std::clamp(angle, 0.0f, 180.0f)));
      const float z = 1.0f - unit(random_) * (1.0f - cosMax);
      const float s = std::sqrt(std::max(0.0f, 1.0f - z * z));
      // Sharing `a` with the start position makes particles lean outwards from their own side of
      // the disc.
      localDir = glm::vec3(s * std::cos(a), s * std::sin(a), z);
      break;
    }
    case ParticleShape::Circle: {
      const float a = unit(random_) * glm::two_pi<float>();
      localDir = glm::vec3(std::cos(a), std::sin(a), 0.0f);
      localPos = localDir * radius;
      break;
    }
  }
  Particle p;
  // The floor keeps age / lifetime from dividing by zero.
  p.lifetime = std::max(1e-3f, Pick(lifetime));
  p.startSize = Pick(size);
  p.rotation = Pick(rotation);
  p.angularVelocity = Pick(angularVelocity);
  if (!startColors.empty()) {
    std::uniform_int_distribution<std::size_t> pick(0, startColors.size() - 1);
    p.startColor = startColors[pick(random_)];
  }
  const float v = Pick(speed);
  if (simulationSpace == ParticleSpace::World) {
    const Transform& t = GetTransform();
    p.position = t.TransformPoint(localPos);
    // Only the rotation acts on the unit direction, so the speed stays v.
    p.velocity = t.Rotation() * localDir * v;
  } else {
    p.position = localPos;
    p.velocity = localDir * v;
  }
  particles_.push_back(p);
}

void ParticleSystem::Simulate(float dt) {
  if (dt <= 0.0f) return;
  if (emitting_) {
    playTime_ += dt;
    if (emissionRate > 0.0f) {
      rateCarry_ += emissionRate * dt;
      // The fraction waits for later steps: at 50 per second and 0.016 s, the carry reaches 0.8
      // and emits none, then 1.6 emits one and keeps 0.6.
      const int n = static_cast<int>(rateCarry_);
      rateCarry_ -= static_cast<float>(n);
      Emit(n);
    }
    if (playTime_ >= duration) {
      if (looping) {
        playTime_ = 0.0f;
        Emit(burstCount);
      } else {
        emitting_ = false;
      }
    }
  }
  glm::vec3 g(0.0f, -kGravity * gravity, 0.0f);
  // Turns world-down into object space, so local particles still fall downwards in a rotated
  // object.
  if (simulationSpace == ParticleSpace::Local) g = glm::inverse(GetTransform().Rotation()) * g;
  // Drag of 2 over 0.1 s keeps 0.8 of the velocity; the floor stops a long step from reversing it.
  const float keep = std::max(0.0f, 1.0f - drag * dt);
  for (Particle& p : particles_) {
    p.age += dt;
    p.velocity = (p.velocity + g * dt) * keep;
    p.position += p.velocity * dt;
    p.rotation += p.angularVelocity * dt;
  }
  std::erase_if(particles_, [](const Particle& p) { return p.age >= p.lifetime; });
}

glm::vec3 ParticleSystem::WorldPosition(const Particle& p) const {
  return simulationSpace == ParticleSpace::World ? p.position
                                                 : GetTransform().TransformPoint(p.position);
}

float ParticleSystem::CurrentSize(const Particle& p) const {
  const float t = std::clamp(p.age / p.lifetime, 0.0f, 1.0f);
  return p.startSize * (sizeOverLife.x + (sizeOverLife.y - sizeOverLife.x) * t);
}

glm::vec4 ParticleSystem::CurrentColor(const Particle& p) const {
  if (colorOverLife.empty()) return p.startColor;
  if (colorOverLife.size() == 1) return p.startColor * colorOverLife.front();
  const float t =
      std::clamp(p.age / p.lifetime, 0.0f, 1.0f) * static_cast<float>(colorOverLife.size() - 1);
  // Capping the index keeps i + 1 valid at the end of life: with three keys, t = 2 gives i = 1 and
  // f = 1, the last key.
  const std::size_t i = std::min(static_cast<std::size_t>(t), colorOverLife.size() - 2);
  const float f = t - static_cast<float>(i);
  return p.startColor * (colorOverLife[i] + (colorOverLife[i + 1] - colorOverLife[i]) * f);
}

}  // namespace duckrail
