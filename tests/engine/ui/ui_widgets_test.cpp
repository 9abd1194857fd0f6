#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/screen.h"
#include "engine/core/type_registry.h"
#include "engine/input/input.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/selectable.h"
#include "engine/ui/ui_module.h"

namespace duckrail {
namespace {

// A behaviour whose methods buttons call by name; it also records what Input says.
class Recorder : public Behaviour {
 public:
  void Hit() { ++hits; }
  void Other() { ++others; }
  void OnUpdate() override {
    // Counts frames in which the primary pointer went down, whether or not a widget took the
    // press.
    if (Input::PrimaryPressed()) ++primaryPresses;
  }
  int hits = 0;
  int others = 0;
  int primaryPresses = 0;
};

class UiWidgets : public ::testing::Test {
 protected:
  UiWidgets() {
    // The fixture is built anew for each test, so the same names are registered again and again
    // during one run.
    TypeRegistry::Instance()
        .Register<Recorder>("UiTestRecorder")
        .Method("Hit", &Recorder::Hit)
        .Method("Other", &Recorder::Other);
    Screen::SetSize(540, 960);
    // The engine's input takes over the source, and the test keeps a plain pointer to it for
    // feeding events.
    script = InstallInput(engine, std::make_unique<ScriptedInputSource>()).Scripted();
    ui = &InstallUi(engine);
    SceneObject& c = CreateObject("UI Canvas");
    c.AddComponent<UiRect>();
    canvas = &c.AddComponent<Canvas>();
    recorder = &CreateObject("Manager").AddComponent<Recorder>();
  }

  // A widget of `size` units centred at `centre` units from the canvas's lower-left corner.
  UiImage& AddImage(const char* name, glm::vec2 centre, glm::vec2 size,
                    Transform* parent = nullptr) {
    // With a parent given, the centre counts from that parent's lower-left corner: (150, 60) is
    // the middle of a 300×120 button.
    SceneObject& o = CreateObject(name, parent ? parent : &canvas->GetTransform());
    UiRect& r = o.AddComponent<UiRect>();
    r.anchorMin = r.anchorMax = glm::vec2(0.0f);
    r.anchoredPosition = centre;
    r.sizeDelta = size;
    return o.AddComponent<UiImage>();
  }

  // Canvas units to screen pixels (the canvas scale is 0.5 on a 540×960 screen).
  static glm::vec2 Px(glm::vec2 units) { return units * 0.5f; }

  void Click(glm::vec2 pixels) {
    // Press and release go into separate frames, so a behaviour gets an update in which the press
    // is visible.
    script->MouseDown(pixels);
    engine.Step(1.0f / 60.0f);
    script->MouseUp(pixels);
    engine.Step(1.0f / 60.0f);
  }

