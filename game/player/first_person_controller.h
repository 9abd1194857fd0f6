// The hunter: turns the view, the gun pivot and the body as the player drags, and carries the
// hunter along the rails — a one-second hop onto the platform ahead, then a one-second run to
// its end, where the hunter stands and shoots.
#pragma once

#include <vector>

#include <glm/glm.hpp>

#include "engine/anim/animation_curve.h"
#include "engine/core/behaviour.h"
#include "engine/core/object.h"
#include "engine/input/input.h"

namespace duckrail {

class Animator;
class ParticleSystem;
class Platform;
class Transform;

/// The hunter's rail movement and look.
class FirstPersonController : public Behaviour {
 public:
  /// Each accumulated pitch stays within these degrees.
  static constexpr float kMinPitch = -55.0f;
  static constexpr float kMaxPitch = 60.0f;
  /// The gun pivot turns freely while its yaw is within this many degrees of straight ahead;
  /// past it the pivot is set back just inside the limit.
  static constexpr float kYawLimit = 20.0f;
  static constexpr float kYawSnapInside = 0.1f;
  /// The frame time a drag's turn is measured in, whatever the real frame rate.
  static constexpr float kLookFrameTime = 1.0f / 60.0f;
  /// The rig's children by number: the gun holder (its first child is the gun's camera), the
  /// hunter's body, the view pivot with the camera shake.
  static constexpr int kGunHolderChild = 0;
  static constexpr int kBodyChild = 1;
  static constexpr int kViewPivotChild = 2;
  /// The save's key of the player's look speed.
  static constexpr const char* kLookSpeedKey = "LOOK SPEED";

  /// The saved look speed, 1 when none is saved; a damaged value reads as 1, one out of range
  /// as the nearest of 0.25 and 4.
  static float SavedLookSpeed();
  /// Saves the look speed (kept within 0.25 to 4).
  static void SaveLookSpeed(float speed);

  /// The gun's camera; only its pitch is set here.
  Ref<Transform> cameraTransform;
  /// Played when an enemy bullet reaches the hunter.
  Ref<ParticleSystem> eggExplosion;
  /// The gun models, hidden together by DisactiveGuns.
  std::vector<Ref<Transform>> guns;
  /// The hunter's hand.
  Ref<Transform> hand;
  /// The hunter's head model.
  Ref<Transform> hunterHead;
  /// The hunter's body model; turned in yaw.
  Ref<Transform> hunter;
  /// Parent of the body model; turned in pitch.
  Ref<Transform> hunterParent;
  /// The point enemy bullets fly to.
  Ref<Transform> head;
  /// Degrees per pixel (times 60) for the camera and the gun pivot.
  float cameraSensitivity = 15.0f;
  /// Degrees per pixel (times 60) for the body model.
  float hunterSesitivity = 15.0f;
  /// Degrees per pixel (times 60) for the hunter itself and the view pivot.
  float playerSesitivity = 15.0f;
  /// The player's look speed from the settings: it scales all three sensitivities (1 keeps
  /// them as the scene sets them). Read from the save at the first frame.
  float lookSpeed = 1.0f;
  /// This frame's turn for the camera and the gun pivot, in degrees.
  glm::vec2 lookInput{0.0f};
  /// This frame's turn for the body model.
  glm::vec2 hunterLookInput{0.0f};
  /// This frame's turn for the hunter and the view pivot.
  glm::vec2 playerLookInput{0.0f};
  float cameraPitch = 0.0f;
  float hunterPitch = 0.0f;
  float playerPitch = 0.0f;
  /// Where the current run ends.
  glm::vec3 EndPoint{0.0f};
  /// Where the next hop lands.
  glm::vec3 StartPoint{0.0f};
  /// Height above the hop's straight line by the hop's elapsed seconds.
  AnimationCurve jumpCurve;
  /// The platform whose ducks are active: the one ahead of the hunter.
  Ref<Platform> currentPlatform;
  /// Index of the next platform to set up.
  int platformIndex = 0;
  /// The gun pivot; its world yaw stays within 20 degrees of straight ahead.
  Ref<Transform> rotator;
  /// The hunter's animations ("Run", "Idle").
  Ref<Animator> hunterAnim;
  /// A point on the boss duck; the run on the last platform heads for it.
  Ref<Transform> bossDuck;

  void OnStart() override;
  void OnEnable() override;
  void OnDisable() override;

  /// Plays the egg splat.
  void PlayEggExplosion();
  /// Hides every gun model.
  void DisactiveGuns();
  /// Sets up the next rail segment and switches the platform ahead on.
  void SetMovementParams();
  /// The gesture handler: turns the rig by the first finger's movement.
  void GetTouchInput(const std::vector<GestureFinger>& fingers);
  /// Applies this frame's turns within the limits.
  void LookAround();
  /// Starts the hop "MoveToTheStartOfTheTheNextPlatform".
  void StartMovement();
  /// The hop onto the platform ahead.
  Routine MoveToTheStartOfTheTheNextPlatform();
  /// The run to the end of the platform just reached.
  Routine MoveToTheEndOfPlatform();

 private:
  int gestureToken_ = 0;
};

}  // namespace duckrail
