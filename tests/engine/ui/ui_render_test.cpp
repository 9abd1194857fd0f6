/*
 * Renders one frame in a hidden window and reads the pixels back, to show that text reaches the
 * screen where the painter puts it. A white label lies over a dark blue background. After one
 * engine step the test paints the same UI into its own painter, takes the label's quad from there
 * and counts bright pixels inside that area and in one 200 pixels lower.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/core/engine.h"
#include "engine/render/render_module.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_module.h"

namespace duckrail {
namespace {

bool Bright(glm::u8vec4 p) {
  return p.r > 180 && p.g > 180 && p.b > 180;
}

TEST(UiRender, ALabelShowsItsPixelsWhereItIs) {
  // Must run before the renderer starts SDL. The last argument of 0 keeps a driver already set in
  // the environment.
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  Engine engine;
  RenderOptions options;
  options.width = 270;
  options.height = 480;
  options.hidden = true;
  options.vsync = false;
  RenderModule* renderer = InstallRenderer(engine, options);
  if (!renderer) GTEST_SKIP() << "no GL context on this machine";
  UiModule& ui = InstallUi(engine);

  SceneObject& canvasObject = CreateObject("UI Canvas");
  UiRect& canvasRect = canvasObject.AddComponent<UiRect>();
  canvasObject.AddComponent<Canvas>();
  SceneObject& backObject = CreateObject("Back", &canvasRect.GetTransform());
  UiRect& back = backObject.AddComponent<UiRect>();
  back.anchorMin = glm::vec2(0.0f);
  back.anchorMax = glm::vec2(1.0f);
  back.sizeDelta = glm::vec2(0.0f);
  backObject.AddComponent<UiImage>().color = {0.1f, 0.15f, 0.3f, 1.0f};

  // A white label across the upper part of the screen.
  SceneObject& labelObject = CreateObject("Level", &canvasRect.GetTransform());
  UiRect& label = labelObject.AddComponent<UiRect>();
  label.anchorMin = label.anchorMax = {0.5f, 0.75f};
  label.sizeDelta = {900, 240};
  Text& text = labelObject.AddComponent<Text>();
  text.text = "LEVEL 8";
  text.fontSize = 160;
  text.bold = true;

  engine.Step(1.0f / 60.0f);
  const Image shot = renderer->ReadScreen();
  ASSERT_EQ(shot.width, 270);
  ASSERT_EQ(shot.height, 480);

  // The glyph quad's pixels, and the same-sized area below it, where no text is.
  UiPainter painter;
  ui.Paint(painter);
  // The background comes first and the glyphs second, in the order the siblings were created, so
  // index 1 below relies on it.
  ASSERT_EQ(painter.Primitives().size(), 2u);
  const UiPrimitive& glyphs = painter.Primitives()[1];
  const int x0 = static_cast<int>(glyphs.corners[0].x);
  const int y0 = static_cast<int>(glyphs.corners[0].y);
  const int x1 = static_cast<int>(glyphs.corners[2].x);
  const int y1 = static_cast<int>(glyphs.corners[2].y);
  ASSERT_GT(x1 - x0, 50);
  int inLabel = 0;
  int belowLabel = 0;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      inLabel += Bright(shot.At(x, y));
      belowLabel += Bright(shot.At(x, y - 200));
    }
  }
  // Letters cover only part of their quad, so a tenth is enough. The background's strongest
  // channel is about 77, far below the limit of 180 in Bright.
  EXPECT_GT(inLabel, (x1 - x0) * (y1 - y0) / 10);
  EXPECT_EQ(belowLabel, 0);
  // The background shows around the label.
  const glm::u8vec4 corner = shot.At(5, 5);
  EXPECT_NEAR(corner.b, 0.3f * 255, 3);
}

}  // namespace
}  // namespace duckrail
