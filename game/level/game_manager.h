// The level's central state: hearts, score, the duck and shot counters, the rule that lets the
// hunter leave a platform, the hunter's death, the travel-progress bar and the level changes.
// Every other behaviour of a level reaches it through `GameManager::instance`.
//
// The class stands low in the order of game/ (docs/architecture.md): its state and the events
// the subsystems report are game/level/game_manager.cpp, and it shows them through
// `LevelDisplay`. The part that reaches into every folder (the first frame's wiring, the
// platform check, the shake, the hunter's fall and disarming) runs through `LevelFlow`, which
// game/level_flow.cpp on top implements; the duck total is counted with the platforms
// (game/spawning/platform.cpp), and the post-level half is `PostLevelSequence`
// (game/postlevel/post_level_sequence.h).
#pragma once

#include <memory>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/object.h"
#include "engine/ui/image.h"

namespace duckrail {

class Animator;
class BossController;
class BossDuckCamera;
class CameraShake;
class DistanceDuckGenerator;
class FirstPersonController;
class MySwipeManager;
class Platform;
class PlatformContainer;
class PostLevelCharacterController;
class PostLevelGenerator;
class RigidBody;
class SimpleGun;
class VirtualCamera;
class TestScript;
class Transform;
class UiImage;

/// The one central object of a level scene.
class GameManager : public Behaviour {
 public:
  /// The singleton slot (null when no live GameManager holds it).
  static RunRef<GameManager> instance;

  /// The holder of the level's platform list; found at the first frame.
  Ref<PlatformContainer> platformContainer;
  /// The hunter; found at the first frame.
  Ref<FirstPersonController> personController;
  /// The gun, which keeps the per-platform kill count; found at the first frame.
  Ref<SimpleGun> simpleGun;
  /// The camera shake on the hunter's child 2; found at the first frame.
  Ref<CameraShake> cameraShake;
  /// The creator of the distance ducks; found at the first frame, read by the platforms.
  Ref<DistanceDuckGenerator> distanceDuckGenerator;
  /// The gesture detector; found at the first frame.
  Ref<MySwipeManager> swipeManager;
  /// The camera that follows the thrown boss; found at the first frame.
  Ref<BossDuckCamera> bossDuckCamera;
  /// The spinning hunter of the post-level.
  Ref<PostLevelCharacterController> postLevelCharacterController;
  /// The field of numbered posts; found at the first frame.
  Ref<PostLevelGenerator> postLevelGenerator;
  /// The aim-point marker, if the scene has one; found at the first frame, its object removed
  /// when the post-level starts.
  Ref<TestScript> testScript;
  /// The body of the boss that the post-level throws (set by the boss when it spawns).
  Ref<Transform> bossDuck;
  /// The carrier the hunter holds the boss by.
  Ref<Transform> bossDuckHolder;
  /// The arrow whose forward axis is the throw direction.
  Ref<Transform> worldArrow;
  /// The hunter's root; set at the first frame.
  Ref<Transform> player;
  /// The boss body part whose speed ends the throw.
  Ref<RigidBody> bossPelvis;
  /// The hunter's animator, taken from the hunter at the first frame.
  Ref<Animator> hunterAnim;
  /// The level's platforms in travel order: at the first frame, the container's own list.
  std::shared_ptr<std::vector<Ref<Platform>>> platforms =
      std::make_shared<std::vector<Ref<Platform>>>();
  /// The boss ducks of the last platform in the order of their ids.
  std::vector<Ref<BossController>> bosses;
  /// The camera of the tapping and throwing steps.
  Ref<VirtualCamera> vcPostLevel;
  /// The camera of the final run and the carry.
  Ref<VirtualCamera> vcPostCamera;
  /// A camera object placed together with `vcPostLevel`.
  Ref<Transform> postLevelMainCamera;
  /// Taps fill the power bar (post-level).
  bool tapPermission = false;
  /// The power bar's amount (post-level).
  float barAmount = 0.0f;
  /// The post the thrown body came to rest on (0 until then).
  int postReached = 0;

