// Registration of the HUD's and the menus' behaviours with the content module.
#pragma once

namespace duckrail {

/// Registers UIManager, TapHint, DamageFlash, SaveNotice, LookSpeedSlider and the shoot button's
/// ShootKeys.
void RegisterHudTypes();
/// Registers the settings panel, the links and the pause menu: SwitchToggle, HapticController,
/// AudioController, LinkText, UrlButton, SocialButton, AboutPanel, PauseMenu, SettingsMenu and
/// MenuButton.
void RegisterMenuTypes();

}  // namespace duckrail
