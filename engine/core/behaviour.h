// Behaviours: components with per-frame hooks, timed routines and delayed calls.
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/core/component.h"
#include "engine/core/routine.h"
#include "engine/core/type_registry.h"

namespace duckrail {

class Collider;
struct Collision;

/// A component the engine calls at the moments of the frame.
class Behaviour : public Component {
 public:
  Behaviour() { behaviour_ = true; }
  ~Behaviour() override = default;

  /// Once, in the first frame in which it is enabled and active, before its first OnUpdate.
  virtual void OnStart() {}
  /// Once per fixed step (0.02 s of game time), before the physics step.
  virtual void OnFixedStep() {}
  /// Once per frame.
  virtual void OnUpdate() {}
  /// Once per frame after every OnUpdate, routine, tween and animator.
  virtual void OnLateUpdate() {}
  /// When a collider starts to overlap a trigger of this object (or this object's trigger).
  virtual void OnTriggerEnter(Collider& /*other*/) {}
  /// When a solid collider of this object starts to touch another.
  virtual void OnCollisionEnter(const Collision& /*collision*/) {}
  /// When the app loses (true) or regains (false) the focus.
  virtual void OnAppPause(bool /*paused*/) {}

  /// Starts a routine by handle; its first step runs now.
  RoutineHandle StartRoutine(Routine routine);
  /// Starts the routine registered under `name`; stoppable by that name.
  RoutineHandle StartRoutine(std::string_view name);
  /// Starts a routine by handle and records it under `name` so StopRoutine(name) stops it.
  RoutineHandle StartRoutine(std::string_view name, Routine routine);
  /// Stops every routine started under `name` on this behaviour.
  void StopRoutine(std::string_view name);
  void StopRoutine(RoutineHandle handle);
  void StopAllRoutines();
  /// True while a routine started under `name` on this behaviour runs.
  bool IsRoutineRunning(std::string_view name) const;
  bool IsRoutineRunning(RoutineHandle handle) const;

  /// Calls the registered method `method` after `delay` seconds of game time.
  void CallLater(std::string_view method, float delay);
  /// Calls `method` after `first` seconds, then every `interval` seconds.
  void CallRepeating(std::string_view method, float first, float interval);
  /// Cancels every pending delayed call of this behaviour.
  void CancelCalls();
  /// Cancels the pending delayed calls of `method`.
  void CancelCalls(std::string_view method);
  /// True while a delayed call of `method` is pending.
  bool IsCallPending(std::string_view method) const;

  // The same calls with the method or routine named by its member pointer (registered for the
  // behaviour's type): a misspelt name is a compile error, and the registered name still keys
  // the call, so stopping or cancelling by name and the log lines see the same thing.
  // An unregistered member logs an error and does nothing (an empty name would reach the
  // behaviour's unnamed routines).
  template <typename T>
  RoutineHandle StartRoutine(Routine (T::*routine)()) {
    const std::string_view name = RegisteredName(KeyOfMember(routine));
    return name.empty() ? RoutineHandle{} : StartRoutine(name);
  }
  template <typename T>
  void StopRoutine(Routine (T::*routine)()) {
    const std::string_view name = RegisteredName(KeyOfMember(routine));
    if (!name.empty()) StopRoutine(name);
  }
  template <typename T>
  bool IsRoutineRunning(Routine (T::*routine)()) const {
    const std::string_view name = RegisteredName(KeyOfMember(routine));
    return !name.empty() && IsRoutineRunning(name);
  }
  template <typename T>
  void CallLater(void (T::*method)(), float delay) {
    const std::string_view name = RegisteredName(KeyOfMember(method));
    if (!name.empty()) CallLater(name, delay);
  }
  template <typename T>
  void CancelCalls(void (T::*method)()) {
    const std::string_view name = RegisteredName(KeyOfMember(method));
    if (!name.empty()) CancelCalls(name);
  }
  template <typename T>
  bool IsCallPending(void (T::*method)()) const {
    const std::string_view name = RegisteredName(KeyOfMember(method));
    return !name.empty() && IsCallPending(name);
  }

  /// True once OnStart has run.
  bool Started() const { return started_; }

 private:
  /// The name this behaviour's type registered `member` under ("" and an error if none).
  std::string_view RegisteredName(const MemberKey& member) const;

  friend class Scene;
  friend class SceneObject;
  bool started_ = false;
  std::int64_t createdFrame_ = 0;
};

/// The component as a Behaviour, or null.
inline Behaviour* AsBehaviour(Component* component) {
  return component && component->IsBehaviour() ? static_cast<Behaviour*>(component) : nullptr;
}

}  // namespace duckrail
