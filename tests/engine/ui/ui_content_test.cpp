/*
 * Spawns a UI screen from a JSON template and drives it with direct pointer calls, to show that
 * the text of a template turns into working widgets. The JSON names components and methods as
 * strings, so the types are registered before the template is loaded and spawned. The test first
 * reads a few loaded fields, then presses the button and the toggle, whose bindings both end in
 * the same counter on the panel.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/content/templates.h"
#include "engine/core/engine.h"
#include "engine/core/screen.h"
#include "engine/core/type_registry.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/register.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_module.h"
#include "tests/support/test_helpers.h"

namespace duckrail {
namespace {

class Panel : public Behaviour {
 public:
  void GoNextLevel() { ++nextClicks; }
  int nextClicks = 0;
};

// With a 540×960 screen the canvas scale is 0.5, so the Next button (400×160 units, 200 up from
// the bottom) covers x 170 to 370 and y 100 to 180 in pixels. The clicks in the test depend on
// these numbers.
constexpr const char* kWinPanel = R"({
  "name": "UI Canvas",
  "components": {
    "UiRect": {},
    "Canvas": {"referenceResolution": [1080, 1920], "screenMatchMode": "Expand"},
    "UiContentTestPanel": {}
  },
  "children": [
    {"name": "Next", "components": {
       "UiRect": {"anchorMin": [0.5, 0], "anchorMax": [0.5, 0], "pivot": [0.5, 0],
                  "anchoredPosition": [0, 200], "sizeDelta": [400, 160]},
       "Image": {"sprite": "RoundedRectangle", "color": "#2a9d8f", "cornerRadius": 30},
       "Button": {"onClick": [{"target": "", "method": "GoNextLevel"}]}
     },
     "children": [
       {"name": "Label", "components": {
          "UiRect": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
          "Text": {"text": "NEXT", "fontSize": 64, "bold": true, "alignment": "MiddleCenter",
                   "raycastTarget": false}
        }}
     ]},
    {"name": "Sound", "components": {
       "UiRect": {"sizeDelta": [160, 80]},
       "Image": {"type": "Filled", "fillMethod": "Radial360", "fillOrigin": 2, "fillAmount": 0.5},
       "Toggle": {"isOn": true, "onValueChanged": [{"target": "", "component": "UiContentTestPanel",
                                                   "method": "GoNextLevel"}]}
     }}
  ]
})";

TEST(UiContent, WidgetsAndBindingsLoadFromTemplateFiles) {
  RegisterUiTypes();
  TypeRegistry::Instance()
      .Register<Panel>("UiContentTestPanel")
      .Method("GoNextLevel", &Panel::GoNextLevel);
  Engine engine;  // the template folder and the screen below are this engine's
  testing::TempContent content;
  content.WriteTemplate("Win Panel", kWinPanel);
  Screen::SetSize(540, 960);
  UiModule& ui = InstallUi(engine);
  const Template* tpl = Templates::Load("Win Panel");
  ASSERT_NE(tpl, nullptr);
  SceneObject* root = Spawn(*tpl);
  ASSERT_NE(root, nullptr);
  Panel* panel = root->GetComponent<Panel>();
  ASSERT_NE(panel, nullptr);

  const UiImage* image = root->GetTransform().Find("Next")->Owner().GetComponent<UiImage>();
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->sprite, Sprite::RoundedRectangle);
  // The green byte of #2a9d8f is 0x9d = 157, so the channel loads as 157 / 255, about 0.616.
  EXPECT_NEAR(image->color.g, 0x9d / 255.0f, 1e-4f);
  const Text* label = root->GetTransform().Find("Next/Label")->Owner().GetComponent<Text>();
  ASSERT_NE(label, nullptr);
  EXPECT_TRUE(label->bold);
  EXPECT_FALSE(label->raycastTarget);

  // The button sits 100 pixels above the bottom middle: a click there goes through the label.
  ui.PointerDown(-1, {270, 140});
  ui.PointerUp(-1, {270, 140});
  EXPECT_EQ(panel->nextClicks, 1);

  Toggle* toggle = root->GetTransform().Find("Sound")->Owner().GetComponent<Toggle>();
  ASSERT_NE(toggle, nullptr);
  EXPECT_TRUE(toggle->isOn);
  // The toggle was loaded as on, so one press and release at the screen centre turns it off. Its
  // binding calls the same method as the button, which takes the counter from 1 to 2.
  ui.PointerDown(3, {270, 480});
  ui.PointerUp(3, {270, 480});
  EXPECT_FALSE(toggle->isOn);
  EXPECT_EQ(panel->nextClicks, 2);
}

}  // namespace
}  // namespace duckrail
