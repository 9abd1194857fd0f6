// Animators: named states, each a clip of keyframed tracks that pose the transforms of the
// animator's object and its descendants (local position, rotation or scale).
//
// A track names its target by a path of object names below the animator's object ("" is the
// object itself, "Body/Wing L" a grandchild). Rotation keys are Euler angles in degrees,
// interpolated per axis, so a turn of 360 is written as such. Tracks are Linear, Smooth
// (Hermite with the slope through the neighbouring keys) or Step.
//
// One state plays at a time. `Play` switches state at once and starts it at a fraction of its
// length; the pose for that moment is written in the same frame's animation phase, and from
// the next frame on the state time moves with game time x `speed` (a time scale of 0 freezes
// animators too). A looping state wraps, any other holds its last pose. A disabled animator,
// or one whose object is inactive, writes nothing: the transforms stay where they are (the
// state time does not move either). The animators of a scene are evaluated in the frame's
// animation phase, after tweens and before OnLateUpdate, by the AnimatorSystem that
// InstallAnimators gives every scene.
//
// In content files:
//   "Animator": {"defaultState": "Fly", "speed": 1, "states": [
//     {"name": "Fly", "length": 0.5, "loop": true, "tracks": [
//       {"path": "Wing L", "property": "LocalRotation", "interpolation": "Smooth",
//        "keys": [[0, [0, 0, -30]], [0.25, [0, 0, 30]], [0.5, [0, 0, -30]]]}]}]}
// "length" 0 (or absent) means the time of the clip's last key; "defaultState" empty means
// the first state. Keys are [time, [x, y, z]] or {"time", "value"}, in time order.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "engine/content/codec_fwd.h"
#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/core/scene.h"

namespace duckrail {

class Engine;
class Transform;

/// What a track animates on its target.
enum class TrackProperty { LocalPosition, LocalRotation, LocalScale };
/// How a track fills the time between keys.
enum class TrackInterpolation { Linear, Smooth, Step };

/// One key of a track: a time and a vector (a position, Euler degrees or a scale).
struct TrackKey {
  float time = 0.0f;
  glm::vec3 value{0.0f};
};

/// The keys of one property of one target transform.
struct AnimationTrack {
  /// The target: a path of names below the animator's object; "" = the object itself.
  std::string path;
  TrackProperty property = TrackProperty::LocalPosition;
  TrackInterpolation interpolation = TrackInterpolation::Linear;
  /// Keys in time order.
  std::vector<TrackKey> keys;

  /// The value at `time` (the end keys' values outside them); zero without keys.
  glm::vec3 Evaluate(float time) const;
  /// The time of the last key (0 without keys).
  float EndTime() const;
};

/// A state of an animator: a named clip of tracks.
struct AnimationClip {
  std::string name;
  /// Seconds; 0 = the time of the last key of any track.
  float length = 0.0f;
  /// Wraps to the start at the end instead of holding the last pose.
  bool loop = false;
  std::vector<AnimationTrack> tracks;

  /// The clip's length in seconds (`length`, or the last key's time when that is 0).
  float Duration() const;
};

/// A state machine of clips, played by state name.
class Animator : public Component {
 public:
  /// The states, by name.
  std::vector<AnimationClip> states;
  /// The state played at creation; empty = the first state.
  std::string defaultState;
  /// Multiplies the game time that moves the state time.
  float speed = 1.0f;

  /// Switches to `state` at `normalizedTime` (a fraction of its length). There is one layer:
  /// -1 and 0 both mean it, any other layer is treated as it too. An unknown state logs a
  /// warning and changes nothing.
  void Play(std::string_view state, int layer = -1, float normalizedTime = 0.0f);
  /// True when a state of this name exists.
  bool HasState(std::string_view state) const;
  /// The name of the state playing; empty when none.
  std::string_view CurrentState() const;
  /// True when `state` is the state playing.
  bool IsPlaying(std::string_view state) const { return current_ >= 0 && CurrentState() == state; }
  /// Seconds since the current state started (not wrapped).
  float StateTime() const { return static_cast<float>(time_); }
  /// StateTime over the state's length: 1.5 is half-way through a loop's second round.
  float NormalizedTime() const;

  /// Moves the state time by `dt` x speed and writes the pose (the animation phase calls it).
  void Advance(float dt);

  /// Joins the scene's animator system and plays the default state.
  void OnCreate() override;

 private:
  struct Target {
    Ref<Transform> transform;
    bool missing = false;
  };
  Transform* ResolveTarget(std::size_t track);

  int current_ = -1;
  double time_ = 0.0;
  bool fresh_ = false;
  std::vector<Target> targets_;
};

/// Evaluates the animators of one scene in the animation phase.
class AnimatorSystem : public SceneSystem {
 public:
  /// Adds an animator (animators add themselves at creation).
  void Add(Animator& animator);
  /// Number of live animators known.
  std::size_t Count() const;
  /// Advances every live, active and enabled animator in the animation phase.
  void RunPhase(FramePhase phase, float dt) override;

 private:
  std::vector<Ref<Animator>> animators_;
};

/// Gives every scene of `engine` (the current one included) an AnimatorSystem.
void InstallAnimators(Engine& engine);

/// Reads a track from a content file (see the top of this header).
template <>
struct FieldCodec<AnimationTrack, void> {
  static bool Read(const nlohmann::ordered_json& json, AnimationTrack& out, FieldContext& ctx);
};

}  // namespace duckrail
