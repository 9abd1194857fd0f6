// The test harness of the game: a runner with a scripted input source and a captured log, on a
// fresh temporary data directory, that loads scenes or spawns templates and steps frames.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/runner.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "tests/support/temp_dir.h"

namespace duckrail {

using testing::TempDir;

/// Base of tests that run the game headless.
class SceneFixture : public ::testing::Test {
 protected:
  SceneFixture();
  ~SceneFixture() override;

  /// Options of the runner; change them before the first use of Game().
  RunnerOptions& Options() { return options_; }
  /// The started runner (started on first use).
  Runner& Game();
  Engine& GetEngine() { return Game().GetEngine(); }
  ScriptedInputSource& Script() { return *Game().Script(); }

  /// Loads a scene by build index now.
  bool LoadScene(int buildIndex);
  /// Spawns a template by name at a pose; null (and a test failure) when it does not exist.
  SceneObject* Spawn(const std::string& templateName, glm::vec3 position = glm::vec3(0.0f),
                     glm::quat rotation = glm::quat(1, 0, 0, 0));
  /// Steps `frames` frames of `frameTime`.
  void Step(float frameTime = 1.0f / 60.0f, int frames = 1);
  /// Steps frames of `frameTime` until `seconds` of real frame time have passed.
  void StepSeconds(float seconds, float frameTime = 1.0f / 60.0f);

  TempDir dataDir;
  LogCapture log;
  /// The tips pause the level the first time a threat shows; a fixture starts with them all
  /// seen, so that a test plays on unless it asks for them (set before the first Game()).
  bool showTips = false;

 private:
  RunnerOptions options_;
  std::unique_ptr<Runner> runner_;
};

}  // namespace duckrail
