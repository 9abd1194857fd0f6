// Helpers of the end-to-end tests: clicks through the scripted mouse, and offscreen
// screenshots written to $DUCKRAIL_SHOT_DIR (or a temporary directory).
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/render/render_module.h"
#include "tests/support/scene_fixture.h"

namespace duckrail {

/// A SceneFixture that clicks.
class E2eFixture : public SceneFixture {
 protected:
  static constexpr float kFrame = 1.0f / 60.0f;

  /// Moves the mouse to `where`, then presses and releases it, one frame each.
  void Click(glm::vec2 where) {
    Script().MouseMove(where);
    Step(kFrame);
    Script().MouseDown(where);
    Step(kFrame);
    Script().MouseUp(where);
    Step(kFrame);
  }
};

/// An E2eFixture that renders offscreen and writes screenshots.
class ScreenshotFixture : public E2eFixture {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    Options().offscreen = true;
    if (!Game().GetEngine().GetModule<RenderModule>()) GTEST_SKIP() << "no GL context here";
    const char* dir = std::getenv("DUCKRAIL_SHOT_DIR");
    shots_ = dir ? std::filesystem::path(dir) : dataDir.Path();
    std::filesystem::create_directories(shots_);
  }
  /// Writes the last rendered frame to `name` in the screenshot directory.
  void Shot(const std::string& name) {
    std::string error;
    const auto file = shots_ / name;
    ASSERT_TRUE(Game().Screenshot(file, error)) << error;
    EXPECT_GT(std::filesystem::file_size(file), 10000u) << name;
  }
  std::filesystem::path shots_;
};

}  // namespace duckrail
