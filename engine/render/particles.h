// Particle effects: data-driven bursts of camera-facing billboards (feathers, splashes, bullet
// marks, egg splats, muzzle flashes).
//
// A system emits from its object: a burst of `burstCount` particles when played, and
// optionally `emissionRate` particles per second for `duration` seconds (repeating when
// `looping`). Each particle gets a lifetime, speed, size, rotation and start colour picked
// from the given ranges, a direction from the emission shape (shapes point along the object's
// +z), then falls with gravity, slows with drag, and changes size and colour over its life.
// The simulation runs in the late update on game time, with or without a renderer, and draws
// from the system's own seeded generator, so it neither disturbs nor depends on the game's
// shared random sequence.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/behaviour.h"

namespace duckrail {

/// Where particles start and which way they fly (along the object's +z for the cone).
enum class ParticleShape {
  /// From the object's position in every direction.
  Point,
  /// From inside a sphere of `radius`, outwards.
  Sphere,
  /// From inside the half sphere in front of the object (+z), outwards.
  Hemisphere,
  /// From a disc of `radius` facing +z, within `angle` degrees of +z.
  Cone,
  /// From a ring of `radius` in the object's x-y plane, outwards in that plane.
  Circle,
};

/// What a particle looks like on screen.
enum class ParticleLook { Square, Disc };

/// Whether live particles follow the system's object or stay where they were emitted.
enum class ParticleSpace { World, Local };

/// One live particle.
struct Particle {
  /// World position (object-space position when the system simulates in local space).
  glm::vec3 position{0.0f};
  glm::vec3 velocity{0.0f};
  float age = 0.0f;
  float lifetime = 1.0f;
  float startSize = 0.1f;
  /// Degrees about the view axis.
  float rotation = 0.0f;
  float angularVelocity = 0.0f;
  glm::vec4 startColor{1.0f};
};

/// A burst emitter of billboard particles.
class ParticleSystem : public Behaviour {
 public:
  /// Emits as soon as the system is first updated.
  bool playOnAwake = false;
  /// Particles emitted at once by each Play().
  int burstCount = 20;
  /// Particles per second while playing (0: bursts only).
  float emissionRate = 0.0f;
  /// Seconds a play lasts (the span of rate emission).
  float duration = 1.0f;
  /// Starts again after `duration`, bursting again.
  bool looping = false;
  /// Ranges [min, max] picked per particle: seconds, units per second, world units, degrees,
  /// degrees per second.
  glm::vec2 lifetime{0.6f, 1.0f};
  glm::vec2 speed{2.0f, 4.0f};
  glm::vec2 size{0.1f, 0.2f};
  glm::vec2 rotation{0.0f, 0.0f};
  glm::vec2 angularVelocity{0.0f, 0.0f};
  /// Size multiplier at birth and at death (linear in between).
  glm::vec2 sizeOverLife{1.0f, 1.0f};
  /// Start colours; each particle takes one at random (white when empty).
  std::vector<glm::vec4> startColors;
  /// Colour multiplier over life: keys spread evenly from birth to death (none = white).
  std::vector<glm::vec4> colorOverLife;
  /// Multiplies world gravity (9.81 units per second squared downwards).
  float gravity = 0.0f;
  /// Fraction of speed lost per second.
  float drag = 0.0f;
  ParticleShape shape = ParticleShape::Sphere;
  float radius = 0.1f;
  /// Half-angle of the cone in degrees.
  float angle = 25.0f;
  ParticleLook look = ParticleLook::Disc;
  ParticleSpace simulationSpace = ParticleSpace::World;
  /// Cap on live particles.
  int maxParticles = 500;
  /// Seed of the system's generator (0: one made from the system's creation order), taken at
  /// the first emission.
  int seed = 0;

  void OnCreate() override;
  void OnLateUpdate() override;

  /// Starts a play: emits the burst now. Playing again while playing restarts the play
  /// (another burst) and keeps the particles already alive.
  void Play();
  /// Stops emitting; live particles finish their lives.
  void Stop();
  /// Stops and removes every live particle.
  void Clear();
  /// True from Play() until it is stopped (or its play ends) and its last particle has died.
  bool IsPlaying() const;
  /// True while it emits (within a play's duration, or looping).
  bool IsEmitting() const { return emitting_; }
  /// Emits `count` particles now.
  void Emit(int count);
  /// Advances the simulation by `dt` seconds (the late update does this with game time).
  void Simulate(float dt);

  const std::vector<Particle>& Particles() const { return particles_; }
  int ParticleCount() const { return static_cast<int>(particles_.size()); }
  /// The world position of a live particle.
  glm::vec3 WorldPosition(const Particle& p) const;
  /// The size of a live particle now.
  float CurrentSize(const Particle& p) const;
  /// The colour of a live particle now.
  glm::vec4 CurrentColor(const Particle& p) const;

 private:
  void SeedOnce();
  float Pick(const glm::vec2& range);
  void EmitOne();

  std::vector<Particle> particles_;
  std::mt19937 random_;
  bool emitting_ = false;
  bool seeded_ = false;
  std::uint32_t creationIndex_ = 0;
  bool awakeDone_ = false;
  float playTime_ = 0.0f;
  float rateCarry_ = 0.0f;
};

}  // namespace duckrail
