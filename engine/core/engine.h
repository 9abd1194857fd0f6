// The engine: one frame loop over the active scene, the clocks, the routine and delayed-call
// schedulers, scene loading by build index, and the engine-wide modules (input, renderer...).
//
// One frame, in order: input; fixed steps (OnFixedStep, then the scene systems' FixedStep:
// physics and its callbacks); pending OnStarts; OnUpdate; delayed calls; routines; tweens;
// animators; OnLateUpdate; render; end of frame (queued destroys, then a queued scene load).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/delayed_calls.h"
#include "engine/core/routine.h"
#include "engine/core/run_state.h"
#include "engine/core/scene.h"

namespace duckrail {

/// Something that can fill a fresh scene: made (and checked) before the old scene goes.
class SceneSource {
 public:
  virtual ~SceneSource() = default;
  /// The scene's name (for logs).
  virtual std::string Name() const = 0;
  /// Builds the scene's objects and runs their creation.
  virtual void Build(Scene& scene) = 0;
};

/// Makes the source of the scene with a build index, or null with `error` set.
using SceneProvider =
    std::function<std::unique_ptr<SceneSource>(int buildIndex, std::string& error)>;

/// An engine-wide service that lives across scenes (input, renderer, audio).
class EngineModule {
 public:
  virtual ~EngineModule() = default;
  virtual void RunPhase(FramePhase /*phase*/, float /*dt*/) {}
  /// Called after a new scene has been built.
  virtual void SceneLoaded(Scene& /*scene*/) {}
};

/// Engine settings.
struct EngineConfig {
  float fixedStep = 0.02f;
  float maxFrameTime = 1.0f / 3.0f;
};

/// The clocks of the running engine.
struct Clock {
  float delta = 0.0f;
  float unscaledDelta = 0.0f;
  double now = 0.0;
  double realNow = 0.0;
  float scale = 1.0f;
  float fixedStep = 0.02f;
  float maxFrameTime = 1.0f / 3.0f;
  std::int64_t frame = 0;
  bool inFixedStep = false;
  double accumulator = 0.0;
};

/// The running engine; exactly one is current at a time on a thread. It owns its run's state
/// (`Run()`), current while the engine lives.
class Engine {
 public:
  explicit Engine(EngineConfig config = {});
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  /// The current engine (asserts that one exists).
  static Engine& Current();
  static Engine* CurrentOrNull();

  /// Runs one frame of `frameTime` seconds (clamped to [0, max frame time]).
  void Step(float frameTime);

  Scene& ActiveScene() { return *scene_; }
  RunState& Run() { return run_; }
  Clock& GetClock() { return clock_; }
  RoutineScheduler& Routines() { return routines_; }
  CallScheduler& Calls() { return calls_; }

  /// Where scenes come from, how many build indexes exist and, when known, their names.
  void SetSceneProvider(SceneProvider provider, int sceneCount,
                        std::vector<std::string> sceneNames = {});
  int SceneCount() const { return sceneCount_; }
  /// The name of the scene at `buildIndex` in the build list; empty when not known.
  std::string SceneName(int buildIndex) const;
  /// Loads the scene at the end of this frame.
  void LoadScene(int buildIndex);
  /// Loads the scene now; false (and a log line) when it cannot be loaded.
  bool LoadSceneNow(int buildIndex);
  /// Replaces the scene with an empty one (tests).
  void ResetScene(int buildIndex = -1, std::string name = "Empty");
  bool SceneLoadPending() const { return pendingScene_ >= 0; }
  /// The line of the last scene load that was refused ("cannot load scene 1: ..."); empty when
  /// the last load succeeded.
  const std::string& LoadFailure() const { return loadFailure_; }

  void AddModule(std::unique_ptr<EngineModule> module);
  template <typename T>
  T* GetModule() const {
    for (const auto& m : modules_) {
      if (auto* t = dynamic_cast<T*>(m.get())) return t;
    }
    return nullptr;
  }
  /// Every new scene gets a system from this factory.
  void AddSceneSystemFactory(std::function<std::unique_ptr<SceneSystem>(Scene&)> factory);

  /// Tells every behaviour that the app lost (true) or regained (false) the focus.
  void SendAppPause(bool paused);

  void RequestQuit() { quitRequested_ = true; }
  bool QuitRequested() const { return quitRequested_; }

 private:
  std::unique_ptr<Scene> MakeScene(int buildIndex, std::string name);
  bool SwitchTo(std::unique_ptr<SceneSource> source, int buildIndex);
  void RunBehaviours(void (Behaviour::*hook)(), std::uint8_t hookBit, bool requireStarted);

  // One behaviour of a phase's pass, as it was when the pass began.
  struct PassEntry {
    Behaviour* behaviour;
    ObjectId id;
  };

  RunState run_;  // first made, last gone: everything below lives in this run
  Clock clock_;
  RoutineScheduler routines_;
  CallScheduler calls_;
  std::vector<std::unique_ptr<EngineModule>> modules_;
  std::vector<std::function<std::unique_ptr<SceneSystem>(Scene&)>> systemFactories_;
  std::unique_ptr<Scene> scene_;
  SceneProvider provider_;
  int sceneCount_ = 0;
  std::vector<std::string> sceneNames_;
  int pendingScene_ = -1;
  std::string loadFailure_;
  bool quitRequested_ = false;
  // The outermost pass's list, kept from frame to frame (a pass inside a hook makes its own).
  std::vector<PassEntry> passList_;
  bool passListInUse_ = false;
  Engine* previous_ = nullptr;
};

/// Scene loading by build index.
class SceneManager {
 public:
  /// Loads the scene with this build index at the end of the frame.
  static void LoadScene(int buildIndex);
  static int ActiveSceneBuildIndex();
  static int SceneCountInBuildSettings();
  /// The name of the scene at `buildIndex` in the build list; empty when not known.
  static std::string SceneNameInBuildSettings(int buildIndex);
};

}  // namespace duckrail
