/*
 * Animates an on/off switch and keeps the vibration and sound choices behind such switches. A
 * change of the toggle starts a short routine that slides the handle to the opposite side and then
 * sets the background colour. The vibration choice is stored in the run state and the mute state
 * in the audio system, and both controllers show a stored "off" on their switch when created.
 */
#include "game/ui/switch_toggle.h"

#include "engine/audio/audio.h"
#include "engine/core/run_state.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/ui/image.h"
#include "engine/ui/selectable.h"
#include "engine/ui/ui_rect.h"

namespace duckrail {

void SwitchToggle::OnCreate() {
  toggle = Owner().GetComponent<Toggle>();
  if (uiHandleRectTransform) {
    if (Transform* parent = uiHandleRectTransform->GetTransform().Parent()) {
      backgroundImage = parent->Owner().GetComponent<UiImage>();
    }
  }
  if (backgroundImage) backgroundDefaultColor = backgroundImage->color;
  if (!toggle) return;
  listener_ = toggle->valueChanged.AddListener([this](bool on) { OnSwitch(on); });
  // The handle is expected to be laid out in its off place, so a toggle that starts on slides
  // across once.
  if (toggle->isOn) OnSwitch(true);
}

void SwitchToggle::OnDestroy() {
  if (toggle && listener_ != 0) toggle->valueChanged.RemoveListener(listener_);
  listener_ = 0;
}

void SwitchToggle::OnSwitch(bool on) {
  // The start must come from the same clock as the loop in Anim. Real time lets the slide run
  // while a menu holds the time scale at 0.
  const double startTime = useUnscaledTime ? Time::RealNow() : Time::Now();
  if (!isRunning) StartRoutine(Anim(startTime, 0.2f, on));
}

Routine SwitchToggle::Anim(double startTime, float length, bool on) {
  isRunning = true;
  const float x0 = uiHandleRectTransform ? uiHandleRectTransform->anchoredPosition.x : 0.0f;
  // The target is the mirror image around 0: from x0 = -20, d is 40 and the handle ends at 20; the
  // next switch brings it back.
  const float d = -2.0f * x0;
  const float p0 = 0.0f;
  const float p1 = d * 0.5f;
  const float p2 = d * 0.5f;
  const float p3 = d;
  float t = 0.0f;
  while ((useUnscaledTime ? Time::RealNow() : Time::Now()) < startTime + length) {
    t += (useUnscaledTime ? Time::UnscaledDelta() : Time::Delta()) / length;
    const float u = 1.0f - t;
    // A cubic Bézier from 0 to d with both middle points at d/2: quick at the ends, slower midway.
    // With d = 40, t = 0.25 gives 11.875 and t = 0.5 gives 20.
    const float b = u * u * u * p0 + 3.0f * u * u * t * p1 + 3.0f * u * t * t * p2 + t * t * t * p3;
    if (uiHandleRectTransform) uiHandleRectTransform->anchoredPosition.x = x0 + b;
    co_await NextFrame();
  }
  // Frame steps rarely end exactly at t = 1, and an inexact rest position would become the next
  // slide's x0.
  if (uiHandleRectTransform) uiHandleRectTransform->anchoredPosition.x = x0 + d;
  if (backgroundImage) backgroundImage->color = on ? backgroundActiveColor : backgroundDefaultColor;
  isRunning = false;
}

namespace {

// The vibration choice of this session (the run): a scene load keeps it, a new launch does not.
struct VibrationChoice {
  bool on = true;
};

// Shows the switch on `owner` off, without calling its handlers.
void ShowSwitchOff(SceneObject& owner) {
  if (Toggle* toggle = owner.GetComponent<Toggle>()) toggle->SetIsOnWithoutNotify(false);
}

}  // namespace

void HapticController::OnCreate() {
  IsEnable = RunState::Current().Get<VibrationChoice>().on;
  if (!IsEnable) ShowSwitchOff(Owner());
}

void HapticController::ToggleVibrations() {
  IsEnable = !IsEnable;
  RunState::Current().Get<VibrationChoice>().on = IsEnable;
}

void AudioController::OnCreate() {
  if (Audio::IsMuted()) ShowSwitchOff(Owner());
}

void AudioController::ToggleAudio() {
  if (Toggle* toggle = Owner().GetComponent<Toggle>()) {
    // Follows the switch's position instead of flipping the mute, so the two agree after each
    // call.
    Audio::SetMuted(!toggle->isOn);
  } else {
    Audio::SetMuted(!Audio::IsMuted());
  }
}

}  // namespace duckrail
