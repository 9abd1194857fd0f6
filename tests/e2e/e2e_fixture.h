// Helpers of the end-to-end tests: clicks through the scripted mouse, and offscreen
// screenshots written to $DUCKRAIL_SHOT_DIR (or a temporary directory).
#pragma once

#include <gtest/gtest.h>
#include <stb_image.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/render/render_module.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_rect.h"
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

/// An E2eFixture that renders offscreen, writes screenshots and reads them back to look at what
/// is on them.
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
  /// From now on only the frames that are shot are drawn (a long play to a few pictures).
  void DrawOnlyShots() { GetEngine().GetModule<RenderModule>()->SetDrawOnRequest(true); }
  /// Writes the last rendered frame to `name` in the screenshot directory and reads the file
  /// back into Picture().
  void Shot(const std::string& name) {
    std::string error;
    const auto file = shots_ / name;
    picture_ = Image{};
    ASSERT_TRUE(Game().Screenshot(file, error)) << error;
    int w = 0;
    int h = 0;
    int channels = 0;
    std::uint8_t* data = stbi_load(file.string().c_str(), &w, &h, &channels, 4);
    ASSERT_NE(data, nullptr) << name << ": " << stbi_failure_reason();
    picture_ = Image{w, h, std::vector<std::uint8_t>(data, data + w * h * 4)};
    stbi_image_free(data);
    const glm::ivec2 drawable = GetEngine().GetModule<RenderModule>()->DrawableSize();
    EXPECT_EQ(glm::ivec2(w, h), drawable) << name;
  }
  /// The last screenshot, as read from its file.
  const Image& Picture() const { return picture_; }

  /// The pixels of the last screenshot inside `rect`'s screen box whose every channel lies
  /// within `tolerance` of `colour`.
  int PixelsLike(const UiRect& rect, glm::vec3 colour, int tolerance) const {
    const auto corners = rect.ScreenCorners();
    glm::vec2 lo = corners[0];
    glm::vec2 hi = corners[0];
    for (const glm::vec2& c : corners) {
      lo = glm::min(lo, c);
      hi = glm::max(hi, c);
    }
    const glm::ivec3 want = glm::ivec3(glm::round(colour * 255.0f));
    int count = 0;
    for (int y = std::max(0, static_cast<int>(lo.y));
         y < std::min(picture_.height, static_cast<int>(hi.y)); ++y) {
      for (int x = std::max(0, static_cast<int>(lo.x));
           x < std::min(picture_.width, static_cast<int>(hi.x)); ++x) {
        const glm::ivec3 got = glm::ivec3(glm::u8vec3(picture_.At(x, y)));
        const glm::ivec3 d = glm::abs(got - want);
        count += d.x <= tolerance && d.y <= tolerance && d.z <= tolerance;
      }
    }
    return count;
  }
  /// Expects a text on the last screenshot where its rect lies: its fill and, for an outlined
  /// text, its outline colour, each on at least `minPixels` pixels of the rect.
  void ExpectTextShown(const Text& text, int minPixels, const char* what) const {
    const UiRect* rect = text.Owner().GetComponent<UiRect>();
    ASSERT_NE(rect, nullptr) << what;
    EXPECT_GE(PixelsLike(*rect, glm::vec3(text.color), 12), minPixels) << what << ": its fill";
    if (text.outlineWidth > 0.0f) {
      EXPECT_GE(PixelsLike(*rect, glm::vec3(text.outlineColor), 12), minPixels)
          << what << ": its outline";
    }
  }
  std::filesystem::path shots_;
  Image picture_;
};

}  // namespace duckrail
