// The boss ducks of the last platform. Two mini bosses die at the first hit; the main boss,
// twice their size, takes three hits and shows a health bar. Each boss rises to a random point
// high in front of the hunter, swoops at the hunter and throws one bullet when it comes within
// 20 units, then dives away sideways, reappears below and rises again. A hit knocks the main
// boss back as a ragdoll for one second; its death ends the shooting of the level and it
// glides onto the carrier "Boss Duck Holder", where the post-level throw picks it up.
#pragma once

#include <utility>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/content/templates.h"
#include "engine/core/behaviour.h"
#include "engine/core/object.h"
#include "engine/render/material.h"
#include "engine/tween/ease.h"
#include "game/player/shot_target.h"

namespace duckrail {

class Animator;
class BossDuckCollisionDetection;
class DuckRagdollController;
class FirstPersonController;
class MeshRenderer;
class PathHolder;
class SceneObject;
class Transform;
class UiImage;

/// One boss; on the root of the boss's body.
class BossController : public Behaviour, public ShotTarget {
 public:
  /// The two kinds of boss.
  enum class BossType { Mini = 0, Main = 1 };

  /// The easing of the boss's move tweens (linear).
  Ease easeType = Ease::Linear;
  /// Set by the spawner.
  BossType bossType = BossType::Mini;
  /// The template "Bullet", loaded at the first frame (null when absent).
  TemplateRef bulletTemplate{"Bullet"};
  /// The point the boss rises to.
  glm::vec3 HighPosition{0.0f};
  /// The point the boss reappears at after a dive.
  glm::vec3 DownPosition{0.0f};
  /// The point the boss dives to.
  glm::vec3 SidePosition{0.0f};
  /// World z of the boss's fight.
  float Distance = 0.0f;
  /// The hits that beat the main boss and a mini boss.
  static constexpr float kMainHealth = 3.0f;
  static constexpr float kMiniHealth = 1.0f;
  /// The score the main boss's death adds.
  static constexpr int kMainScore = 100;

  /// Hits left.
  float Health = kMainHealth;
  /// 0 and 1 for the mini bosses, 2 for the main boss; the index in `GameManager::bosses`.
  int ID = 0;
  /// How far the last platform is lowered; lowers the rise point.
  float hightOffset = 0.0f;
  /// The swoop target.
  glm::vec3 destination{0.0f};
  /// World units per second along the dead path.
  float speed = 10.0f;
  /// True once the boss follows the dead path.
  bool permission = false;
  /// True once this swoop's bullet has been thrown.
  bool isFired = false;
  /// The animator on the boss's root (state "Death").
  Ref<Animator> anim;
  /// Stops the distance checks.
  bool isFinishible = false;
  /// Set at the main boss's death.
  bool isDead = false;
  /// The dead path ("Boss Path").
  Ref<PathHolder> playerPath;
  /// Distance flown along the dead path.
  float travelledDistance = 0.0f;
  /// The hunter.
  Ref<FirstPersonController> firstPersonController;
  /// The ragdoll on the boss's root.
  Ref<DuckRagdollController> duckRagdollController;
  /// The body-part holder on the boss's root.
  Ref<BossDuckCollisionDetection> bossCollisionDetection;
  /// Main boss: the health display (child 2).
  Ref<SceneObject> healthCanvas;
  /// Main boss: the health bar three levels below the display.
  Ref<UiImage> healthBar;
  /// True from the wind-up to the end of the next rise.
  bool isWindingUp = false;

  void OnCreate() override;
  void OnStart() override;
  void OnUpdate() override;

  /// Sets `ID`.
  void SetID(int id);
  /// Sets `Health`.
  void SetHealth(float heath);
  /// Starts the fight at depth `z`.
  void StartProcess(float z);
  /// The rise.
  Routine GoHight();
  /// Facing, firing and the end of the swoop.
  void CkeckDistanceFromPlayer();
  /// The point the boss dives to: 50 units out from the centre line and 50 down.
  void SetSidePosition();
  /// The point the boss reappears at.
  void SetDownPosition();
  /// The dive.
  Routine GoSide();
  /// A new random rise point.
  void GenerateHighDistancePosition();
  /// Throws one bullet at the hunter.
  void Fire();
  /// The warning before a throw: starts "WindUp" when the swoop will bring the boss within
  /// throwing range in about `kWindUpSeconds`. Every wind-up starts here.
  void WindUp();
  /// The wind-up's glow over the boss's body, ended by the throw or after its time.
  Routine WindUpGlow();
  /// Seconds of warning before a throw.
  static constexpr float kWindUpSeconds = 0.4f;
  /// Takes the wind-up's glow off the body.
  void EndWindUpGlow();
  void OnDestroy() override;
  /// A bullet's flight to the hunter's head; it costs a heart when it arrives.
  Routine ThrowBullet(Ref<Transform> bullet);
  /// One hit from the gun.
  void GotHit();
  /// The gun's hit: `GotHit`; a mini boss's death and the main boss's are hunt events, and the
  /// main boss's death moves the hunter on.
  ShotOutcome TakeShot(const RaycastHit& hit) override;
  /// One hit off the health.
  void UpdateHealth();
  /// The main boss's knock-back.
  void GotShot();
  /// The end of the knock-back: the boss flies back to its swoop target.
  void BackToTrack();
  /// Sends the boss to the dead path.
  void GetReadyToDie();
  /// Lets the boss follow the dead path.
  void StartMoveInDeadPath();
  /// One step along the dead path.
  void MoveTowardPlayer();
  /// The boss's death.
  void Die();
  /// The main boss's glide onto the carrier.
  Routine Fall();
  /// Ends the glide and removes the controller.
  void EndFall();

 private:
  /// Where the boss was at the last distance check, to tell its approach speed.
  glm::vec3 lastPosition_{0.0f};
  bool hasLastPosition_ = false;
  /// The body's renderers with their looks before the glow, while it glows.
  std::vector<std::pair<Ref<MeshRenderer>, MaterialPropertyBlock>> glowParts_;
};

}  // namespace duckrail
