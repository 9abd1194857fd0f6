// Buttons, toggles and sliders: widgets that react to pointers, tint their graphic while pressed
// and call bound methods.
#pragma once

#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/component.h"
#include "engine/ui/pointer.h"
#include "engine/ui/ui_events.h"

namespace duckrail {

class Graphic;
class UiRect;

/// The shared part of buttons and toggles.
class Selectable : public Component, public PointerHandler {
 public:
  /// Reacts to pointers only when true.
  bool interactable = true;
  /// Multiplies the colour of the graphic on this object while pressed.
  glm::vec4 pressedColor{0.8f, 0.8f, 0.8f, 1.0f};
  /// Multiplies the colour of the graphic on this object while not interactable.
  glm::vec4 disabledColor{0.6f, 0.6f, 0.6f, 0.6f};
  /// The interface sound played when a pointer goes down on it (a toggle: once it has changed,
  /// so that the sound switch is heard turning on, not off); "" for none: a control whose action
  /// makes its own sound.
  std::string sound = "click";

  /// True while a pointer that went down on this widget is held.
  bool IsPressed() const { return pressed_; }
  /// The colour multiplier for the graphic on this object now.
  glm::vec4 Tint() const;

  void OnPointerDown(const PointerEvent& event) override;
  void OnPointerUp(const PointerEvent& event) override;
  void OnDisable() override { pressed_ = false; }

 protected:
  virtual void Pressed() {}
  virtual void Released() {}
  /// False for widgets that play `sound` at another moment than the press.
  virtual bool SoundOnPress() const { return true; }
  void PlaySound() const;

 private:
  bool pressed_ = false;
};

/// A push button with press, release and click bindings.
class Button : public Selectable {
 public:
  /// Bound methods called when a pointer goes down on the button.
  std::vector<UiBinding> onPress;
  /// Bound methods called when that pointer goes up (wherever it is).
  std::vector<UiBinding> onRelease;
  /// Bound methods called when a pointer goes down and up on the button.
  std::vector<UiBinding> onClick;
  /// Listeners from code.
  UiSignal<> pressed;
  UiSignal<> released;
  UiSignal<> clicked;

  void OnPointerClick(const PointerEvent& event) override;
  /// Runs the click as if a pointer clicked (also when not interactable).
  void Click();
  /// Runs a whole tap as a pointer would — press, release, click — for a key that stands for
  /// the button; nothing when it is not interactable or not shown.
  void Tap();

 protected:
  void Pressed() override;
  void Released() override;
};

/// An on/off switch: a click flips `isOn` and raises the value-changed event.
class Toggle final : public Selectable {
 public:
  /// The current value. Writing it directly raises no event: use SetIsOn for that.
  bool isOn = false;
  /// Optional graphic shown while on and hidden while off (e.g. a check mark).
  Ref<Graphic> graphic;
  /// Bound methods called after each change of value.
  std::vector<UiBinding> onValueChanged;
  /// Listeners from code, given the new value.
  UiSignal<bool> valueChanged;

  /// Sets the value; a change raises the value-changed event.
  void SetIsOn(bool on);
  /// Sets the value without raising the event.
  void SetIsOnWithoutNotify(bool on);
  bool IsOn() const { return isOn; }

  /// Shows or hides `graphic` to match `isOn` (also after `isOn` was written directly).
  void SyncGraphic();

  void OnCreate() override;
  void OnPointerClick(const PointerEvent& event) override;

 protected:
  bool SoundOnPress() const override { return false; }
};

/// A horizontal slider: a press on it, and the drag of that press, set `value` from where the
/// pointer is along the slider's own rect (0 at its left edge, 1 at its right).
class Slider final : public Selectable {
 public:
  /// The current value, 0 to 1. Writing it directly raises no event: use SetValue for that.
  float value = 0.5f;
  /// Optional bar whose right anchor follows the value (its left stays where it is).
  Ref<UiRect> fill;
  /// Optional knob whose anchors' x follow the value.
  Ref<UiRect> handle;
  /// Bound methods called after each change of value.
  std::vector<UiBinding> onValueChanged;
  /// Listeners from code, given the new value.
  UiSignal<float> valueChanged;

  /// Sets the value (clamped to 0 to 1; an odd value is ignored); a change raises the event.
  void SetValue(float v);
  /// Sets the value without raising the event.
  void SetValueWithoutNotify(float v);
  /// Places `fill` and `handle` to match `value` (also after `value` was written directly).
  void SyncGraphic();

  void OnCreate() override;
  void OnPointerDown(const PointerEvent& event) override;
  void OnPointerDrag(const PointerEvent& event) override;

 private:
  void SetFromScreen(glm::vec2 screenPoint);
};

}  // namespace duckrail
