// The game's HUD as real widgets for the frame benchmark: the canvas, the duck counter, the
// gem total, the level label, three hearts, four travel bars with their fills and the
// hunter-head marker, the crosshair and the shoot button, painted by the UI module.
#include <string>

#include "engine/core/engine.h"
#include "engine/render/render_module.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_module.h"

namespace {

using namespace duckrail;

// Makes a child object whose two anchors coincide, so position is an offset from a single point of
// the parent. Picture and Label reach the new object through the returned rect's Owner() and add
// their component beside it.
UiRect& Widget(const char* name, Transform& parent, glm::vec2 anchor, glm::vec2 position,
               glm::vec2 size) {
  SceneObject& o = CreateObject(name, &parent);
  UiRect& r = o.AddComponent<UiRect>();
  r.anchorMin = r.anchorMax = anchor;
  r.anchoredPosition = position;
  r.sizeDelta = size;
  return r;
}

UiImage& Picture(const char* name, Transform& parent, glm::vec2 anchor, glm::vec2 position,
                 glm::vec2 size, Sprite sprite, glm::vec4 color) {
  UiImage& image = Widget(name, parent, anchor, position, size).Owner().AddComponent<UiImage>();
  image.sprite = sprite;
  image.color = color;
  return image;
}

Text& Label(const char* name, Transform& parent, glm::vec2 anchor, glm::vec2 position,
            const std::string& words, float fontSize) {
  // Every label gets the same 600 by 120 box, whatever its words or font size.
  Text& text = Widget(name, parent, anchor, position, {600, 120}).Owner().AddComponent<Text>();
  text.text = words;
  text.fontSize = fontSize;
  text.bold = true;
  text.outlineWidth = 3.0f;
  return text;
}

}  // namespace

void AddBenchHud(duckrail::Engine& engine, duckrail::RenderModule&) {
  // The UI is installed before the first widget is created, and RunCreation comes last, once the
  // whole tree under the canvas exists.
  InstallUi(engine);
  SceneObject& canvasObject = CreateObject("UI Canvas");
  canvasObject.AddComponent<UiRect>();
  canvasObject.AddComponent<Canvas>();
  Transform& canvas = canvasObject.GetTransform();

  // Anchors are fractions of the parent with y pointing up, so negative y offsets go down from the
  // top edge: the duck icon sits 90 right of and 230 below the top left corner.
  const glm::vec2 topLeft{0.0f, 1.0f}, topRight{1.0f, 1.0f}, top{0.5f, 1.0f};
  Picture("Duck Icon", canvas, topLeft, {90, -230}, {90, 90}, Sprite::Circle, {1, 0.85f, 0.2f, 1});
  Label("Duck Counter", canvas, topLeft, {330, -230}, "3 / 16", 64);
  Picture("Gem Icon", canvas, topLeft, {90, -340}, {70, 70}, Sprite::Circle, {0.3f, 0.9f, 1, 1});
  Label("Gem Total", canvas, topLeft, {330, -340}, "1250", 56);
  Label("Level", canvas, top, {0, -170}, "LEVEL 1", 56);
  for (int i = 0; i < 3; ++i) {
    // The hearts stand at x = -300, -190 and -80; being 100 wide, they leave gaps of 10.
    Picture("Heart", canvas, topRight, {-300.0f + 110.0f * i, -200}, {100, 90}, Sprite::Heart,
            {0.95f, 0.15f, 0.2f, 1});
  }
  for (int i = 0; i < 4; ++i) {
    // Bars are centred at x = -330, -130, 70 and 270, with 20 between them.
    const glm::vec2 at{-330.0f + 200.0f * i, -90};
    Picture("Bar", canvas, top, at, {180, 26}, Sprite::RoundedRectangle, {0.2f, 0.25f, 0.35f, 1});
    UiImage& fill = Picture("Bar Fill", canvas, top, at, {180, 26}, Sprite::RoundedRectangle,
                            {1, 0.8f, 0.2f, 1});
    fill.type = ImageType::Filled;
    fill.fillMethod = FillMethod::Horizontal;
    // Only the first bar shows progress: 0.6 of its 180 width is 108. The others have an empty
    // fill.
    fill.fillAmount = i == 0 ? 0.6f : 0.0f;
  }
  Picture("Hunter Marker", canvas, top, {-380, -90}, {70, 70}, Sprite::Circle, {1, 0.8f, 0.6f, 1});
  Picture("Crosshair", canvas, {0.5f, 0.5f}, {0, 0}, {120, 120}, Sprite::Crosshair, {1, 1, 1, 1});
  Picture("Shoot Ring", canvas, {1.0f, 0.0f}, {-280, 330}, {300, 300}, Sprite::Ring,
          {1, 1, 1, 0.8f});
  // Ring, button and label share one anchor and offset, so they stay concentric; the ring reaches
  // 30 beyond the button on each side.
  Picture("Shoot Button", canvas, {1.0f, 0.0f}, {-280, 330}, {240, 240}, Sprite::Circle,
          {0.9f, 0.2f, 0.2f, 1});
  Label("Shoot Label", canvas, {1.0f, 0.0f}, {-280, 330}, "FIRE", 60);
  engine.ActiveScene().RunCreation(canvasObject);
}
