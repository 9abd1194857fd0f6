// The hunter's gun: every frame it tells GameManager whether the crosshair is over a duck; on
// the shoot control it fires one sphere cast from the view point, at most once per `fireRate`
// seconds. An obstacle takes a bullet mark; anything else that takes shots answers the hit
// itself (`ShotTarget`), and the gun counts the kill, moves the hunter on or has the manager
// check the platform as the answer says.
#pragma once

#include <string>

#include "engine/core/behaviour.h"
#include "engine/core/layer_mask.h"
#include "engine/core/object.h"
#include "engine/physics/physics.h"

namespace duckrail {

class Animator;
class FirstPersonController;
class ParticleSystem;
class SceneObject;
class ShotTarget;
class Transform;
struct ShotOutcome;

/// The weapon on the hunter's object.
class SimpleGun : public Behaviour {
 public:
  /// Tag of the objects that stop shots with a bullet mark.
  static constexpr const char* obstacleTag = "Obstacle";
  /// Tag of the duck parts that light the crosshair.
  static constexpr const char* duckTag = "Duck";

  /// The gun's animations ("Fire").
  Ref<Animator> anim;
  /// Origin and direction of every cast.
  Ref<Transform> viewPoint;
  /// Radius of the cast sphere.
  float weaponSensitivity = 0.5f;
  /// The layers the cast can hit.
  LayerMask weaponLayer = LayerMask::All();
  /// The hunter on the same object; found at the first frame.
  Ref<FirstPersonController> firstPersonController;
  /// The two gun models; one is shown by the level's parity.
  Ref<SceneObject> shotgun;
  Ref<SceneObject> bazooka;
  Ref<ParticleSystem> muzzleFlashShotgun;
  Ref<ParticleSystem> muzzleFlashBazooka;
  /// Maximum length of the cast.
  float range = 1000.0f;
  /// The next shoot-control call is swallowed.
  bool isFirstTime = true;
  /// Ducks killed on the current platform.
  int huntCounter = 0;
  /// The latest crosshair cast's hit.
  RaycastHit crosshairHit;
  /// Minimum seconds between shots.
  float fireRate = 0.33f;
  /// A shot may be fired now.
  bool isShootable = true;

  void OnCreate() override;
  void OnStart() override;
  void OnUpdate() override;

  /// The shoot control's handler: fires when allowed.
  void OnAim(bool state);
  /// One shot: cast and dispatch.
  void Fire();
  /// Ends the cool-down.
  void SetGunShootable();
  /// Resets the kill counter and starts the hunter's move to the next platform.
  void MoveToNextPlatform();
  /// Moves on one second later when the kill counter covers the platform ahead.
  void CheckHuntedDucksOverall();

  /// The shoot button's press binding: OnAim(true).
  /// The shoot control's press; a gun switched off (a menu holds the game) ignores it.
  void OnAimPressed() {
    if (Enabled()) OnAim(true);
  }

 private:
  bool Cast(RaycastHit& hit) const;
  /// A shot into an obstacle: a bullet mark and its sound.
  static void MarkObstacle(const RaycastHit& hit);
  /// What the shot hit: a target on the hit object itself, else the hit object's root when that
  /// takes shots on its parts (null when neither).
  static ShotTarget* FindTarget(SceneObject& object);
  /// The gun's and the hunter's part after a target answered the hit.
  void FollowUp(const ShotOutcome& outcome);
};

}  // namespace duckrail
