// The level's player of shared particle effects: one duck explosion, one bullet mark and one
// water splash, each moved to where it is needed and played again. It also gives a hit its
// feedback: the duck's sound and the hit marker on the crosshair, for every kind of duck.
#pragma once

#include <glm/glm.hpp>

#include "engine/core/behaviour.h"
#include "engine/core/object.h"

namespace duckrail {

class ParticleSystem;

/// The singleton effect player; the newest instance takes the slot.
class VfxManager : public Behaviour {
 public:
  /// The singleton slot.
  static RunRef<VfxManager> instance;

  /// Played where a duck dies.
  Ref<ParticleSystem> duckExplosion;
  /// Played where a shot hits an obstacle, facing along the surface normal.
  Ref<ParticleSystem> bulletDecal;
  /// Played where something falls into water.
  Ref<ParticleSystem> waterSplash;

  void OnCreate() override;
  void OnDestroy() override;

  /// Moves the duck explosion to `position` and plays it.
  void PlayDuckExplosion(const glm::vec3& position);
  /// Moves the bullet mark to `position`, faces it along `normal` and plays it.
  void PlayBulletDecal(const glm::vec3& position, const glm::vec3& normal);
  /// Moves the water splash to `position` and plays it, with the splash sound.
  void PlayWaterSplash(const glm::vec3& position);
  /// The feedback of a shot that struck a duck: its quack when `killed`, else the thud of a
  /// hit, and the hit marker on the crosshair (red for a kill). Every duck kind's hit calls it.
  void PlayDuckHit(bool killed);
};

}  // namespace duckrail
