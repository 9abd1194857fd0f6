// The menus on screen, reached the way a player reaches them: the HUD's gear opens the settings
// panel, Escape the pause menu, a first start with consent switched on the consent panel.
// Written as PNGs to $DUCKRAIL_SHOT_DIR (or a temporary directory).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "engine/render/render_module.h"
#include "engine/storage/prefs.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_rect.h"
#include "game/player/first_person_controller.h"
#include "game/services/orvanta_services.h"
#include "game/ui/look_speed_slider.h"
#include "game/ui/pause_menu.h"
#include "tests/e2e/e2e_fixture.h"

namespace duckrail {
namespace {

class MenuScreenshots : public ScreenshotFixture {
 protected:
  void SetUp() override {
    setenv("DUCKRAIL_ORVANTA_USEGDPR", "1", 1);
    ScreenshotFixture::SetUp();
  }
  void TearDown() override { unsetenv("DUCKRAIL_ORVANTA_USEGDPR"); }
  using E2eFixture::Click;
  void Click(const std::string& path) {
    SceneObject* object = FindByName(path);
    ASSERT_NE(object, nullptr) << path;
    const auto corners = object->GetComponent<UiRect>()->ScreenCorners();
    Click((corners[0] + corners[2]) * 0.5f);
  }
};

TEST_F(MenuScreenshots, ConsentPanelSettingsPanelAndPauseMenu) {
  ASSERT_TRUE(LoadScene(0));
  Step(kFrame, 3);
  ASSERT_TRUE(OrvantaGdpr::_instance->GDPRpanel->ActiveInHierarchy());
  Shot("menu-1-consent.png");
  Click("Accept Button");
  ASSERT_FALSE(OrvantaGdpr::_instance->GDPRpanel->ActiveInHierarchy());

  Click("Shoot Button");  // ends the tutorial: the HUD with its gear and pause buttons
  Step(kFrame, 30);
  Shot("menu-2-hud.png");
  Click("Gear Button");
  ASSERT_TRUE(SettingsMenu::instance->IsOpen());
  Step(kFrame, 20);  // the switches slide to "on" as the panel first opens
  Shot("menu-3-settings.png");
  // The look-speed slider follows a drag to its right end: four times as fast, saved, and the
  // hunter turns with it at once.
  const auto track = FindByName("Look Slider")->GetComponent<UiRect>()->ScreenCorners();
  const float y = (track[0].y + track[2].y) * 0.5f;
  Script().MouseDown(glm::vec2((track[0].x + track[2].x) * 0.5f, y));
  Step(kFrame);
  Script().MouseMove(glm::vec2(track[2].x + 40.0f, y));
  Step(kFrame);
  Script().MouseUp(glm::vec2(track[2].x + 40.0f, y));
  Step(kFrame, 2);
  EXPECT_FLOAT_EQ(Prefs::Current().GetFloat(FirstPersonController::kLookSpeedKey, 0.0f), 4.0f);
  Scene& scene = GetEngine().ActiveScene();
  ASSERT_EQ(scene.FindAll<FirstPersonController>().size(), 1u);  // switched off while open
  EXPECT_FLOAT_EQ(scene.FindAll<FirstPersonController>()[0]->lookSpeed, 4.0f);
  EXPECT_EQ(scene.FindFirst<LookSpeedSlider>()->valueText->text, "4.0×");
  Shot("menu-3-look-speed.png");
  // The shipped game sets no social account: no button that would open nothing.
  auto part = [](const char* path) -> SceneObject& {
    Transform* found = SettingsMenu::instance->panel->GetTransform().Find(path);
    EXPECT_NE(found, nullptr) << path;
    return found->Owner();
  };
  EXPECT_FALSE(part("Window/Instagram Button").ActiveSelf());
  EXPECT_FALSE(part("Window/Twitter Button").ActiveSelf());
  Click("Privacy Button");
  Step(kFrame, 2);
  ASSERT_TRUE(part("Window/About").ActiveInHierarchy());
  EXPECT_FALSE(part("Window/About/Page Button").ActiveSelf());  // no page of the deployment's
  Shot("menu-3-privacy.png");
  Click("Back Button");
  Step(kFrame, 2);
  ASSERT_FALSE(part("Window/About").ActiveInHierarchy());
  Click("Close Button");

  Script().KeyDown(keys::kEscape);
  Step(kFrame);
  Script().KeyUp(keys::kEscape);
  Step(kFrame, 2);
  ASSERT_TRUE(PauseMenu::instance->IsPaused());
  Shot("menu-4-pause.png");
}

}  // namespace
}  // namespace duckrail
