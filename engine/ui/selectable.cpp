/*
 * Turns pointer events into press state, sounds, bound method calls and value changes for buttons,
 * toggles and sliders. An accepted press sets pressed_, and a release counts only while that is
 * set; the Pressed and Released hooks let Button raise its own events from both. Bindings from
 * content run before listeners from code. Toggles and sliders store and show a new value before
 * raising the event, so a handler already sees it.
 */
#include "engine/ui/selectable.h"

#include <algorithm>
#include <cmath>
#include "engine/audio/audio.h"

#include "engine/ui/graphic.h"
#include "engine/ui/ui_rect.h"

namespace duckrail {

glm::vec4 Selectable::Tint() const {
  if (!interactable) return disabledColor;
  return pressed_ ? pressedColor : glm::vec4(1.0f);
}

void Selectable::OnPointerDown(const PointerEvent&) {
  if (!interactable || !IsActiveAndEnabled()) return;
  pressed_ = true;
  if (SoundOnPress()) PlaySound();
  Pressed();
}

void Selectable::PlaySound() const {
  if (!sound.empty()) Audio::PlayInterface(sound);
}

void Selectable::OnPointerUp(const PointerEvent&) {
  // A press that was refused, or dropped by OnDisable, gets no release event; interactable is not
  // asked again, so a button switched off mid-press still releases.
  if (!pressed_) return;
  pressed_ = false;
  Released();
}

void Button::Pressed() {
  InvokeBindings(onPress, "button press");
  pressed.Invoke();
}

void Button::Released() {
  InvokeBindings(onRelease, "button release");
  released.Invoke();
}

void Button::OnPointerClick(const PointerEvent&) {
  if (!interactable || !IsActiveAndEnabled()) return;
  Click();
}

void Button::Click() {
  InvokeBindings(onClick, "button click");
  clicked.Invoke();
}

void Button::Tap() {
  if (!interactable || !IsActiveAndEnabled()) return;
  PlaySound();
  // Calls the hooks directly, so pressed_ stays false and the tint does not change.
  Pressed();
  Released();
  Click();
}

void Toggle::OnCreate() {
  SyncGraphic();
}

void Toggle::SetIsOn(bool on) {
  if (on == isOn) return;
  SetIsOnWithoutNotify(on);
  InvokeBindings(onValueChanged, "toggle change");
  valueChanged.Invoke(on);
}

void Toggle::SetIsOnWithoutNotify(bool on) {
  isOn = on;
  SyncGraphic();
}

void Toggle::OnPointerClick(const PointerEvent&) {
  if (!interactable || !IsActiveAndEnabled()) return;
  SetIsOn(!isOn);
  PlaySound();
}

void Toggle::SyncGraphic() {
  if (Graphic* g = graphic.Get()) g->SetShown(isOn);
}

void Slider::OnCreate() {
  // std::clamp would pass a NaN through, so values that are not finite become 0.5 first.
  value = std::isfinite(value) ? std::clamp(value, 0.0f, 1.0f) : 0.5f;
  SyncGraphic();
}

void Slider::SetValue(float v) {
  if (!std::isfinite(v)) return;
  v = std::clamp(v, 0.0f, 1.0f);
  if (v == value) return;
  SetValueWithoutNotify(v);
  InvokeBindings(onValueChanged, "slider change");
  valueChanged.Invoke(v);
}

void Slider::SetValueWithoutNotify(float v) {
  if (!std::isfinite(v)) return;
  value = std::clamp(v, 0.0f, 1.0f);
  SyncGraphic();
}

void Slider::SyncGraphic() {
  if (UiRect* f = fill.Get()) f->anchorMax.x = value;
  if (UiRect* h = handle.Get()) h->anchorMin.x = h->anchorMax.x = value;
}

void Slider::OnPointerDown(const PointerEvent& event) {
  Selectable::OnPointerDown(event);
  if (IsPressed()) SetFromScreen(event.position);
}

void Slider::OnPointerDrag(const PointerEvent& event) {
  if (IsPressed() && interactable && IsActiveAndEnabled()) SetFromScreen(event.position);
}

void Slider::SetFromScreen(glm::vec2 screenPoint) {
  const UiRect* rect = Owner().GetComponent<UiRect>();
  if (!rect) return;
  const UiBox box = rect->LocalBox();
  const float width = box.Size().x;
  if (!(width > 0.0f)) return;
  // With a box from -100 to 100, a pointer at local x 50 gives (50 + 100) / 200 = 0.75; beyond the
  // ends SetValue clamps.
  SetValue((rect->ScreenToLocal(screenPoint).x - box.min.x) / width);
}

}  // namespace duckrail
