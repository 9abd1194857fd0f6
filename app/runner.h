// The game runner: one engine with every module installed (content, saves, input, physics,
// motion, and the renderer, UI and sound when a window is wanted), driven frame by frame.
// The executable, the tests' SceneFixture and the benchmarks all run the game through it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/engine.h"
#include "engine/input/input.h"

namespace duckrail {

class Analytics;
class AudioModule;
class Prefs;
class RenderModule;
class SocialClient;

/// How to run the game.
struct RunnerOptions {
  /// The content tree (scenes, templates, settings).
  std::filesystem::path contentDir = "content";
  /// The --data-dir value; empty = $DUCKRAIL_DATA_DIR, else the XDG data directory.
  std::string dataDir;
  /// Keep saves in memory only (tests that need no files, the bot's sessions). With `dataDir`
  /// set, the analytics events still go to that directory, into `analyticsFile`.
  bool inMemoryPrefs = false;
  /// The analytics events' file in the data directory. The bot's sessions keep theirs apart from
  /// the player's analytics.sqlite.
  std::string analyticsFile = "analytics.sqlite";
  /// Keep the analytics events in memory whatever the saves do (the bot's sessions with no
  /// --data-dir, also when they play against the player's saves).
  bool inMemoryAnalytics = false;
  /// Seed of the shared random generator.
  std::optional<std::uint32_t> seed;
  /// Open a window with the renderer, UI drawing and sound; false = headless.
  bool window = false;
  /// Without a window, mix the sound anyway (and drop it), so that the audio meters read as if
  /// it were heard: for checks of what a player hears in headless runs.
  bool mixSound = false;
  /// Render offscreen (screenshots without a display).
  bool offscreen = false;
  /// Open the window (or the offscreen surface) on a worker thread while the saves, the
  /// content and the first scenes load: the first frame comes sooner. A window that cannot
  /// be opened then shows up after a frame (Failed()) instead of in Start().
  bool openWindowAlongside = false;
  int width = 540;
  int height = 960;
  /// When set, the input source to read instead of SDL's (window) or a script (autoplay and
  /// replays read their own).
  std::function<std::unique_ptr<InputSource>()> inputSource;
};

/// Owns the engine and everything installed into it.
class Runner {
 public:
  explicit Runner(RunnerOptions options);
  ~Runner();
  Runner(const Runner&) = delete;
  Runner& operator=(const Runner&) = delete;

  /// Installs the modules and the content; false with `error` set when the game cannot start.
  bool Start(std::string& error);

  Engine& GetEngine() { return *engine_; }
  /// The scripted input source (null when SDL feeds the input).
  ScriptedInputSource* Script() { return input_ ? input_->Scripted() : nullptr; }
  Prefs& GetPrefs() { return *prefs_; }
  const RunnerOptions& Options() const { return options_; }

  /// Runs one frame. A window's sound device opens after its first frame that shows a scene.
  void Step(float frameTime);
  /// Runs `frames` frames of `frameTime` each.
  void StepFrames(int frames, float frameTime);
  /// True when a window is open and the player has not closed it.
  bool WindowOpen() const;
  /// Replaces the scene with a screen that shows `message` (a fault the player must see).
  void ShowError(const std::string& message);
  /// Writes the last rendered frame to a PNG; false when nothing is rendered.
  bool Screenshot(const std::filesystem::path& file, std::string& error);
  /// True when a window opened alongside the loading could not be opened (logged): the run
  /// has quit and the game failed to start.
  bool Failed() const { return failed_; }

 private:
  RunnerOptions options_;
  std::unique_ptr<Prefs> prefs_;
  std::unique_ptr<Analytics> analytics_;
  std::unique_ptr<SocialClient> social_;
  std::unique_ptr<Engine> engine_;
  InputModule* input_ = nullptr;
  RenderModule* renderer_ = nullptr;
  AudioModule* waitingSound_ = nullptr;  // a window's sound, until its first frame is shown
  bool windowed_ = false;
  bool windowPending_ = false;  // opened alongside the loading, not yet known to be open
  bool failed_ = false;
};

/// Registers every component type of the engine modules and the game (idempotent).
void RegisterAllTypes();

}  // namespace duckrail
