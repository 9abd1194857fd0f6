/*
 * Runs the pause menu and the settings panel on top of one counted freeze. Each menu takes a
 * single hold when it opens and gives it back when it closes or is destroyed, with its own flag
 * guarding against a second hold. The count and the values to restore live in the run state, so
 * both menus share them. Escape is handled by the pause menu alone, which passes it to the
 * settings panel while that is open.
 */
#include "game/ui/pause_menu.h"

#include <vector>

#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/run_state.h"
#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "game/level/game_manager.h"
#include "game/player/first_person_controller.h"
#include "game/player/my_swipe_manager.h"
#include "game/player/simple_gun.h"
#include "game/ui/about_panel.h"
#include "game/ui/links.h"
#include "game/ui/ui_manager.h"

namespace duckrail {

RunRef<PauseMenu> PauseMenu::instance;
RunRef<SettingsMenu> SettingsMenu::instance;

namespace {

struct FreezeState {
  int holds = 0;
  float timeScale = 1.0f;
  bool audioPaused = false;
  std::vector<Ref<Behaviour>> switchedOff;
};

// The run's freeze: the menus that hold it and what they switched off.
FreezeState& State() {
  return RunState::Current().Get<FreezeState>();
}

template <class T>
void SwitchOff(Scene& scene, std::vector<Ref<Behaviour>>& out) {
  for (T* behaviour : scene.FindAll<T>()) {
    // Behaviours that were already off stay out of the list, so the release does not switch on
    // something the freeze never touched.
    if (!behaviour->Enabled()) continue;
    behaviour->SetEnabled(false);
    out.emplace_back(behaviour);
  }
}

}  // namespace

void GameFreeze::Hold() {
  FreezeState& state = State();
  // Only the step from 0 to 1 records and freezes. A second hold would otherwise record time scale
  // 0 and paused sound as the state to restore.
  if (state.holds++ > 0) return;
  state.timeScale = Time::Scale();
  state.audioPaused = Audio::IsPaused();
  Time::SetScale(0.0f);
  Audio::SetPaused(true);
  if (Engine* engine = Engine::CurrentOrNull()) {
    Scene& scene = engine->ActiveScene();
    SwitchOff<MySwipeManager>(scene, state.switchedOff);
    SwitchOff<FirstPersonController>(scene, state.switchedOff);
    SwitchOff<SimpleGun>(scene, state.switchedOff);
    SwitchOff<GameManager>(scene, state.switchedOff);
    SwitchOff<UIManager>(scene, state.switchedOff);
  }
}

void GameFreeze::Release() {
  FreezeState& state = State();
  // With the settings open over the pause menu there are two holds: closing the settings leaves 1
  // and the level stays frozen, resuming leaves 0 and restores it. The zero check keeps an
  // unmatched release from making the count negative.
  if (state.holds == 0 || --state.holds > 0) return;
  Time::SetScale(state.timeScale);
  Audio::SetPaused(state.audioPaused);
  for (const Ref<Behaviour>& behaviour : state.switchedOff) {
    if (behaviour) behaviour->SetEnabled(true);
  }
  state.switchedOff.clear();
}

bool GameFreeze::IsFrozen() {
  return State().holds > 0;
}

// --- the pause menu ---

void PauseMenu::OnCreate() {
  // The first menu keeps the instance. A duplicate removes itself, and its OnDestroy leaves the
  // instance alone because it points elsewhere.
  if (instance && instance.Get() != this) {
    Destroy(*this);
    return;
  }
  instance = this;
  if (panel) panel->SetActive(false);
}

void PauseMenu::OnDestroy() {
  // A menu destroyed while open must return its hold, since the count is kept in the run state and
  // not in the menu.
  if (paused_) GameFreeze::Release();
  paused_ = false;
  if (instance.Get() == this) instance.Reset();
}

void PauseMenu::OnUpdate() {
  if (!Input::GetKeyDown(keys::kEscape)) return;
  if (SettingsMenu::instance && SettingsMenu::instance->IsOpen()) {
    SettingsMenu::instance->Back();
  } else if (paused_) {
    Resume();
  } else {
    Pause();
  }
}

void PauseMenu::OnAppPause(bool paused) {
  if (paused) Pause();
}

void PauseMenu::Pause() {
  if (paused_) return;
  paused_ = true;
  GameFreeze::Hold();
  if (panel) panel->SetActive(true);
  Log::Info("Paused");
}

void PauseMenu::Resume() {
  if (!paused_) return;
  // The settings panel has to give back its own hold too, or the level would stay frozen after the
  // pause menu has closed.
  if (SettingsMenu::instance) SettingsMenu::instance->Close();
  paused_ = false;
  if (panel) panel->SetActive(false);
  GameFreeze::Release();
  Log::Info("Resumed");
}

void PauseMenu::RestartLevel() {
  // Ends the freeze before the load is requested, so the time scale and sound are restored first.
  // Does nothing if the menu was not open.
  Resume();
  SceneManager::LoadScene(SceneManager::ActiveSceneBuildIndex());
}

void PauseMenu::OpenSettings() {
  if (SettingsMenu::instance) SettingsMenu::instance->Open();
}

void PauseMenu::Quit() {
  Resume();
  if (Engine* engine = Engine::CurrentOrNull()) engine->RequestQuit();
}

// --- the settings panel ---

void SettingsMenu::OnCreate() {
  if (instance && instance.Get() != this) {
    Destroy(*this);
    return;
  }
  instance = this;
  if (panel) panel->SetActive(false);
}

void SettingsMenu::OnDestroy() {
  if (open_) GameFreeze::Release();
  open_ = false;
  if (instance.Get() == this) instance.Reset();
}

void SettingsMenu::Open() {
  if (open_) return;
  open_ = true;
  GameFreeze::Hold();
  if (panel) {
    // Every opening starts on the switches, with only the buttons that lead somewhere.
    for (SocialButton* social : panel->GetComponentsInChildren<SocialButton>(true)) {
      social->Owner().SetActive(social->AccountSet());
    }
    for (AboutPanel* about : panel->GetComponentsInChildren<AboutPanel>(true)) about->Close();
    panel->SetActive(true);
  }
}

void SettingsMenu::Back() {
  AboutPanel* about = panel ? panel->GetComponentInChildren<AboutPanel>() : nullptr;
  if (about && about->IsShown()) {
    about->Close();
  } else {
    Close();
  }
}

void SettingsMenu::Close() {
  if (!open_) return;
  open_ = false;
  if (panel) panel->SetActive(false);
  GameFreeze::Release();
}

void MenuButton::OpenPauseMenu() {
  if (PauseMenu::instance) PauseMenu::instance->Pause();
}

void MenuButton::OpenSettings() {
  if (SettingsMenu::instance) SettingsMenu::instance->Open();
}

}  // namespace duckrail
