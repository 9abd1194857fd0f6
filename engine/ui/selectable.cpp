/*
 * Turns pointer events into presses, releases, clicks and a tint. A press sets pressed_, which
 * Tint reads, and the release clears it; buttons and toggles add what a click does, running bound
 * methods before code listeners.
 */
#include "engine/ui/selectable.h"

#include "engine/ui/graphic.h"

namespace duckrail {

glm::vec4 Selectable::Tint() const {
  if (!interactable) return disabledColor;
  return pressed_ ? pressedColor : glm::vec4(1.0f);
}

void Selectable::OnPointerDown(const PointerEvent&) {
  if (!interactable || !IsActiveAndEnabled()) return;
  pressed_ = true;
  Pressed();
}

void Selectable::OnPointerUp(const PointerEvent&) {
  // Tests the press, not interactable, so a button disabled while held still gets its release, and
  // a refused press gets none.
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
  Pressed();
  Released();
  Click();
}

void Toggle::OnCreate() {
  SyncGraphic();
}

void Toggle::SetIsOn(bool on) {
  if (on == isOn) return;
  // Value and graphic change before anyone is told, so listeners read the new state.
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
}

void Toggle::SyncGraphic() {
  if (Graphic* g = graphic.Get()) g->SetShown(isOn);
}

}  // namespace duckrail
