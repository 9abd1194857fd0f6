/*
 * Plays keyframed clips on an object's transform and those below it. An Animator registers with
 * its scene's AnimatorSystem on creation, and in the Animation phase the system calls Advance on
 * each live, enabled one. Advance moves the clock, maps it into the clip, evaluates each track and
 * writes the result to the transform that ResolveTarget finds and caches. Play only selects the
 * state and sets the clock; the pose changes at the next Advance.
 */
#include "engine/anim/animator.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/math.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"

namespace duckrail {
namespace {

// Slope at key i through its neighbours (one-sided at the ends).
glm::vec3 Slope(const std::vector<TrackKey>& keys, std::size_t i) {
  // At either end the key stands in for its missing neighbour. Keys at the same time give a zero
  // slope instead of a division by zero.
  const TrackKey& a = keys[i > 0 ? i - 1 : 0];
  const TrackKey& b = keys[std::min(i + 1, keys.size() - 1)];
  const float dt = b.time - a.time;
  return dt > 0.0f ? (b.value - a.value) / dt : glm::vec3(0.0f);
}

}  // namespace

glm::vec3 AnimationTrack::Evaluate(float time) const {
  if (keys.empty()) return glm::vec3(0.0f);
  if (!(time > keys.front().time)) return keys.front().value;
  if (time >= keys.back().time) return keys.back().value;
  // Time lies strictly between the first and last key here, so both neighbours exist and dt is
  // positive.
  const auto next = std::upper_bound(keys.begin(), keys.end(), time,
                                     [](float t, const TrackKey& k) { return t < k.time; });
  const TrackKey& a = *(next - 1);
  const TrackKey& b = *next;
  const float dt = b.time - a.time;
  const float s = (time - a.time) / dt;
  switch (interpolation) {
    case TrackInterpolation::Step:
      return a.value;
    case TrackInterpolation::Linear:
      return a.value + (b.value - a.value) * s;
    case TrackInterpolation::Smooth: {
      // next points at key b, so one less is the index of a.
      const auto ia = static_cast<std::size_t>(next - keys.begin()) - 1;
      const glm::vec3 ma = Slope(keys, ia);
      const glm::vec3 mb = Slope(keys, ia + 1);
      const float s2 = s * s;
      const float s3 = s2 * s;
      return (2.0f * s3 - 3.0f * s2 + 1.0f) * a.value + (s3 - 2.0f * s2 + s) * dt * ma +
             (-2.0f * s3 + 3.0f * s2) * b.value + (s3 - s2) * dt * mb;
    }
  }
  return a.value;
}

float AnimationTrack::EndTime() const {
  return keys.empty() ? 0.0f : keys.back().time;
}

// A positive length overrides the keys; otherwise the clip ends with its latest track. Tracks
// ending at 1.5 and 2 give 2.
float AnimationClip::Duration() const {
  if (length > 0.0f) return length;
  float end = 0.0f;
  for (const AnimationTrack& track : tracks) end = std::max(end, track.EndTime());
  return end;
}

void Animator::OnCreate() {
  if (auto* system = Owner().GetScene().GetSystem<AnimatorSystem>()) {
    system->Add(*this);
  } else {
    Log::Warning("animator on \"{}\" does nothing: this engine has no animator system",
                 Owner().Name());
  }
  // A state chosen by Play before creation is kept. Otherwise defaultState starts, or the first
  // state if that name is empty.
  if (current_ < 0 && !states.empty()) {
    Play(defaultState.empty() ? std::string_view(states.front().name)
                              : std::string_view(defaultState));
  }
}

// Restarts the state even if it is already playing; an unknown name warns and leaves the current
// one running. The layer is ignored.
void Animator::Play(std::string_view state, int /*layer*/, float normalizedTime) {
  const auto found = std::find_if(states.begin(), states.end(),
                                  [&](const AnimationClip& c) { return c.name == state; });
  if (found == states.end()) {
    Log::Warning("animator on \"{}\" has no state \"{}\"", Owner().Name(), state);
    return;
  }
  const int index = static_cast<int>(found - states.begin());
  // Cached targets are indexed by track, so they mean nothing in another state. Replaying the same
  // state keeps them, including the marks for missing ones.
  if (index != current_) targets_.clear();
  current_ = index;
  time_ = static_cast<double>(normalizedTime) * found->Duration();
  // Makes the next Advance show exactly this start time instead of first adding a frame's dt.
  fresh_ = true;
}

bool Animator::HasState(std::string_view state) const {
  return std::any_of(states.begin(), states.end(),
                     [&](const AnimationClip& c) { return c.name == state; });
}

std::string_view Animator::CurrentState() const {
  if (current_ < 0 || current_ >= static_cast<int>(states.size())) return {};
  return states[current_].name;
}

float Animator::NormalizedTime() const {
  if (current_ < 0 || current_ >= static_cast<int>(states.size())) return 0.0f;
  const float duration = states[current_].Duration();
  // The clock is not wrapped or clamped, so a 2 second clip at 5 seconds gives 2.5, looping or
  // not.
  return duration > 0.0f ? static_cast<float>(time_ / duration) : 0.0f;
}

// Needs a valid current_ and targets_ sized to the clip's tracks, both of which Advance ensures
// before calling.
Transform* Animator::ResolveTarget(std::size_t track) {
  Transform& self = GetTransform();
  Target& target = targets_[track];
  Transform* t = target.transform.Get();
  // A target that was destroyed or moved out from under the animator is looked up again.
  if (t && (t == &self || t->IsChildOf(self))) return t;
  // A path not found is searched and warned about once, not every frame. The mark goes when
  // targets_ is cleared or resized.
  if (target.missing) return nullptr;
  const std::string& path = states[current_].tracks[track].path;
  t = path.empty() ? &self : self.Find(path);
  target.transform = t;
  if (!t) {
    target.missing = true;
    Log::Warning("animator on \"{}\": state \"{}\" animates \"{}\", which is not there",
                 Owner().Name(), states[current_].name, path);
  }
  return t;
}

void Animator::Advance(float dt) {
  if (current_ < 0 || current_ >= static_cast<int>(states.size())) return;
  const AnimationClip& clip = states[current_];
  if (fresh_) {
    fresh_ = false;
  } else {
    // speed scales the step, and a negative one runs the clip backwards.
    time_ += static_cast<double>(dt) * speed;
  }
  const double duration = clip.Duration();
  double t = 0.0;
  if (duration > 0.0) {
    if (clip.loop) {
      // fmod keeps the sign of the time, so with a duration of 2, -0.5 stays -0.5 and is lifted to
      // 1.5. A time of exactly 2 wraps to 0, the first pose.
      t = std::fmod(time_, duration);
      if (t < 0.0) t += duration;
    } else {
      t = std::clamp(time_, 0.0, duration);
    }
  }

  // Fills the cache after Play has cleared it, and starts it afresh if the number of tracks has
  // changed.
  if (targets_.size() != clip.tracks.size()) targets_.assign(clip.tracks.size(), Target{});
  for (std::size_t i = 0; i < clip.tracks.size(); ++i) {
    const AnimationTrack& track = clip.tracks[i];
    if (track.keys.empty()) continue;
    Transform* target = ResolveTarget(i);
    if (!target) continue;
    const glm::vec3 v = track.Evaluate(static_cast<float>(t));
    switch (track.property) {
      case TrackProperty::LocalPosition:
        target->SetLocalPosition(v);
        break;
      case TrackProperty::LocalRotation:
        // The angles are interpolated one by one before the conversion, so keys of 350 and 10
        // degrees turn back through 180 rather than across 0.
        target->SetLocalRotation(Euler(v));
        break;
      case TrackProperty::LocalScale:
        target->SetLocalScale(v);
        break;
    }
  }
}

void AnimatorSystem::Add(Animator& animator) {
  const Ref<Animator> ref(animator);
  // Adding an animator twice would advance its clock twice per frame.
  if (std::find(animators_.begin(), animators_.end(), ref) == animators_.end()) {
    animators_.push_back(ref);
  }
}

// Destroyed animators can stay in the list until the next Animation phase, so only live ones are
// counted.
std::size_t AnimatorSystem::Count() const {
  return static_cast<std::size_t>(std::count_if(animators_.begin(), animators_.end(),
                                                [](const Ref<Animator>& a) { return a.IsLive(); }));
}

void AnimatorSystem::RunPhase(FramePhase phase, float dt) {
  if (phase != FramePhase::Animation) return;
  bool gone = false;
  // By index: an animator created while the others are evaluated joins at the end.
  for (std::size_t i = 0; i < animators_.size(); ++i) {
    Animator* animator = animators_[i].Get();
    if (!animator) {
      gone = true;
      continue;
    }
    // A disabled animator keeps its place in the list, and its clock stands still until it is
    // enabled again.
    if (animator->IsDestroying() || !animator->IsActiveAndEnabled()) continue;
    animator->Advance(dt);
  }
  if (gone) {
    // Dead entries are removed after the loop, so the indices do not shift while it runs.
    std::erase_if(animators_, [](const Ref<Animator>& a) { return !a.IsLive(); });
  }
}

void InstallAnimators(Engine& engine) {
  // Each scene gets a system of its own from this factory. OnCreate warns when it finds none.
  engine.AddSceneSystemFactory([](Scene&) { return std::make_unique<AnimatorSystem>(); });
}

}  // namespace duckrail
