/*
 * Carries objects to a point over game time. The static Tween calls and the handles look up a
 * scene's TweenSystem, which keeps one entry per tween and advances them in its tween phase. Calls
 * that take an object use that object's scene; calls through a handle use the active scene, so a
 * handle whose tween lives in another scene reads as inactive. Killing only marks an entry done,
 * and RunPhase erases marked entries after its loop. Entries stay sorted by id, which the lookup
 * by handle depends on.
 */
#include "engine/tween/tween.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/run_state.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"

namespace duckrail {
namespace {

// The run's tween ids, and whether it has said that it has no tween system.
struct TweenState {
  // Starts at 1 because id 0 marks a handle to no tween. The counter is shared by the run's
  // scenes, so a handle can't match another scene's entry.
  std::uint64_t nextId = 1;
  bool warned = false;
};

TweenState& State() {
  return RunState::Current().Get<TweenState>();
}

// Returns null when the scene has no tween system, so callers must check. The error is logged once
// per run, not once per call.
TweenSystem* SystemOf(Scene& scene) {
  TweenSystem* system = scene.GetSystem<TweenSystem>();
  if (!system) {
    bool& warned = State().warned;
    if (!warned) Log::Error("tweens do nothing: this engine has no tween system");
    warned = true;
  }
  return system;
}

TweenSystem* ActiveSystem() {
  Engine* engine = Engine::CurrentOrNull();
  return engine ? SystemOf(engine->ActiveScene()) : nullptr;
}

}  // namespace

// The id is tested first, so an empty handle neither looks up a system nor triggers the error for
// a missing one.
bool TweenHandle::IsActive() const {
  const TweenSystem* system = id_ ? ActiveSystem() : nullptr;
  return system && system->IsActive(*this);
}

void TweenHandle::Kill() const {
  if (TweenSystem* system = id_ ? ActiveSystem() : nullptr) system->Kill(*this);
}

const TweenHandle& TweenHandle::OnComplete(std::function<void()> callback) const {
  if (TweenSystem* system = id_ ? ActiveSystem() : nullptr) {
    system->SetOnComplete(*this, std::move(callback));
  }
  return *this;
}

TweenHandle Tween::Move(Transform& target, const glm::vec3& to, float duration, Ease ease) {
  TweenSystem* system = SystemOf(target.Owner().GetScene());
  return system ? system->Move(target, to, duration, ease) : TweenHandle();
}

TweenHandle Tween::Move(SceneObject& target, const glm::vec3& to, float duration, Ease ease) {
  return Move(target.GetTransform(), to, duration, ease);
}

int Tween::Kill(const SceneObject& target) {
  TweenSystem* system = SystemOf(target.GetScene());
  return system ? system->KillObject(target.Id()) : 0;
}

int Tween::Kill(const Transform& target) {
  return Kill(target.Owner());
}

int Tween::KillAll() {
  TweenSystem* system = ActiveSystem();
  return system ? system->KillAll() : 0;
}

bool Tween::IsTweening(const SceneObject& target) {
  const TweenSystem* system = SystemOf(target.GetScene());
  return system && system->IsTweening(target.Id());
}

int Tween::ActiveCount() {
  const TweenSystem* system = ActiveSystem();
  return system ? system->ActiveCount() : 0;
}

// Earlier tweens on the object keep running. The start position is read now, not at the first
// tween phase, so later moves by other code don't shift the path.
TweenHandle TweenSystem::Move(Transform& target, const glm::vec3& to, float duration, Ease ease) {
  Entry e;
  e.id = State().nextId++;
  e.target = Ref<Transform>(target);
  e.object = target.Owner().Id();
  e.from = target.Position();
  e.to = to;
  e.start = Time::Now();
  e.duration = duration;
  e.ease = ease;
  // Ids only grow and entries are only appended, which keeps the vector sorted for Find.
  entries_.push_back(std::move(e));
  return TweenHandle(entries_.back().id);
}

// Binary search by id; null once the entry has been erased. The pointer is good only until the
// vector next grows or is erased from, so don't keep it.
TweenSystem::Entry* TweenSystem::Find(std::uint64_t id) {
  const auto it = std::lower_bound(entries_.begin(), entries_.end(), id,
                                   [](const Entry& e, std::uint64_t v) { return e.id < v; });
  return it != entries_.end() && it->id == id ? &*it : nullptr;
}

const TweenSystem::Entry* TweenSystem::Find(std::uint64_t id) const {
  return const_cast<TweenSystem*>(this)->Find(id);
}

int TweenSystem::KillObject(ObjectId object) {
  int killed = 0;
  for (Entry& e : entries_) {
    // An entry killed earlier stays in the vector until the next tween phase; the Running test
    // keeps it from being counted twice.
    if (e.object == object && Running(e)) {
      e.done = true;
      ++killed;
    }
  }
  return killed;
}

int TweenSystem::KillAll() {
  int killed = 0;
  for (Entry& e : entries_) {
    if (Running(e)) ++killed;
    e.done = true;
  }
  return killed;
}

bool TweenSystem::IsActive(const TweenHandle& handle) const {
  const Entry* e = Find(handle.Id());
  return e && Running(*e);
}

void TweenSystem::Kill(const TweenHandle& handle) {
  if (Entry* e = Find(handle.Id())) e->done = true;
}

void TweenSystem::SetOnComplete(const TweenHandle& handle, std::function<void()> callback) {
  // A tween already done takes no callback, so the function is dropped uncalled.
  if (Entry* e = Find(handle.Id()); e && !e->done) e->onComplete = std::move(callback);
}

bool TweenSystem::IsTweening(ObjectId object) const {
  return std::any_of(entries_.begin(), entries_.end(),
                     [&](const Entry& e) { return e.object == object && Running(e); });
}

int TweenSystem::ActiveCount() const {
  return static_cast<int>(
      std::count_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return Running(e); }));
}

void TweenSystem::RunPhase(FramePhase phase, float /*dt*/) {
  if (phase != FramePhase::Tweens) return;
  const double now = Time::Now();
  std::vector<std::function<void()>> completed;
  for (Entry& e : entries_) {
    if (e.done) continue;
    Transform* target = e.target.Get();
    if (!target) {
      e.done = true;
      continue;
    }
    const double elapsed = now - e.start;
    // A duration of 0 or less counts as finished at once and avoids the division. With a duration
    // of 2 and 0.5 elapsed, t is 0.25.
    const double t = e.duration > 0.0f ? elapsed / e.duration : 1.0;
    if (t >= 1.0) {
      // Writes the target itself rather than an interpolated value, so rounding can't leave the
      // object slightly off.
      target->SetPosition(e.to);
      e.done = true;
      // The callback is moved out because its entry is erased before it runs.
      if (e.onComplete) completed.push_back(std::move(e.onComplete));
      continue;
    }
    // No time has passed (frozen, or made this frame): leave the object to other movers.
    if (elapsed == e.lastElapsed) continue;
    e.lastElapsed = elapsed;
    const float eased = EvaluateEase(e.ease, static_cast<float>(t));
    target->SetPosition(e.from + (e.to - e.from) * eased);
  }
  // Must come after the loop and before the callbacks: a callback that starts a tween appends to
  // this vector, which would break an iteration still in progress.
  std::erase_if(entries_, [](const Entry& e) { return e.done; });
  // Callbacks run last: they may start or kill tweens freely.
  for (auto& callback : completed) callback();
}

void InstallTweens(Engine& engine) {
  engine.AddSceneSystemFactory([](Scene&) { return std::make_unique<TweenSystem>(); });
}

}  // namespace duckrail
