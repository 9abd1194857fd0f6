/*
 * Binds the names used by content to the members of the HUD and menu behaviours. A Field entry
 * ties a name to a data member, and a Method entry ties a name to a handler. The work is split
 * into two functions, one for the HUD and one for the menus. The names are plain strings, separate
 * from the C++ identifiers, so renaming a member does not rename its entry.
 */
#include "game/ui/register.h"

#include "engine/content/component_types.h"
#include "engine/ui/image.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_rect.h"
#include "game/ui/about_panel.h"
#include "game/ui/damage_flash.h"
#include "game/ui/links.h"
#include "game/ui/look_speed_slider.h"
#include "game/ui/pause_menu.h"
#include "game/ui/save_notice.h"
#include "game/ui/shoot_keys.h"
#include "game/ui/switch_toggle.h"
#include "game/ui/tap_hint.h"
#include "game/ui/ui_manager.h"

namespace duckrail {

void RegisterHudTypes() {
  ComponentType<UIManager>("UIManager")
      .Field("postLevelPanel", &UIManager::postLevelPanel)
      .Field("postLevelSecondStepPanel", &UIManager::postLevelSecondStepPanel)
      .Field("losePanel", &UIManager::losePanel)
      .Field("winPanel", &UIManager::winPanel)
      .Field("shootTutPanel", &UIManager::shootTutPanel)
      .Field("crossHair", &UIManager::crossHair)
      .Field("inGamePanel", &UIManager::inGamePanel)
      .Field("barsParent", &UIManager::barsParent)
      .Field("postBar", &UIManager::postBar)
      .Field("travelProgressBar", &UIManager::travelProgressBar)
      .Field("hearts", &UIManager::hearts)
      .Field("gemText", &UIManager::gemText)
      .Field("previousGemText", &UIManager::previousGemText)
      .Field("duckCountsText", &UIManager::duckCountsText)
      .Field("levelText", &UIManager::levelText)
      .Field("hunterHead", &UIManager::hunterHead)
      .Field("damageFlash", &UIManager::damageFlash)
      .Method("RestartLevel", &UIManager::RestartLevel)
      .Method("GoNextLevel", &UIManager::GoNextLevel)
      .Method("StartTimer", &UIManager::StartTimer)
      .Method("DisplayShootTutorial", &UIManager::DisplayShootTutorial)
      .Method("HideShootTutorial", &UIManager::HideShootTutorial)
      .Method("StartMovingKnob", &UIManager::StartMovingKnob)
      .Method("StopMovingKnob", &UIManager::StopMovingKnob)
      .RoutineMethod("MoveKnob", &UIManager::MoveKnob);

  // Only the label is registered; the slider is looked up on the component's own object in
  // OnCreate.
  ComponentType<LookSpeedSlider>("LookSpeedSlider").Field("valueText", &LookSpeedSlider::valueText);
  // The edges must be filled in before OnCreate runs, because it records one peak alpha per edge
  // and later matches the two lists by index.
  ComponentType<DamageFlash>("DamageFlash")
      .Field("edges", &DamageFlash::edges)
      .Field("heartPop", &DamageFlash::heartPop)
      .Field("duration", &DamageFlash::duration)
      .Field("popScale", &DamageFlash::popScale);
  ComponentType<SaveNotice>("SaveNotice").Field("text", &SaveNotice::text);
  ComponentType<TapHint>("TapHint")
      .Field("hand", &TapHint::hand)
      .Field("ring", &TapHint::ring)
      .Field("period", &TapHint::period)
      .Field("pressDepth", &TapHint::pressDepth)
      .Field("ringGrowth", &TapHint::ringGrowth);
  // The button may stay unset, in which case OnStart takes the Button on the same object.
  ComponentType<ShootKeys>("ShootKeys").Field("button", &ShootKeys::button);
}

void RegisterMenuTypes() {
  // The toggle, the background image and its default colour have no entries: OnCreate finds them
  // from the object and from the handle's parent. There is no handler either, since the component
  // adds its own listener to the toggle.
  ComponentType<SwitchToggle>("SwitchToggle")
      .Field("uiHandleRectTransform", &SwitchToggle::uiHandleRectTransform)
      .Field("backgroundActiveColor", &SwitchToggle::backgroundActiveColor)
      .Field("useUnscaledTime", &SwitchToggle::useUnscaledTime);
  // The current choice is not a field, because OnCreate reads it from the run state.
  ComponentType<HapticController>("HapticController")
      .Method("ToggleVibrations", &HapticController::ToggleVibrations);
  ComponentType<AudioController>("AudioController")
      .Method("ToggleAudio", &AudioController::ToggleAudio);
  // An unset text falls back to the Text on the same object.
  ComponentType<LinkText>("LinkText").Field("textMessage", &LinkText::textMessage);
  // The address can be set here, but for a button used as an AboutPanel's page button it is
  // overwritten each time that panel shows a text.
  ComponentType<UrlButton>("UrlButton")
      .Field("url", &UrlButton::url)
      .Method("OpenURL", &UrlButton::OpenURL);
  // SocialButton::AccountSet compares the button's bindings with exactly these two names. Changing
  // one here without changing it there would make the check miss that button and report its
  // account as set.
  ComponentType<SocialButton>("SocialButton")
      .Method("LinkInsta", &SocialButton::LinkInsta)
      .Method("LinkTwitter", &SocialButton::LinkTwitter);
  // The four strings are the source texts, while title and body are the widgets they are copied
  // into when a page is shown.
  ComponentType<AboutPanel>("AboutPanel")
      .Field("panel", &AboutPanel::panel)
      .Field("title", &AboutPanel::title)
      .Field("body", &AboutPanel::body)
      .Field("pageButton", &AboutPanel::pageButton)
      .Field("creditsTitle", &AboutPanel::creditsTitle)
      .Field("creditsText", &AboutPanel::creditsText)
      .Field("privacyTitle", &AboutPanel::privacyTitle)
      .Field("privacyText", &AboutPanel::privacyText)
      .Method("ShowCredits", &AboutPanel::ShowCredits)
      .Method("ShowPrivacy", &AboutPanel::ShowPrivacy)
      .Method("Close", &AboutPanel::Close);
  ComponentType<PauseMenu>("PauseMenu")
      .Field("panel", &PauseMenu::panel)
      .Method("Pause", &PauseMenu::Pause)
      .Method("Resume", &PauseMenu::Resume)
      .Method("RestartLevel", &PauseMenu::RestartLevel)
      .Method("OpenSettings", &PauseMenu::OpenSettings)
      .Method("Quit", &PauseMenu::Quit);
  // Back has no entry here; the pause menu calls it directly when Escape is pressed.
  ComponentType<SettingsMenu>("SettingsMenu")
      .Field("panel", &SettingsMenu::panel)
      .Method("Open", &SettingsMenu::Open)
      .Method("Close", &SettingsMenu::Close);
  // No fields are needed, as the handlers reach the menus through their static instances.
  ComponentType<MenuButton>("MenuButton")
      .Method("OpenPauseMenu", &MenuButton::OpenPauseMenu)
      .Method("OpenSettings", &MenuButton::OpenSettings);
}

}  // namespace duckrail