  Engine engine;
  ScriptedInputSource* script = nullptr;
  UiModule* ui = nullptr;
  Canvas* canvas = nullptr;
  Recorder* recorder = nullptr;
};

TEST_F(UiWidgets, PointersGoToTheTopmostWidgetThatTakesThem) {
  UiImage& back = AddImage("back", {540, 960}, {600, 600});
  UiImage& front = AddImage("front", {540, 960}, {200, 200});
  const glm::vec2 middle = Px({540, 960});
  // The front image ends at y = 1060 units and the back one at 1260, so 1200 meets only the back.
  const glm::vec2 backOnly = Px({540, 1200});

  EXPECT_EQ(ui->Raycast(middle), &front);  // later sibling draws on top
  EXPECT_EQ(ui->Raycast(backOnly), &back);
  EXPECT_EQ(ui->Raycast(Px({50, 50})), nullptr);

  front.raycastTarget = false;  // lets presses through to what lies below
  EXPECT_EQ(ui->Raycast(middle), &back);
  front.raycastTarget = true;

  front.Owner().SetActive(false);  // a hidden panel takes nothing
  EXPECT_EQ(ui->Raycast(middle), &back);
  front.Owner().SetActive(true);

  // A canvas with a higher sort order lies above one that comes later in the hierarchy.
  SceneObject& overlayObject = CreateObject("Overlay");
  overlayObject.AddComponent<UiRect>();
  Canvas& overlay = overlayObject.AddComponent<Canvas>();
  UiImage& popup = AddImage("popup", {540, 960}, {100, 100}, &overlayObject.GetTransform());
  EXPECT_EQ(ui->Raycast(middle), &popup);
  // A negative order drops the overlay below the first canvas, although it was created later.
  overlay.sortOrder = -1;
  EXPECT_EQ(ui->Raycast(middle), &front);
}

TEST_F(UiWidgets, ButtonClickCallsTheBoundMethodAndThePressStillCountsAsPrimary) {
  UiImage& image = AddImage("Next", {540, 400}, {300, 120});
  Button& button = image.Owner().AddComponent<Button>();
  // A binding holds the target object, a component name and a method name. onPress fires when the
  // pointer goes down and onClick when it comes up on the same widget, which the counters tell
  // apart.
  button.onClick.push_back({recorder->Owner(), "", "Hit"});
  button.onPress.push_back({recorder->Owner(), "UiTestRecorder", "Other"});
  int released = 0;
  button.released.AddListener([&] { ++released; });

  script->MouseDown(Px({540, 400}));
  engine.Step(1.0f / 60.0f);
  EXPECT_TRUE(button.IsPressed());
  EXPECT_EQ(recorder->others, 1);
  EXPECT_EQ(recorder->hits, 0);
  // The press reached the button and is still the primary pointer's press for behaviours.
  EXPECT_EQ(recorder->primaryPresses, 1);

  script->MouseUp(Px({540, 400}));
  engine.Step(1.0f / 60.0f);
  EXPECT_EQ(recorder->hits, 1);
  EXPECT_EQ(released, 1);
  EXPECT_FALSE(button.IsPressed());

  // Down on the button, up elsewhere: a release without a click.
  script->MouseDown(Px({540, 400}));
  engine.Step(1.0f / 60.0f);
  // The button ends at y = 460 units, so the release at 1500 is well outside. The button still
  // gets its release event.
  script->MouseUp(Px({540, 1500}));
  engine.Step(1.0f / 60.0f);
  EXPECT_EQ(recorder->hits, 1);
  EXPECT_EQ(released, 2);

  // Not interactable: nothing is called, and the widget still blocks what lies below.
  button.interactable = false;
  Click(Px({540, 400}));
  EXPECT_EQ(recorder->hits, 1);
  // One press for the click, one for the drag off the button and one on the disabled button make
  // three.
  EXPECT_EQ(recorder->primaryPresses, 3);
}

TEST_F(UiWidgets, AClickOnAChildGoesToTheButtonAboveIt) {
  UiImage& image = AddImage("Retry", {540, 400}, {300, 120});
  Button& button = image.Owner().AddComponent<Button>();
  button.onClick.push_back({recorder->Owner(), "", "Hit"});
  // The label covers the click point and lies on top, so the raycast finds it first. It has no
  // button of its own, and the click passes up to its parent.
  AddImage("Label", {150, 60}, {200, 80}, &image.GetTransform());

  Click(Px({540, 400}));
  EXPECT_EQ(recorder->hits, 1);
}

TEST_F(UiWidgets, BindingsToGoneTargetsOrUnknownMethodsLogAndGoOn) {
  UiImage& image = AddImage("Button", {540, 400}, {300, 120});
  Button& button = image.Owner().AddComponent<Button>();
  SceneObject& gone = CreateObject("Gone");
  button.onClick.push_back({gone, "", "Hit"});
  button.onClick.push_back({recorder->Owner(), "", "Missing"});
  button.onClick.push_back({recorder->Owner(), "SomeOtherType", "Hit"});
  // The good binding stands last, so it runs only if the three failures before it do not end the
  // list.
  button.onClick.push_back({recorder->Owner(), "", "Hit"});
  DestroyImmediate(gone);

  // Capturing starts after the object is destroyed, so the three lines counted below, one for each
  // failed binding, come from the click.
  LogCapture log;
  Click(Px({540, 400}));
  EXPECT_EQ(recorder->hits, 1);
  EXPECT_TRUE(log.ContainsFragment("target of 'Hit' is gone"));
  EXPECT_TRUE(log.ContainsFragment("no method 'Missing' on 'Manager'"));
  EXPECT_EQ(log.Lines().size(), 3u);
}

TEST_F(UiWidgets, ToggleFlipsOnClickAndRaisesItsEvent) {
  UiImage& background = AddImage("Sound", {540, 1000}, {200, 100});
  Toggle& toggle = background.Owner().AddComponent<Toggle>();
  // The check lies over the middle of the toggle, where the test presses, so the press also has to
  // pass from the child to its parent.
  UiImage& check = AddImage("Check", {100, 50}, {40, 40}, &background.GetTransform());
  toggle.graphic = &check;
  toggle.onValueChanged.push_back({recorder->Owner(), "", "Hit"});
  std::vector<bool> values;
  toggle.valueChanged.AddListener([&](bool on) { values.push_back(on); });

  // A finger works like the mouse.
  script->TouchDown(3, Px({540, 1000}));
  engine.Step(1.0f / 60.0f);
  script->TouchUp(3, Px({540, 1000}));
  engine.Step(1.0f / 60.0f);
  EXPECT_TRUE(toggle.isOn);
  EXPECT_TRUE(check.IsShown());

  Click(Px({540, 1000}));
  EXPECT_FALSE(toggle.isOn);
  EXPECT_FALSE(check.IsShown());
  EXPECT_EQ(values, (std::vector<bool>{true, false}));
  // The binding runs on each change, on as well as off.
  EXPECT_EQ(recorder->hits, 2);

  toggle.SetIsOn(false);  // no change, no event
  // Sets the value silently, so the list stays at two entries. The next SetIsOn(false) is then a
  // real change and adds the third.
  toggle.SetIsOnWithoutNotify(true);
  EXPECT_EQ(values.size(), 2u);
  toggle.SetIsOn(false);
  EXPECT_EQ(values, (std::vector<bool>{true, false, false}));
}

TEST_F(UiWidgets, ButtonsClickAsTheyArePressedAndSwitchesOnceTheyHaveChanged) {
  AudioOptions silent;
  silent.disabled = true;
  InstallAudio(engine, silent);  // after the UI, as the game installs it
  SoundCapture sounds;
  Button& button = AddImage("Menu", {300, 400}, {200, 100}).Owner().AddComponent<Button>();
  Button& fire = AddImage("Fire", {800, 400}, {200, 100}).Owner().AddComponent<Button>();
  fire.sound = "";  // makes its own sound
  Toggle& toggle = AddImage("Switch", {540, 1000}, {200, 100}).Owner().AddComponent<Toggle>();
  std::size_t heardBeforeTheChange = 99;
  toggle.valueChanged.AddListener([&](bool) { heardBeforeTheChange = sounds.Names().size(); });

  script->MouseDown(Px({300, 400}));
  engine.Step(1.0f / 60.0f);
  EXPECT_EQ(sounds.Names(), std::vector<std::string>{"click"});      // at the press, not the click
  EXPECT_EQ(Audio::FrameCues(), std::vector<std::string>{"click"});  // a frame's own sound
  script->MouseUp(Px({300, 400}));
  engine.Step(1.0f / 60.0f);
  Click(Px({800, 400}));
  button.interactable = false;
  Click(Px({300, 400}));
  EXPECT_EQ(sounds.Names().size(), 1u);

  Click(Px({540, 1000}));
  EXPECT_EQ(heardBeforeTheChange, 1u);
  EXPECT_EQ(sounds.Names(), (std::vector<std::string>{"click", "click"}));
}

TEST_F(UiWidgets, ASliderFollowsItsPressAndDragAlongItsRect) {
  UiImage& track = AddImage("Slider", {540, 600}, {400, 100});
  Slider& slider = track.Owner().AddComponent<Slider>();
  UiImage& knob = AddImage("Knob", {0, 0}, {60, 60}, &track.GetTransform());
  slider.handle = knob.Owner().GetComponent<UiRect>();
  std::vector<float> values;
  slider.valueChanged.AddListener([&](float v) { values.push_back(v); });

  script->MouseDown(Px({440, 600}));  // a quarter of the way along
  engine.Step(1.0f / 60.0f);
  EXPECT_NEAR(slider.value, 0.25f, 1e-3f);
  EXPECT_NEAR(knob.Owner().GetComponent<UiRect>()->anchorMin.x, 0.25f, 1e-3f);
  script->MouseMove(Px({640, 900}));  // the drag counts along the slider only, off it too
  engine.Step(1.0f / 60.0f);
  EXPECT_NEAR(slider.value, 0.75f, 1e-3f);
  script->MouseMove(Px({1000, 600}));  // past its end: the end
  engine.Step(1.0f / 60.0f);
  EXPECT_EQ(slider.value, 1.0f);
  engine.Step(1.0f / 60.0f);  // no move, no change
  script->MouseUp(Px({1000, 600}));
  engine.Step(1.0f / 60.0f);
  script->MouseMove(Px({340, 600}));  // released: a move changes nothing
  engine.Step(1.0f / 60.0f);
  EXPECT_EQ(slider.value, 1.0f);
  ASSERT_EQ(values.size(), 3u);
  EXPECT_EQ(values.back(), 1.0f);

  slider.SetValue(std::nanf(""));  // an odd value is ignored
  slider.SetValue(-3.0f);
  EXPECT_EQ(slider.value, 0.0f);
  slider.SetValueWithoutNotify(0.5f);
  EXPECT_EQ(values.size(), 4u);
}

TEST_F(UiWidgets, ACancelledTouchReleasesWithoutClicking) {
  UiImage& image = AddImage("Button", {540, 400}, {300, 120});
  Button& button = image.Owner().AddComponent<Button>();
  button.onClick.push_back({recorder->Owner(), "", "Hit"});
  script->TouchDown(1, Px({540, 400}));
  engine.Step(1.0f / 60.0f);
  EXPECT_TRUE(button.IsPressed());
  // The cancel comes at a point on the button, where an ordinary release would count as a click.
  // Only the kind of event makes the difference.
  script->Push({InputEvent::Kind::TouchCancel, 1, Px({540, 400})});
  engine.Step(1.0f / 60.0f);
  EXPECT_FALSE(button.IsPressed());
  EXPECT_EQ(recorder->hits, 0);
}

}  // namespace
}  // namespace duckrail
