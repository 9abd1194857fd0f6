// The progress panels on screen at the phone's size, reached as a player reaches them: the
// start screen of a returning player, the map after three levels, the shop with an item bought,
// the bought colour on the gun in play, a tip, and the lose panel's story of the run. Written
// as PNGs to $DUCKRAIL_SHOT_DIR (or a temporary directory).
#include <gtest/gtest.h>

#include "autoplay/hunter_bot.h"
#include "engine/storage/prefs.h"
#include "engine/ui/text.h"
#include "game/level/game_manager.h"
#include "game/meta/tips.h"
#include "tests/e2e/e2e_fixture.h"

namespace duckrail {
namespace {

class ProgressScreenshots : public ScreenshotFixture {
 protected:
  void ClickOn(const std::string& path) {
    const std::optional<glm::vec2> where = HunterBot::WidgetCentre(path);
    ASSERT_TRUE(where) << path;
    Click(*where);
  }
  /// Expects the text at `path` on the last screenshot (see ExpectTextShown).
  void ExpectShown(const std::string& path, int minPixels, const char* what) {
    SceneObject* object = FindByName(path);
    const Text* text = object ? object->GetComponent<Text>() : nullptr;
    ASSERT_NE(text, nullptr) << path;
    ExpectTextShown(*text, minPixels, what);
  }
};

TEST_F(ProgressScreenshots, StartScreenMapShopWornGunTipAndLosePanel) {
  // The fixture started with every tip seen: this player has met none of the threats.
  Prefs& prefs = Game().GetPrefs();
  for (const char* tip : {"Egg", "Swimmer", "Barricade", "Boss"}) {
    prefs.DeleteKey(std::string("TIP_") + tip);
  }
  prefs.SetInt("LEVEL", 4);
  prefs.SetInt("GEM", 2500);
  for (int level = 1; level <= 3; ++level)
    prefs.SetInt("STARS_" + std::to_string(level), 4 - level);
  ASSERT_TRUE(LoadScene(0));
  Step(kFrame, 3);
  Shot("progress-1-start.png");
  ExpectShown("Progress HUD/Start Info/Start Level Text", 200, "the level");
  ExpectShown("Progress HUD/Start Info/Start Gem Text", 40, "the gems");

  ClickOn("Progress HUD/Start Info/Map Button");
  Step(kFrame);
  Shot("progress-2-map.png");
  ExpectShown("Progress Menus/Map Panel/Window/Map Level 1/Stars", 100, "3 stars");
  ExpectShown("Progress Menus/Map Panel/Window/Map Level 4/State", 40, "PLAY");
  ClickOn("Progress Menus/Map Panel/Window/Close Button");

  ClickOn("Progress HUD/Start Info/Shop Button");
  ClickOn("Progress Menus/Shop Panel/Window/Item jade_shotgun");
  ClickOn("Progress Menus/Shop Panel/Window/Item gold_bazooka");
  Step(kFrame);
  Shot("progress-3-shop.png");
  ExpectShown("Progress Menus/Shop Panel/Window/Item gold_bazooka/Price", 40, "WORN");
  EXPECT_EQ(prefs.GetInt("GEM"), 2500 - 800 - 800);
  ClickOn("Progress Menus/Shop Panel/Window/Close Button");

  ClickOn("Hunter/Controls/Shoot Button");

  // Level 4 opens on a barricade: its tip comes by itself.
  for (int frame = 0; frame < 300 && TipWatcher::instance->Showing().empty(); ++frame) Step(kFrame);
  ASSERT_FALSE(TipWatcher::instance->Showing().empty());
  Step(kFrame, 2);
  Shot("progress-4-tip.png");
  ExpectShown("Progress Menus/Tip Panel/Window/Title", 100, "the tip's title");
  ExpectShown("Progress Menus/Tip Panel/Window/Text", 100, "the tip");
  ClickOn("Progress Menus/Tip Panel/Window/Close Button");
  Step(kFrame, 20);
  Shot("progress-5-worn-gun.png");

  for (int hit = 0; hit < 3; ++hit) GameManager::instance->PlayerGotDamaged();
  Step(kFrame, 30);
  Shot("progress-6-lose.png");
  ExpectShown("Progress HUD/Lose Summary/Ducks Text", 100, "the ducks");
  ExpectShown("Progress HUD/Lose Summary/Platform Text", 100, "the platform");
}

}  // namespace
}  // namespace duckrail
