#include "game/services/register.h"

#include "engine/content/component_types.h"
#include "engine/render/camera.h"
#include "engine/render/render_fields.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_rect.h"
#include "game/player/test_script.h"
#include "game/services/orvanta_services.h"
#include "game/services/orvanta_settings.h"
#include "game/ui/about_panel.h"
#include "game/ui/links.h"
#include "game/ui/pause_menu.h"
#include "game/ui/switch_toggle.h"

namespace duckrail {

DUCKRAIL_ENUM_NAMES(SelectionManager::TileType, {{"Type1", SelectionManager::TileType::Type1},
                                                 {"Type2", SelectionManager::TileType::Type2},
                                                 {"Type3", SelectionManager::TileType::Type3},
                                                 {"Type4", SelectionManager::TileType::Type4},
                                                 {"Type5", SelectionManager::TileType::Type5}})

void RegisterServiceTypes() {
  AddOrvantaSettingsCheck();

  // The publisher services.
  ComponentType<OrvantaDataManagement>("OrvantaDataManagement");
  ComponentType<FacebookTracker>("FacebookTracker")
      .Field("initCalled", &FacebookTracker::initCalled)
      .RoutineMethod("ActivateEvent", &FacebookTracker::ActivateEvent);
  ComponentType<OrvantaGdpr>("OrvantaGdpr")
      .Field("GDPRpanel", &OrvantaGdpr::GDPRpanel)
      .Method("ShowGDPR", &OrvantaGdpr::ShowGDPR)
      .Method("AcceptConsent", &OrvantaGdpr::AcceptConsent)
      .Method("DeclineConsent", &OrvantaGdpr::DeclineConsent);
  ComponentType<OrvantaSocial>("OrvantaSocial");
  ComponentType<OrvantaAppTrackingTransparency>("OrvantaAppTrackingTransparency");

  // The settings panel, the links and the pause menu.
  ComponentType<SwitchToggle>("SwitchToggle")
      .Field("uiHandleRectTransform", &SwitchToggle::uiHandleRectTransform)
      .Field("backgroundActiveColor", &SwitchToggle::backgroundActiveColor)
      .Field("useUnscaledTime", &SwitchToggle::useUnscaledTime);
  ComponentType<HapticController>("HapticController")
      .Method("ToggleVibrations", &HapticController::ToggleVibrations);
  ComponentType<AudioController>("AudioController")
      .Method("ToggleAudio", &AudioController::ToggleAudio);
  ComponentType<LinkText>("LinkText").Field("textMessage", &LinkText::textMessage);
  ComponentType<UrlButton>("UrlButton")
      .Field("url", &UrlButton::url)
      .Method("OpenURL", &UrlButton::OpenURL);
  ComponentType<SocialButton>("SocialButton")
      .Method("LinkInsta", &SocialButton::LinkInsta)
      .Method("LinkTwitter", &SocialButton::LinkTwitter);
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
  ComponentType<SettingsMenu>("SettingsMenu")
      .Field("panel", &SettingsMenu::panel)
      .Method("Open", &SettingsMenu::Open)
      .Method("Close", &SettingsMenu::Close);
  ComponentType<MenuButton>("MenuButton")
      .Method("OpenPauseMenu", &MenuButton::OpenPauseMenu)
      .Method("OpenSettings", &MenuButton::OpenSettings);

  // The scenes' tools.
  ComponentType<TestScript>("TestScript")
      .Field("bulletTrail", &TestScript::bulletTrail)
      .Field("crosshairs", &TestScript::crosshairs);
  ComponentType<TestV2>("TestV2")
      .Field("crosshair", &TestV2::crosshair)
      .Field("inventoryGrid", &TestV2::inventoryGrid);
  ComponentType<SelectionManager>("SelectionManager")
      .Field("tileType", &SelectionManager::tileType)
      .Field("selectableTag", &SelectionManager::selectableTag)
      .Field("tileTag", &SelectionManager::tileTag)
      .Field("highlightMaterial", &SelectionManager::highlightMaterial)
      .Field("defaultMaterial", &SelectionManager::defaultMaterial)
      .Field("tileTemplates", &SelectionManager::tileTemplates)
      .Field("platform", &SelectionManager::platform);
}

}  // namespace duckrail
