// The fixture of the screenshot tests: the game rendered offscreen, PNGs written to
// $DUCKRAIL_SHOT_DIR (or the test's temporary directory).
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/render/render_module.h"
#include "tests/support/scene_fixture.h"

namespace duckrail {

/// A SceneFixture that renders offscreen and writes screenshots.
class ScreenshotFixture : public SceneFixture {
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
  /// Writes the last frame as `name` and checks that it holds a picture.
  void Shot(const std::string& name) {
    std::string error;
    const auto file = shots_ / name;
    ASSERT_TRUE(Game().Screenshot(file, error)) << error;
    EXPECT_GT(std::filesystem::file_size(file), 10000u) << name;
  }
  std::filesystem::path shots_;
};

}  // namespace duckrail