  /// The boss is beaten and the level is ending.
  bool IsGameFinished = false;
  /// The post-level sequence has begun.
  bool IsPostLevelStarted = false;
  /// The tapping timer has begun.
  bool TimerStarted = false;
  /// The boss is in flight.
  bool isThrown = false;
  /// The hearts a hunter starts a level with.
  static constexpr int kHearts = 3;
  /// The score a hunted duck adds (every kind but the bosses).
  static constexpr int kDuckScore = 10;
  /// Hearts left.
  int PlayerHealth = 0;
  /// Ducks that escaped on the current platform.
  int MissedDucks = 0;
  /// Ducks that escaped in the whole level.
  int EscapedDucks = 0;
  /// The level score.
  int Score = 0;
  /// Shots fired in the level.
  int UsedBulletAmount = 0;
  /// Hunt events in the level.
  int HuntedDuckAmount = 0;
  /// Spawn events in the level.
  int DucksNumber = 0;

  /// The hunter's world z where the current travel leg began.
  float playerStartPoint = 0.0f;
  /// The length in z of the current travel leg.
  float distance = 0.0f;
  /// The crosshair on the display.
  Ref<UiImage> crosshair;
  /// Crosshair picture when no duck is under it.
  Sprite chNormal = Sprite::Crosshair;
  /// Crosshair picture when a duck is under it.
  Sprite chOver = Sprite::Ring;

  /// Runs before the display's first frame, so the scene is wired when the display asks.
  int ExecutionOrder() const override { return -100; }
  void OnCreate() override;
  void OnStart() override;
  void OnDestroy() override;

  /// Moves the hunter on when every duck of the platform ahead is hunted or escaped.
  void CheckPermissionToGoToTheNextPlatform();
  /// A duck got away: it counts as missed on the platform and in the level, then the platform
  /// check runs.
  void DuckEscaped();
  /// A duck was hunted for `points`: one hunt event, shown, and the points added to `Score`
  /// (none for a boss's hits).
  void DuckHunted(int points);
  /// The boss is beaten: the level is ending.
  void BossBeaten();
  /// Adds `score` to `Score`.
  void UpdateScore(int score);
  /// Counts one hunt event and shows it.
  void UpdateHuntedDuckAmount();
  /// Counts one shot fired.
  void UpdateUsedBulletAmount();
  /// Counts one spawn event.
  void UpdateDucksNumber();
  /// The level's duck total: every entry and distance duck, with the boss group's extra hunts.
  int GetDucksCounts() const;
  /// Takes one heart; the last one runs `Die`.
  void PlayerGotDamaged();
  /// A short shake of the view.
  void ShakeCamera();
  /// The hunter's death: it falls backwards, stops moving and shooting, the lose panel shows.
  void Die();
  /// Destroys the hunter's movement and gun behaviours.
  void DisactivePlayerFunctionality();
  /// Shows the crosshair's over-a-duck picture when `isOver`.
  void UpdateCrossHair(bool isOver);
  /// Starts a travel leg of the progress bar between two world z values.
  void UpdateDistancePoint(float playerStartPoint, float playerEndPoint);
  /// Ends the travel leg.
  void StopDistanceBar();
  /// Advances "LEVEL" and loads the next level.
  void GoNextLevel();
  /// Reloads the running scene.
  void RestartScene();
  /// Sets `PlayerHealth` to `kHearts`.
  void SetPlayerHealth();
  /// Spawn events per shot fired (0 without a shot).
  int CalculateGem() const;

  /// The travel-bar routine: fills the display's bar with the hunter's progress every frame.
  Routine FillDistanceBar();

  // The post-level half: the sequence from the boss's death to the win panel, in
  // game/postlevel/post_level_sequence.h (`PostLevelSequence`, the type the scenes'
  // "GameManager" is made as). A manager without it leaves these undone.

  /// Places the post-level cameras below the level's start, as the platforms are lowered.
  virtual void SetVCPostLevel() {}
  /// At the start of the final run: the hunter's head shows, the carry camera takes over.
  virtual void PostLevelPreparation() {}
  /// At the end of the final run: the hunter takes the boss by its head (once).
  virtual void StartPostLevel() {}
  /// Starts the tapping timer once.
  virtual void StartTimer() {}

 private:
  bool dead_ = false;
};

}  // namespace duckrail
