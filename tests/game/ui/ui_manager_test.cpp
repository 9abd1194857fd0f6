#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "engine/core/time.h"
#include "engine/storage/prefs.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_rect.h"
#include "game/level/level_display.h"
#include "game/ui/damage_flash.h"
#include "game/ui/tap_hint.h"
#include "tests/game/game_fixture.h"

namespace duckrail {
namespace {

class UIManagerTest : public TestRowFixture {
 protected:
  SceneObject& Bar(int i) { return Ui().barsParent->GetTransform().GetChild(i)->Owner(); }
  // The fill has to be the first child of its bar; reordering those children would break this
  // lookup.
  UiImage* Fill(int i) {
    return Bar(i).GetTransform().GetChild(0)->Owner().GetComponent<UiImage>();
  }
};

// While the saves cannot be written the HUD says so in the player's words; once they can again
// (what waited is saved) the line goes.
TEST_F(UIManagerTest, TheHudSaysWhenProgressCannotBeSavedAndHidesItOnceItCan) {
  namespace fs = std::filesystem;
  // A save folder below a plain file cannot be made until the file goes.
  const fs::path blocker = dataDir.Path() / "blocker";
  std::ofstream(blocker) << "x";
  Game();
  std::unique_ptr<Prefs> saves = Prefs::OpenInDataDir(blocker / "saves");
  Prefs::SetCurrent(saves.get());
  LoadLevel();
  SceneObject* notice = ActiveScene().FindByName("Save Notice");
  ASSERT_NE(notice, nullptr);
  Text* text = notice->GetComponent<Text>();
  ASSERT_NE(text, nullptr);
  EXPECT_TRUE(text->IsActiveAndEnabled());
  EXPECT_EQ(text->text, "Progress can't be saved: the save file or its folder is read-only");
  saves->SetInt("GEM", 40);

  fs::remove(blocker);
  fs::create_directories(blocker / "saves");
  ASSERT_TRUE(saves->RetrySaving(true));
  Step(kFrame);
  EXPECT_FALSE(text->IsActiveAndEnabled());
  EXPECT_EQ(Prefs::Open(blocker / "saves" / Prefs::kFileName, nullptr)->GetInt("GEM"), 40);
  Prefs::SetCurrent(&Game().GetPrefs());
}

TEST_F(UIManagerTest, LevelStartsFrozenBehindTheShootTutorialUntilAPressAnywhere) {
  LoadLevel();
  UIManager& ui = Ui();
  SceneObject& tutorial = ui.shootTutPanel->GetTransform().GetChild(0)->Owner();
  EXPECT_EQ(Time::Scale(), 0.0f);
  EXPECT_TRUE(tutorial.ActiveSelf());
  EXPECT_FALSE(ui.mainCanvas->ActiveSelf());
  const glm::vec3 hunterAt = Hunter().GetTransform().Position();
  // Three seconds of frames at scale zero must change neither the hunter's platform nor its
  // position; after the tap, one second is enough to reach platform 1.
  StepSeconds(3.0f, kFrame);
  EXPECT_EQ(Hunter().platformIndex, 0);  // its delayed set-up waits on game time
  EXPECT_EQ(Hunter().GetTransform().Position(), hunterAt);

  Tap();
  EXPECT_EQ(Time::Scale(), 1.0f);
  EXPECT_FALSE(tutorial.ActiveSelf());
  EXPECT_TRUE(ui.shootTutPanel->ActiveSelf());
  EXPECT_TRUE(ui.mainCanvas->ActiveSelf());
  StepSeconds(1.0f, kFrame);
  EXPECT_EQ(Hunter().platformIndex, 1);
}

TEST_F(UIManagerTest, TheTutorialHandTapsAndTheRingAnswersWhileTheGameIsFrozen) {
  LoadLevel();
  TapHint& hint = *ActiveScene().FindFirst<TapHint>();
  ASSERT_TRUE(hint.hand && hint.ring);
  std::vector<glm::vec2> hand;
  std::vector<float> ring;
  // Two periods are recorded, so a sample and the one a cycle later both exist: at 60 frames a
  // period, 120 samples, with 10 compared to 70.
  for (int frame = 0; frame < 2 * static_cast<int>(hint.period / kFrame); ++frame) {
    Step(kFrame);
    hand.push_back(hint.hand->anchoredPosition);
    ring.push_back(hint.ring->sizeDelta.x);
  }
  EXPECT_EQ(Time::Scale(), 0.0f);
  const auto [lowRing, highRing] = std::minmax_element(ring.begin(), ring.end());
  EXPECT_GT(*highRing, *lowRing * 1.2f);
  const auto [lowY, highY] = std::minmax_element(
      hand.begin(), hand.end(), [](glm::vec2 a, glm::vec2 b) { return a.y < b.y; });
  EXPECT_NEAR(highY->y - lowY->y, hint.pressDepth, 1.0f);
  // A cycle later the hand is where it was: the motion repeats.
  const std::size_t cycle = static_cast<std::size_t>(hint.period / kFrame);
  // The tolerance of 2 absorbs the fraction of a frame lost when period / kFrame is cut to a whole
  // number.
  EXPECT_NEAR(glm::length(hand[cycle + 10] - hand[10]), 0.0f, 2.0f);
}

TEST_F(UIManagerTest, TextsShowTheTotalTheLevelAndTheGems) {
  Game().GetPrefs().SetInt("GEM", 250);
  LoadLevel();
  const std::string total = " / " + std::to_string(kRowDucks);
  EXPECT_EQ(Ui().duckCountsText->text, "0" + total);
  EXPECT_EQ(Ui().levelText->text, "1");  // "LEVEL" absent reads as 1 here
  EXPECT_EQ(Ui().previousGemText->text, "250");
  Ui().UpdateHuntedDucksText(3);
  EXPECT_EQ(Ui().duckCountsText->text, "3" + total);
  Game().GetPrefs().SetInt("LEVEL", 3);
  LoadLevel();
  EXPECT_EQ(Ui().levelText->text, "3");
}

TEST_F(UIManagerTest, OneBarPerLegAndTheMarkerRidesTheFillUntilPastEightyFivePercent) {
  LoadLevel();
  UIManager& ui = Ui();
  // Four platforms: three legs on children 1 to 3; child 0 is the start mark.
  for (int i = 1; i <= 3; ++i) EXPECT_TRUE(Bar(i).ActiveSelf()) << i;
  EXPECT_FALSE(Bar(4).ActiveSelf());
  EXPECT_EQ(ui.travelProgressBar.Get(), Fill(1));

  ui.SetCurrentDistanceBar();
  EXPECT_EQ(ui.travelProgressBar.Get(), Fill(2));
  ui.SetCurrentDistanceBar();
  EXPECT_EQ(ui.travelProgressBar.Get(), Fill(3));
  // The index stands one past the bar in use: bar 3 is filling, so it reads 4.
  EXPECT_EQ(ui.currentBarIndex, 4);
  ui.SetCurrentDistanceBar();  // past the last leg: nothing changes
  EXPECT_EQ(ui.travelProgressBar.Get(), Fill(3));
  EXPECT_EQ(ui.currentBarIndex, 4);

  // Puts the fill back on bar 1 by hand, where the head still is; currentBarIndex stays at 4.
  ui.travelProgressBar = Fill(1);
  Tap();
  UiRect& head = *ui.hunterHead;
  ui.StartMovingKnob();
  ui.UpdateTravelProgressBar(0.5f);
  Step(kFrame);
  EXPECT_FLOAT_EQ(head.anchorMin.x, 0.5f);
  EXPECT_FLOAT_EQ(head.anchorMax.x, 0.5f);
  EXPECT_EQ(head.anchoredPosition, glm::vec2(0.0f));
  // 0.85 itself is not past the limit: the routine keeps running and the head stays on bar 1. At
  // 0.851 the head moves to bar 2 and the routine ends.
  ui.UpdateTravelProgressBar(0.85f);
  Step(kFrame);
  EXPECT_TRUE(ui.IsRoutineRunning("MoveKnob"));
  EXPECT_EQ(head.GetTransform().Parent(), &Bar(1).GetTransform());
  const glm::vec2 onScreen = head.ScreenPivot();
  ui.UpdateTravelProgressBar(0.851f);  // just past: the head has hardly moved
  Step(kFrame);
  EXPECT_FALSE(ui.IsRoutineRunning("MoveKnob"));
  EXPECT_TRUE(log.Contains("Here"));
  EXPECT_EQ(head.GetTransform().Parent(), &Bar(2).GetTransform());
  EXPECT_NEAR(glm::length(head.ScreenPivot() - onScreen), 0.0f, 1.0f);  // same place on screen
  EXPECT_EQ(ui.headParentIndex, 3);
}

TEST_F(UIManagerTest, TheBarsOfEveryLegCountShareTheStripRightOfTheStartMark) {
  LoadLevel();
  UIManager& ui = Ui();
  // Positions count from the strip's centre, so its right edge is half its width: a strip 300 wide
  // ends at 150.
  const float stripRight = ui.barsParent->GetComponent<UiRect>()->sizeDelta.x * 0.5f;
  const UiRect& start = *Bar(0).GetComponent<UiRect>();
  const float startRight = start.anchoredPosition.x + start.sizeDelta.x * 0.5f;
  // The same bars are laid out again for each count, without a reload in between.
  for (int legs : {1, 4, 6, 9}) {
    ui.LayOutBars(legs);
    float previousRight = startRight;
    for (int i = 1; i <= legs; ++i) {
      const UiRect& bar = *Bar(i).GetComponent<UiRect>();
      const float left = bar.anchoredPosition.x - bar.sizeDelta.x * 0.5f;
      EXPECT_GT(left, previousRight) << legs << " legs, bar " << i;  // no overlap
      EXPECT_NEAR(bar.sizeDelta.x, Bar(1).GetComponent<UiRect>()->sizeDelta.x, 1e-3f);
      previousRight = bar.anchoredPosition.x + bar.sizeDelta.x * 0.5f;
    }
    EXPECT_NEAR(previousRight, stripRight, 1e-3f) << legs << " legs";
  }
}

// The crosshair shows exactly while the gun is in the hunter's hands: from the first press,
// not once the guns are put away for the run to the boss, and not after the hunter's death.
TEST_F(UIManagerTest, TheCrosshairShowsOnlyWhileTheGunIsInHand) {
  StartPlaying();
  SceneObject& crosshair = *Ui().crossHair;
  EXPECT_TRUE(crosshair.ActiveInHierarchy());
  Gm().PostLevelPreparation();  // the guns go away with the third-person run
  Step(kFrame);
  EXPECT_FALSE(crosshair.ActiveSelf());
  for (const Ref<Transform>& gun : Hunter().guns) gun->Owner().SetActive(true);
  Gun().shotgun->SetActive(true);
  Step(kFrame);
  EXPECT_TRUE(crosshair.ActiveSelf());
  Gm().PlayerGotDamaged();
  Gm().PlayerGotDamaged();
  Gm().PlayerGotDamaged();  // out of hearts: the gun goes with the hunter
  Step(kFrame);
  EXPECT_TRUE(Ui().losePanel->ActiveSelf());
  EXPECT_FALSE(crosshair.ActiveSelf());
}

// A lost heart is felt: the screen's edges flash red and the heart pops over its place as it
// goes, then all of it is gone again.
TEST_F(UIManagerTest, ALostHeartFlashesTheEdgesAndPopsTheHeart) {
  StartPlaying();
  DamageFlash& flash = *Ui().damageFlash;
  UiImage& pop = *flash.heartPop;
  EXPECT_FALSE(flash.Showing());
  EXPECT_FALSE(pop.Enabled());
  const UiRect& heart = *Ui().hearts[2]->GetComponent<UiRect>();
  const glm::vec2 heartCentre = (heart.ScreenCorners()[0] + heart.ScreenCorners()[2]) * 0.5f;
  Gm().PlayerGotDamaged();
  EXPECT_FALSE(Ui().hearts[2]->ActiveSelf());
  Step(kFrame, 6);
  ASSERT_TRUE(flash.Showing());
  for (const Ref<UiImage>& edge : flash.edges) {
    EXPECT_TRUE(edge->Enabled());
    EXPECT_GT(edge->color.a, 0.0f);
  }
  const UiRect& popRect = *pop.Owner().GetComponent<UiRect>();
  const glm::vec2 popCentre = (popRect.ScreenCorners()[0] + popRect.ScreenCorners()[2]) * 0.5f;
  EXPECT_TRUE(pop.Enabled());
  EXPECT_LT(glm::distance(popCentre, heartCentre), 1.0f);
  EXPECT_GT(popRect.sizeDelta.x, heart.sizeDelta.x);  // it swells as it fades
  StepSeconds(flash.duration, kFrame);
  EXPECT_FALSE(flash.Showing());
  EXPECT_FALSE(pop.Enabled());
  for (const Ref<UiImage>& edge : flash.edges) EXPECT_FALSE(edge->Enabled());
}

// The level shows its state on the HUD that holds the display's slot: a second HUD leaves the
// first in place, and once the HUD is gone the level still counts what happens and shows it on
// nothing.
TEST_F(UIManagerTest, TheLevelShowsItsStateOnTheHudItHasAndOnNothingOnceItIsGone) {
  StartPlaying();
  UIManager& ui = Ui();
  ASSERT_EQ(LevelDisplay::Current(), static_cast<LevelDisplay*>(&ui));
  CreateObject("Second HUD").AddComponent<UIManager>();
  Step(kFrame);
  EXPECT_EQ(LevelDisplay::Current(), static_cast<LevelDisplay*>(&ui));
  Gm().PlayerGotDamaged();
  EXPECT_FALSE(ui.hearts[2]->ActiveSelf());

  DestroyImmediate(ui);
  EXPECT_EQ(LevelDisplay::Current(), nullptr);
  const int hunted = Gm().HuntedDuckAmount;
  Gm().PlayerGotDamaged();
  Gm().UpdateHuntedDuckAmount();
  Step(kFrame, 3);
  EXPECT_EQ(Gm().PlayerHealth, GameManager::kHearts - 2);
  EXPECT_EQ(Gm().HuntedDuckAmount, hunted + 1);
}

TEST_F(UIManagerTest, HeartsIgnoreIndexesOutsideTheRow) {
  LoadLevel();
  // With three hearts the valid indexes are 0 to 2; -1 and 3 are the nearest values outside.
  for (int index : {-1, 3}) {
    Ui().UpdatePlayerHearts(index);
    for (int h = 0; h < 3; ++h) EXPECT_TRUE(Ui().hearts[h]->ActiveSelf()) << index;
  }
}

}  // namespace
}  // namespace duckrail
