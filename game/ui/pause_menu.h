// Pausing: the pause menu (resume, restart the level, settings, quit), the settings panel, the
// HUD buttons that open them, and the freeze they share.
//
// A freeze sets game time to a standstill (time scale 0), pauses the sound and switches off the
// behaviours that read the player's presses (the gestures, the look, the gun, the level state
// and the display), so a press on a menu neither turns the view nor ends the shoot tutorial.
// Releasing the last hold puts back the time scale and the sound pause that the first hold
// found: the shoot tutorial's freeze and the post-level's timing survive a pause.
#pragma once

#include <string>

#include "engine/core/behaviour.h"
#include "engine/core/object.h"

namespace duckrail {

class SceneObject;

/// The freeze that menus hold while they are open.
class GameFreeze {
 public:
  /// Takes one hold; the first freezes the running level.
  static void Hold();
  /// Gives one hold back; the last restores what the first found.
  static void Release();
  /// True while any hold is taken.
  static bool IsFrozen();
};

/// The pause menu: Escape, the HUD's pause button and a lost window focus open it.
class PauseMenu : public Behaviour {
 public:
  /// The level's pause menu.
  static RunRef<PauseMenu> instance;
  /// The menu's panel, shown while paused.
  Ref<SceneObject> panel;

  void OnCreate() override;
  void OnDestroy() override;
  /// Escape: steps back out of the settings panel if open, else resumes if paused, else pauses.
  void OnUpdate() override;
  /// Losing the focus pauses; getting it back does not resume.
  void OnAppPause(bool paused) override;

  /// True while the menu is open.
  bool IsPaused() const { return paused_; }
  /// Opens the menu and freezes the level (nothing when already open).
  void Pause();
  /// Closes the menu and lets the level run on where it was.
  void Resume();
  /// Restarts the running level.
  void RestartLevel();
  /// Opens the settings panel over the menu.
  void OpenSettings();
  /// Ends the game (desktop).
  void Quit();

 private:
  bool paused_ = false;
};

/// The settings panel: sound and vibration switches, the credits and privacy page and the
/// social buttons (those whose account is set). The level stands still while it is open.
class SettingsMenu : public Behaviour {
 public:
  /// The level's settings panel.
  static RunRef<SettingsMenu> instance;
  /// The panel, shown while open.
  Ref<SceneObject> panel;

  void OnCreate() override;
  void OnDestroy() override;

  /// True while the panel is open.
  bool IsOpen() const { return open_; }
  /// Shows the panel and freezes the level.
  void Open();
  /// Hides the panel.
  void Close();
  /// One step back: from the credits or privacy page to the switches, else closes the panel.
  void Back();

 private:
  bool open_ = false;
};

/// The HUD's pause and gear buttons, which open the level's menus.
class MenuButton : public Behaviour {
 public:
  /// Opens the pause menu.
  void OpenPauseMenu();
  /// Opens the settings panel.
  void OpenSettings();
};

}  // namespace duckrail
