// The settings panel's switches: the sliding look of one on/off switch, the vibration flag and
// the sound switch's handler.
#pragma once

#include <glm/glm.hpp>

#include "engine/core/behaviour.h"
#include "engine/core/object.h"

namespace duckrail {

class Toggle;
class UiImage;
class UiRect;

/// Slides a switch's handle to the other side with an eased motion and colours its background.
class SwitchToggle : public Behaviour {
 public:
  /// The handle; its parent is the switch's background.
  Ref<UiRect> uiHandleRectTransform;
  /// The background's colour after switching on.
  glm::vec4 backgroundActiveColor{0.3f, 0.8f, 0.4f, 1.0f};
  /// The image on the handle's parent; found at creation.
  Ref<UiImage> backgroundImage;
  /// The background's colour at creation; used after switching off.
  glm::vec4 backgroundDefaultColor{1.0f};
  /// The on/off control on this object; found at creation.
  Ref<Toggle> toggle;
  /// A slide is in progress.
  bool isRunning = false;
  /// Slide in real time rather than game time: for switches on panels that are open while
  /// the game stands still (a slide in game time would never move there).
  bool useUnscaledTime = false;

  void OnCreate() override;
  void OnDestroy() override;

  /// The control's value-changed listener: starts a 0.2 s slide unless one is running.
  void OnSwitch(bool on);
  /// The slide: the handle moves to its mirror image across the background's centre along a
  /// cubic curve in game time, then the background takes the colour of `on`.
  Routine Anim(double startTime, float length, bool on);

 private:
  int listener_ = 0;
};

/// The vibration setting. The player's choice holds for the rest of the session, as the sound
/// switch's mute does; neither is stored across launches.
class HapticController : public Behaviour {
 public:
  /// Vibration is on.
  bool IsEnable = true;
  /// Takes the session's choice, and shows the switch off when vibration was switched off.
  void OnCreate() override;
  /// Flips `IsEnable`.
  void ToggleVibrations();
};

/// The sound switch's handler: mutes and unmutes the game's sound.
class AudioController : public Behaviour {
 public:
  /// Shows the switch off when the sound is already muted (the mute outlives a scene load).
  void OnCreate() override;
  /// Mutes the sound when the switch on this object is off and unmutes it when on; without a
  /// switch, flips the mute.
  void ToggleAudio();
};

}  // namespace duckrail
