// Move tweens: an object's world position carried to a point over a duration of game time,
// spread by an easing.
//
// A tween takes its start position when it is made. In each frame's tween phase (after the
// routines, before the animators) it sets the world position to
// start + (target - start) x ease(elapsed / duration), where elapsed is the game time since
// it was made; a time scale of 0 holds every tween where it is. At the end it sets exactly
// the target, finishes and then calls its completion callback, if any. A zero or negative
// duration jumps to the target at the next tween phase. Several tweens on one object all run;
// the one made last writes last. A tween whose object is destroyed ends silently; killing
// stops tweens where they stand (no jump to the end, no callback).
//
// Tweens belong to the scene of their object; each scene gets its TweenSystem from
// InstallTweens, and a scene load ends the old scene's tweens with it.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/object.h"
#include "engine/core/scene.h"
#include "engine/tween/ease.h"

namespace duckrail {

class Engine;
class SceneObject;
class Transform;

/// A handle to one tween; reads as inactive once the tween has finished or been killed.
class TweenHandle {
 public:
  /// A handle to no tween.
  TweenHandle() = default;

  /// True while the tween runs.
  bool IsActive() const;
  /// Stops the tween where it stands.
  void Kill() const;
  /// Sets the function called once when the tween reaches its target (not when killed).
  const TweenHandle& OnComplete(std::function<void()> callback) const;
  /// The tween's id (0 for no tween); ids are never reused.
  std::uint64_t Id() const { return id_; }
  /// Handles are equal when they name the same tween.
  friend bool operator==(const TweenHandle&, const TweenHandle&) = default;

 private:
  friend class TweenSystem;
  explicit TweenHandle(std::uint64_t id) : id_(id) {}
  std::uint64_t id_ = 0;
};

/// The tweening calls of the game.
class Tween {
 public:
  /// Moves `target`'s world position to `to` over `duration` seconds of game time.
  static TweenHandle Move(Transform& target, const glm::vec3& to, float duration,
                          Ease ease = Ease::Linear);
  /// Moves `target`'s world position to `to` over `duration` seconds of game time.
  static TweenHandle Move(SceneObject& target, const glm::vec3& to, float duration,
                          Ease ease = Ease::Linear);
  /// Kills every tween running on `target`; returns how many.
  static int Kill(const SceneObject& target);
  /// Kills every tween running on the object of `target`; returns how many.
  static int Kill(const Transform& target);
  /// Kills every tween of the active scene; returns how many.
  static int KillAll();
  /// True while a tween runs on `target`.
  static bool IsTweening(const SceneObject& target);
  /// Number of running tweens in the active scene.
  static int ActiveCount();
};

/// Runs the tweens of one scene in the tween phase.
class TweenSystem : public SceneSystem {
 public:
  /// Starts a move tween (see Tween::Move).
  TweenHandle Move(Transform& target, const glm::vec3& to, float duration, Ease ease);
  /// Kills the tweens of the object with this id; returns how many.
  int KillObject(ObjectId object);
  /// Kills every tween; returns how many.
  int KillAll();
  /// True while a tween of this handle runs.
  bool IsActive(const TweenHandle& handle) const;
  /// Stops one tween.
  void Kill(const TweenHandle& handle);
  /// Sets a tween's completion callback.
  void SetOnComplete(const TweenHandle& handle, std::function<void()> callback);
  /// True while a tween runs on the object with this id.
  bool IsTweening(ObjectId object) const;
  /// Number of running tweens.
  int ActiveCount() const;

  /// Advances every tween in the tween phase.
  void RunPhase(FramePhase phase, float dt) override;

 private:
  struct Entry {
    std::uint64_t id = 0;
    Ref<Transform> target;
    ObjectId object;
    glm::vec3 from{0.0f};
    glm::vec3 to{0.0f};
    double start = 0.0;
    double lastElapsed = 0.0;
    float duration = 0.0f;
    Ease ease = Ease::Linear;
    bool done = false;
    std::function<void()> onComplete;
  };
  Entry* Find(std::uint64_t id);
  const Entry* Find(std::uint64_t id) const;
  bool Running(const Entry& e) const { return !e.done && e.target.IsLive(); }

  // In id order, which is creation order.
  std::vector<Entry> entries_;
};

/// Gives every scene of `engine` (the current one included) a TweenSystem.
void InstallTweens(Engine& engine);

}  // namespace duckrail
