// The map, the shop, the tips and the end panels' summaries in the shipped level 1, pressed
// through the scripted mouse as a player would; and the whole loop played by the bot from a
// fresh save: three stars, a replay from the map that keeps "LEVEL", an item bought and worn,
// all of it on disk.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "autoplay/hunter_bot.h"
#include "engine/core/engine.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/platform/analytics.h"
#include "engine/render/mesh_renderer.h"
#include "engine/storage/prefs.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_rect.h"
#include "game/level/game_manager.h"
#include "game/meta/item_catalogue.h"
#include "game/meta/level_map.h"
#include "game/meta/progress_hud.h"
#include "game/meta/shop.h"
#include "game/meta/tips.h"
#include "game/ui/pause_menu.h"
#include "game/ui/ui_manager.h"
#include "tests/support/content_copy.h"
#include "tests/support/scene_fixture.h"

namespace duckrail {
namespace {

// Drives the map, shop, tip and end panels from outside: a test writes the save, loads a scene,
// presses widgets by path and then compares texts, time scale, analytics events and the save. The
// save is filled before LoadScene, so the scene starts from those values. Input reaches the game
// through Script() and takes effect in the steps that follow, so a check comes after at least one
// Step or a ClickOn, which steps by itself. Some tests call a panel's method directly where the
// press itself is not the point. The last test hands the mouse to HunterBot and plays whole
// levels.
constexpr float kFrame = 1.0f / 60.0f;

class ProgressPanelsTest : public SceneFixture {
 protected:
  /// Clicks the active widget of this name (a '/' path allowed), one frame each for the move,
  /// the press and the release.
  void ClickOn(const std::string& name) {
    // The centre is looked up at the moment of the click, so a widget that has moved or just
    // appeared is still hit. The ASSERT below leaves this helper but not the test that called it,
    // so later checks of that test still run and may fail as a consequence.
    const std::optional<glm::vec2> where = HunterBot::WidgetCentre(name);
    ASSERT_TRUE(where) << name << " is not on the screen";
    Script().MouseMove(*where);
    Step(kFrame);
    Script().MouseDown(*where);
    Step(kFrame);
    Script().MouseUp(*where);
    Step(kFrame);
  }
  // A missing object or one without a Text gives a marker string with the name in it, so a failed
  // comparison tells which widget was absent instead of dereferencing null.
  std::string TextOf(const std::string& name) {
    SceneObject* object = FindByName(name);
    const Text* text = object ? object->GetComponent<Text>() : nullptr;
    return text ? text->text : "(no text " + name + ")";
  }
  // The tests use this for both open and closed panels, so it depends on FindByName passing over
  // inactive objects.
  bool Shown(const std::string& name) { return FindByName(name) != nullptr; }
  // Compares whole events, name and value, against all that are recorded. Neither order nor count
  // matters, so an event sent twice passes as well.
  bool Logged(const AnalyticsEvent& event) {
    const auto& events = Analytics::Current().Events();
    return std::find(events.begin(), events.end(), event) != events.end();
  }
  /// Lets the bot play until `done` holds or `seconds` of frames have run.
  template <class Done>
  bool PlayWith(HunterBot& bot, Done done, float seconds) {
    // The time limit is in simulated frames, not wall-clock time: 120 seconds are about 7200
    // steps. It ends a run in which the bot gets stuck.
    for (int frame = 0; frame < static_cast<int>(seconds / kFrame); ++frame) {
      // Tested before the bot acts, so a condition that already holds costs no frame and no input.
      if (done()) return true;
      bot.Think();
      Step(kFrame);
    }
    // One more look, because the last Step may be the one that fulfilled the condition.
    return done();
  }
  // Static and without arguments, so it can be passed to PlayWith as it is. The instance is tested
  // first, since a frame without a UIManager must count as "not yet".
  static bool WinPanelShown() {
    return UIManager::instance && UIManager::instance->winPanel->ActiveInHierarchy();
  }
  static constexpr const char* kStart = "Progress HUD/Start Info";
  static constexpr const char* kMap = "Progress Menus/Map Panel/Window";
  static constexpr const char* kShop = "Progress Menus/Shop Panel/Window";
};

TEST_F(ProgressPanelsTest, TheStartScreenShowsWhereThePlayerIsAndItsButtonsDoNotStartTheLevel) {
  Prefs& prefs = Game().GetPrefs();
  prefs.SetInt("LEVEL", 3);
  prefs.SetInt("GEM", 500);
  // Stars are stored per level. Levels 2 and 3 get no key here, and the map must show them with
  // three empty stars.
  prefs.SetInt("STARS_1", 2);
  ASSERT_TRUE(LoadScene(3));
  Step(kFrame);
  EXPECT_EQ(TextOf(std::string(kStart) + "/Start Level Text"), "LEVEL 3");
  EXPECT_EQ(TextOf(std::string(kStart) + "/Start Gem Text"), "500");

  ClickOn(std::string(kStart) + "/Map Button");
  ASSERT_TRUE(Shown(kMap));
  // Time already stood still on the start screen, so this alone does not prove that the level is
  // waiting; the tutorial still being shown does.
  EXPECT_EQ(Time::Scale(), 0.0f);
  EXPECT_TRUE(Shown("UI/Tutorials/Shoot Tutorial"));  // the press did not start the level
  EXPECT_TRUE(Logged(DesignEvent{"Screen", "Map"}));
  struct Cell {
    int level;
    const char* stars;
    const char* state;
  };
  // With "LEVEL" at 3, the levels below it read AGAIN, level 3 itself PLAY and level 4 LOCKED. Two
  // stored stars fill two of the three signs.
  for (const Cell& cell : {Cell{1, "★★☆", "AGAIN"}, Cell{2, "☆☆☆", "AGAIN"}, Cell{3, "☆☆☆", "PLAY"},
                           Cell{4, "☆☆☆", "LOCKED"}}) {
    const std::string at = std::string(kMap) + "/Map Level " + std::to_string(cell.level);
    EXPECT_EQ(TextOf(at + "/Stars"), cell.stars) << cell.level;
    EXPECT_EQ(TextOf(at + "/State"), cell.state) << cell.level;
  }
  EXPECT_EQ(TextOf(std::string(kMap) + "/Round Text"), "ROUND 1");
  ClickOn(std::string(kMap) + "/Map Level 4");  // locked: nothing happens
  EXPECT_TRUE(Shown(kMap));
  EXPECT_EQ(ActiveScene().BuildIndex(), 3);
  ClickOn(std::string(kMap) + "/Close Button");
  EXPECT_FALSE(Shown(kMap));
  // Two separate holds: closing the map ends its freeze, while the start screen keeps the time
  // scale at 0 until the first press on the level.
  EXPECT_FALSE(GameFreeze::IsFrozen());
  EXPECT_EQ(Time::Scale(), 0.0f);
  EXPECT_TRUE(Shown("UI/Tutorials/Shoot Tutorial"));
  // The first press elsewhere still starts the level.
  ClickOn("Hunter/Controls/Shoot Button");
  EXPECT_EQ(Time::Scale(), 1.0f);
  EXPECT_FALSE(Shown(kStart));
  EXPECT_TRUE(Shown("Progress HUD/Score Text"));
}

TEST_F(ProgressPanelsTest, AWonLevelPlayedAgainFromTheMapLeavesLevelAsItWas) {
  Prefs& prefs = Game().GetPrefs();
  prefs.SetInt("LEVEL", 3);
  ASSERT_TRUE(LoadScene(3));
  Step(kFrame);
  // From the pause menu this time.
  ASSERT_NE(PauseMenu::instance, nullptr);
  PauseMenu::instance->Pause();
  Step(kFrame);
  ClickOn("Pause Menu/Panel/Window/Map Button");
  ClickOn(std::string(kMap) + "/Map Level 1");
  Step(kFrame);
  EXPECT_EQ(ActiveScene().BuildIndex(), 1);
  EXPECT_FALSE(GameFreeze::IsFrozen());
  // The scene played and the stored level now differ, 1 against 3. "LEVEL" records progress, and a
  // replay must not pull it back.
  EXPECT_EQ(prefs.GetInt("LEVEL"), 3);
  EXPECT_TRUE(Logged(DesignEvent{"Map", "Level 1"}));
  // The HUD shows the level played, and the win panel's next button goes back to level 3.
  EXPECT_EQ(UIManager::instance->levelText->text, "1");
  EXPECT_EQ(TextOf(std::string(kStart) + "/Start Level Text"), "LEVEL 1");
  // The handler of the next button is called directly, without playing to a win. From scene 1 it
  // must go to the stored level 3, not to 2, the scene after the one played.
  UIManager::instance->GoNextLevel();
  Step(kFrame);
  EXPECT_EQ(ActiveScene().BuildIndex(), 3);
  EXPECT_EQ(prefs.GetInt("LEVEL"), 3);
  EXPECT_TRUE(Logged(DesignEvent{"Button", "Next"}));
  EXPECT_TRUE(log.Contains("back to level 3"));
}

TEST_F(ProgressPanelsTest, TheNextLevelAfterTheLastStartsTheNextRound) {
  Prefs& prefs = Game().GetPrefs();
  prefs.SetInt("LEVEL", 8);
  ASSERT_TRUE(LoadScene(8));
  Step(kFrame);
  UIManager::instance->GoNextLevel();
  Step(kFrame);
  EXPECT_EQ(ActiveScene().BuildIndex(), 1);
  EXPECT_EQ(prefs.GetInt("LEVEL"), 1);
  // No "ROUND" was stored, which counts as round 1, so passing level 8 stores 2 along with "LEVEL"
  // 1.
  EXPECT_EQ(prefs.GetInt("ROUND"), 2);
  ASSERT_NE(LevelMap::instance, nullptr);
  LevelMap::instance->Open();
  EXPECT_EQ(TextOf(std::string(kMap) + "/Round Text"), "ROUND 2");
  // "LEVEL" is 1 here, which in round 1 would leave level 8 locked. From round 2 on, the level
  // number no longer closes the map.
  EXPECT_EQ(TextOf(std::string(kMap) + "/Map Level 8/State"), "AGAIN");  // all open again
}

TEST_F(ProgressPanelsTest, TheShopSellsOnceForThePriceAndTheGunWearsTheColour) {
  Prefs& prefs = Game().GetPrefs();
  prefs.SetInt("LEVEL", 1);
  prefs.SetInt("GEM", 1000);
  ASSERT_TRUE(LoadScene(1));
  Step(kFrame);
  ClickOn(std::string(kStart) + "/Shop Button");
  ASSERT_TRUE(Shown(kShop));
  EXPECT_EQ(TextOf(std::string(kShop) + "/Gem Text"), "1000");
  const ShopItemInfo* gold = FindShopItem("gold_bazooka");
  ASSERT_NE(gold, nullptr);
  ClickOn(std::string(kShop) + "/Item gold_bazooka");
  // The price comes from the catalogue, but the event checked below spells out 800, so a new price
  // for this item needs a change there too. With it, 200 of the 1000 gems remain.
  EXPECT_EQ(prefs.GetInt("GEM"), 1000 - gold->price);
  EXPECT_EQ(prefs.GetInt("ITEM_gold_bazooka"), 1);
  // Buying puts the item on in the same press; there is no second click to wear it.
  EXPECT_EQ(prefs.GetString("WORN_bazooka"), "gold_bazooka");
  EXPECT_EQ(TextOf(std::string(kShop) + "/Item gold_bazooka/Price"), "WORN");
  EXPECT_TRUE(Logged(DesignEvent{"Purchase", "gold_bazooka:800"}));
  SceneObject* tube = FindByName("Hunter/Gun Holder/Gun Camera/Gun Pivot/bazooka/Tube");
  // The full path is tried first; if the tube hangs elsewhere in the hierarchy, its bare name is
  // enough.
  if (!tube) tube = ActiveScene().FindByName("Tube");
  ASSERT_NE(tube, nullptr);
  EXPECT_EQ(tube->GetComponent<MeshRenderer>()->EffectiveColor(), gold->color);
  // Pressed again, a worn item is neither bought nor taken off.
  ClickOn(std::string(kShop) + "/Item gold_bazooka");
  EXPECT_EQ(prefs.GetInt("GEM"), 1000 - gold->price);
  // Too dear: nothing changes.
  ClickOn(std::string(kShop) + "/Item crown");
  EXPECT_EQ(TextOf(std::string(kShop) + "/Status Text"), "NOT ENOUGH GEMS");
  EXPECT_EQ(prefs.GetInt("GEM"), 1000 - gold->price);
  // A refused purchase must leave no ownership key behind, not even one holding 0.
  EXPECT_FALSE(prefs.HasKey("ITEM_crown"));
  ClickOn(std::string(kShop) + "/Close Button");
  EXPECT_FALSE(Shown(kShop));
  EXPECT_FALSE(GameFreeze::IsFrozen());
}

TEST_F(ProgressPanelsTest, ATipHoldsTheLevelUntilItsButtonAndIsShownOnce) {
  // Set before the scene is loaded, so that the tips are switched on when the level starts.
  showTips = true;
  ASSERT_TRUE(LoadScene(1));
  Step(kFrame);
  // Starts the level, so time runs at 1 before the tip. That is why closing the tip must bring the
  // scale back to 1 and not to the 0 of the start screen.
  ClickOn("Hunter/Controls/Shoot Button");
  ASSERT_NE(TipWatcher::instance, nullptr);
  ASSERT_TRUE(TipWatcher::instance->Show("Boss"));
  Step(kFrame);
  EXPECT_TRUE(Shown("Progress Menus/Tip Panel"));
  EXPECT_EQ(TextOf("Progress Menus/Tip Panel/Window/Title"), "BOSS DUCKS!");
  EXPECT_EQ(Time::Scale(), 0.0f);
  EXPECT_TRUE(GameFreeze::IsFrozen());
  // The tip is marked as seen while it is still open, not when its button is pressed.
  EXPECT_EQ(Game().GetPrefs().GetInt("TIP_Boss"), 1);
  EXPECT_TRUE(Logged(DesignEvent{"Tip", "Boss"}));
  ClickOn("Progress Menus/Tip Panel/Window/Close Button");
  EXPECT_FALSE(Shown("Progress Menus/Tip Panel"));
  EXPECT_EQ(Time::Scale(), 1.0f);
  EXPECT_FALSE(TipWatcher::instance->Show("Boss"));  // once per save
  EXPECT_FALSE(TipWatcher::instance->Show("Nonsense"));
}

TEST_F(ProgressPanelsTest, TheLosePanelTellsHowFarTheRunCameAndOffersTheMap) {
  Game().GetPrefs().SetInt("BEST_1", 90);
  ASSERT_TRUE(LoadScene(1));
  Step(kFrame);
  ClickOn("Hunter/Controls/Shoot Button");
  StepSeconds(1.5f, kFrame);
  GameManager& gm = *GameManager::instance;
  for (int hit = 0; hit < 3; ++hit) gm.PlayerGotDamaged();
  Step(kFrame);
  ASSERT_TRUE(Shown("Progress HUD/Lose Summary"));
  // The hunted count and the score come from the running game, but the 14 ducks and 4 platforms
  // are fixed figures of the shipped level 1 and must follow any change to it.
  EXPECT_EQ(TextOf("Progress HUD/Lose Summary/Ducks Text"),
            "DUCKS " + std::to_string(gm.HuntedDuckAmount) + " / 14");
  EXPECT_EQ(TextOf("Progress HUD/Lose Summary/Platform Text"), "PLATFORM 1 / 4");
  EXPECT_EQ(TextOf("Progress HUD/Lose Summary/Best Text"),
            "SCORE " + std::to_string(gm.Score) + "   BEST 90");
  ClickOn("Progress HUD/Lose Summary/Map Button");
  EXPECT_TRUE(Shown(kMap));
}

TEST_F(ProgressPanelsTest, AHostileSaveOpensOnItsLevelWithSoundPanelsAndIsNotRewritten) {
  Prefs& prefs = Game().GetPrefs();
  prefs.SetInt("LEVEL", 2);
  prefs.SetInt("GEM", -300);
  prefs.SetInt("STARS_1", 99);
  prefs.SetInt("ITEM_gold_bazooka", 1);
  prefs.SetInt("ITEM_no_such_thing", 1);
  prefs.SetString("WORN_bazooka", "no_such_thing");
  prefs.SetString("WORN_hat", "crown");  // worn but never bought
  // Goes through the start-up scene, so the stored "LEVEL" of 2 chooses the scene as it does at
  // launch.
  ASSERT_TRUE(LoadScene(0));
  Step(kFrame, 2);
  ASSERT_EQ(ActiveScene().BuildIndex(), 2);
  // The panels show a corrected value, 0 for -300 and three stars for 99, while the save keeps the
  // stored one, as the end of this test checks.
  EXPECT_EQ(TextOf(std::string(kStart) + "/Start Gem Text"), "0");
  ClickOn(std::string(kStart) + "/Map Button");
  EXPECT_EQ(TextOf(std::string(kMap) + "/Map Level 1/Stars"), "★★★");
  ClickOn(std::string(kMap) + "/Close Button");
  ClickOn(std::string(kStart) + "/Shop Button");
  EXPECT_EQ(TextOf(std::string(kShop) + "/Gem Text"), "0");
  // Owned, but the worn entry names an unknown item, so the shop offers to wear it instead of
  // showing WORN.
  EXPECT_EQ(TextOf(std::string(kShop) + "/Item gold_bazooka/Price"), "WEAR");
  EXPECT_EQ(TextOf(std::string(kShop) + "/Item crown/Price"), "4000");
  ClickOn(std::string(kShop) + "/Item top_hat");  // too dear with a total below zero
  EXPECT_EQ(TextOf(std::string(kShop) + "/Status Text"), "NOT ENOUGH GEMS");
  ClickOn(std::string(kShop) + "/Item gold_bazooka");  // owned: it can be worn
  EXPECT_EQ(prefs.GetString("WORN_bazooka"), "gold_bazooka");
  for (const char* line : {"save: \"GEM\" holds -300", "save: \"STARS_1\" holds 99",
                           "save: \"WORN_hat\" holds \"crown\""}) {
    EXPECT_TRUE(log.ContainsFragment(line)) << line;
  }
  // The player's progress stays as it was.
  EXPECT_EQ(prefs.GetInt("LEVEL"), 2);
  EXPECT_EQ(prefs.GetInt("GEM"), -300);
  EXPECT_EQ(prefs.GetInt("STARS_1"), 99);
}

// --validate reads the shop's catalogue against the hunter it dresses.
TEST_F(ProgressPanelsTest, ValidateChecksTheCatalogueAgainstTheHunter) {
  Game();  // registers the types and the checks
  using Doc = nlohmann::ordered_json;
  struct Case {
    std::function<void(Doc&)> edit;
    const char* fault;
  };
  // Each edit breaks one rule, and its text is a fragment of the expected fault. Erasing index 5,
  // the sixth item, must bring the count below six, so this case holds only while the shipped
  // catalogue has exactly six items.
  const std::vector<Case> cases = {
      {[](Doc& d) { d["items"][2]["object"] = "Sombrero"; }, "has no hat \"Sombrero\""},
      {[](Doc& d) {
         d["items"][0]["parts"] = {"Tube", "Wheel"};
       },
       "has no part \"Wheel\""},
      {[](Doc& d) { d["items"].erase(5); }, "the shop needs at least six items"},
      {[](Doc& d) { d["items"][1]["price"] = -3; }, "\"price\" must be"},
  };
  for (const Case& c : cases) {
    const auto faults = testing::ValidateEditedCopy(dataDir.Path(), "settings/items.json", c.edit);
    EXPECT_TRUE(testing::HasFault(faults, c.fault))
        << c.fault << "\n"
        << (faults.empty() ? "(no fault)" : faults.front());
  }
}

TEST_F(ProgressPanelsTest, FromAFreshSaveTheBotWinsThreeStarsReplaysFromTheMapAndBuys) {
  Prefs& prefs = Game().GetPrefs();
  ASSERT_TRUE(LoadScene(0));
  Step(kFrame);
  ASSERT_EQ(ActiveScene().BuildIndex(), 1);
  {
    // The inner scope ends this bot before ClickOn uses the same scripted mouse.
    HunterBot bot(Script(), BotKind::Perfect, kFrame);
    ASSERT_TRUE(PlayWith(bot, WinPanelShown, 120.0f));
    StepSeconds(3.0f, kFrame);  // the count-up and the stars
  }
  // Belongs to level 1's scene and is read only before the Next button leaves it. What is needed
  // later is copied into gems.
  const GameManager& gm = *GameManager::instance;
  ASSERT_EQ(gm.PlayerHealth, 3);
  ASSERT_EQ(gm.HuntedDuckAmount, gm.GetDucksCounts());
  EXPECT_EQ(prefs.GetInt("STARS_1"), 3);
  EXPECT_EQ(prefs.GetInt("BEST_1"), gm.Score);
  const int gems = prefs.GetInt("GEM");
  // The save began without gems, so the total equals this one win: score times postReached, for
  // example 100 × 3 = 300.
  EXPECT_EQ(gems, gm.Score * gm.postReached);
  EXPECT_EQ(ProgressHud::instance->WinStars(), 3);
  for (const Ref<Text>& star : ProgressHud::instance->stars) {
    EXPECT_GT(star->color.r, 0.9f);  // gold, not the grey of a missing star
  }
  EXPECT_EQ(TextOf("Progress HUD/Win Summary/Sum Text"), std::to_string(gm.Score) + " × " +
                                                             std::to_string(gm.postReached) +
                                                             " = " + std::to_string(gems));
  EXPECT_EQ(TextOf("Progress HUD/Win Summary/Total Text"), "TOTAL " + std::to_string(gems));
  ClickOn("UI/Win Panel/Next Button");
  Step(kFrame);
  ASSERT_EQ(ActiveScene().BuildIndex(), 2);
  ASSERT_EQ(prefs.GetInt("LEVEL"), 2);

  // On level 2's start screen: buy the gold bazooka, then play level 1 again from the map.
  BotOptions options;
  options.buy = "gold_bazooka";
  options.mapLevel = 1;
  HunterBot bot(Script(), options);
  // The instance is tested along with the index, so play goes on only once the replayed level has
  // its manager.
  ASSERT_TRUE(PlayWith(
      bot, [] { return ActiveScene().BuildIndex() == 1 && GameManager::instance; }, 10.0f));
  const int price = FindShopItem("gold_bazooka")->price;
  // Exactly one price is gone, so neither the way through the map nor the restart has paid or
  // charged anything.
  EXPECT_EQ(prefs.GetInt("GEM"), gems - price);
  EXPECT_EQ(prefs.GetString("WORN_bazooka"), "gold_bazooka");
  EXPECT_EQ(prefs.GetInt("LEVEL"), 2);
  ASSERT_TRUE(PlayWith(bot, WinPanelShown, 120.0f));
  EXPECT_EQ(prefs.GetInt("STARS_1"), 3);
  ClickOn("UI/Win Panel/Next Button");
  Step(kFrame);
  EXPECT_EQ(ActiveScene().BuildIndex(), 2);  // back to the level the player is on
  EXPECT_EQ(prefs.GetInt("LEVEL"), 2);

  // All of it is on disk: another connection to the save reads it back.
  std::string error;
  auto reopened = Prefs::Open(prefs.File(), &error);
  ASSERT_NE(reopened, nullptr) << error;
  for (const char* key : {"LEVEL", "GEM", "STARS_1", "BEST_1", "ITEM_gold_bazooka"}) {
    // The two defaults differ on purpose: a key missing on both sides would compare -1 with -2 and
    // fail instead of passing as equal.
    EXPECT_EQ(reopened->GetInt(key, -1), prefs.GetInt(key, -2)) << key;
  }
  EXPECT_EQ(reopened->GetString("WORN_bazooka"), "gold_bazooka");
}

}  // namespace
}  // namespace duckrail
