// The spinning hunter of the post-level's tapping step: added to the hunter when the carry
// ends, it spins the hunter about its own up axis (faster with every tap) and keeps the hanging
// boss swinging up with small pushes on its pelvis until the throw removes it.
#pragma once

#include "engine/core/behaviour.h"
#include "engine/core/object.h"

namespace duckrail {

class BossDuckCollisionDetection;
class RigidBody;

/// Spins the hunter while the player taps.
class PostLevelCharacterController : public Behaviour {
 public:
  /// Size of each upward push on the boss's pelvis.
  float force = 70.0f;
  /// Spin rate in degrees per second about the hunter's own up axis; each tap lowers it by 50.
  float speed = -300.0f;
  /// The boss's body-part holder.
  Ref<BossDuckCollisionDetection> bossDuckCollisionDetection;
  /// The boss's pelvis.
  Ref<RigidBody> duckPelvis;

  void OnStart() override;
  void OnFixedStep() override;
  /// One upward push on the pelvis.
  void AddForceToPelvis();

 private:
  float turned_ = 0.0f;  // degrees since the last whoosh of the spin
};

}  // namespace duckrail
