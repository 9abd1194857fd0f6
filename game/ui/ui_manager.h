// The heads-up display of a level and its panels: the shoot tutorial that holds the game frozen
// until the first press, the hunted-duck counter, the hearts, the travel bars with the
// hunter-head marker, the level number, the gem total, the win and lose panels and the
// post-level panels. It decides nothing: GameManager and the panels' buttons call it.
#pragma once

#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/object.h"
#include "game/level/level_display.h"

namespace duckrail {

class DamageFlash;
class SceneObject;
class Text;
class UiImage;
class UiRect;

/// The level's display; a singleton reached through `UIManager::instance`.
class UIManager : public Behaviour, public LevelDisplay {
 public:
  /// The singleton slot.
  static RunRef<UIManager> instance;

  /// Shown when the post-level sequence starts.
  Ref<SceneObject> postLevelPanel;
  /// The post-level's second step.
  Ref<SceneObject> postLevelSecondStepPanel;
  /// Shown when the hunter dies; holds the retry button.
  Ref<SceneObject> losePanel;
  /// Shown at the end of the post-level; holds the next-level button and `gemText`.
  Ref<SceneObject> winPanel;
  /// Tutorials: child 0 the shoot tutorial, child 1 the tap-fast tutorial.
  Ref<SceneObject> shootTutPanel;
  /// The crosshair widget.
  Ref<SceneObject> crossHair;
  /// The in-game display.
  Ref<SceneObject> inGamePanel;
  /// One child per travel leg; each child's first child is that bar's fill image.
  Ref<SceneObject> barsParent;
  /// The object named "UI Canvas", found at creation.
  Ref<SceneObject> mainCanvas;
  /// The post-level power bar.
  Ref<UiImage> postBar;
  /// The fill image of the current travel leg.
  Ref<UiImage> travelProgressBar;
  /// The hunter's hearts, index 0 to 2.
  std::vector<Ref<SceneObject>> hearts;
  /// On the win panel: the gems won in this level.
  Ref<Text> gemText;
  /// The gem total stored before this level.
  Ref<Text> previousGemText;
  /// The hunted ducks, " / " and the level's duck total.
  Ref<Text> duckCountsText;
  /// The level number.
  Ref<Text> levelText;
  /// Child index in `barsParent` of the next leg's bar.
  int currentBarIndex = 2;
  /// Child index in `barsParent` of the next bar the marker moves to.
  int headParentIndex = 2;
  /// The hunter-head marker on the travel bars.
  Ref<UiRect> hunterHead;
  /// The red edge flash and the popping heart of a lost heart.
  Ref<DamageFlash> damageFlash;
  /// The level's duck total, taken at the first frame.
  int ducksCount = 0;

  void OnCreate() override;
  void OnStart() override;
  void OnUpdate() override;
  /// Shows the crosshair exactly while the gun is in the hunter's hands.
  void OnLateUpdate() override;
  void OnDestroy() override;

  /// Shows the hunted count against the level's total.
  void UpdateHuntedDucksText(int huntedDucks) override;
  /// Activates one bar per travel leg.
  void UpdateBars();
  /// Spreads the first `legs` bars evenly over the strip right of the start marker.
  void LayOutBars(int legs);
  /// Child `index` of `barsParent` when it is one of this level's bars (active), else null.
  SceneObject* LegBar(int index) const;
  /// Makes the next leg's bar current.
  void SetCurrentDistanceBar() override;
  /// Shows the shoot tutorial.
  void DisplayShootTutorial();
  /// Hides the shoot tutorial and shows "UI Canvas".
  void HideShootTutorial();
  /// Shows the tap-fast tutorial.
  void DisplaySpamTapTutorial();
  /// Hides the tap-fast tutorial, the tutorial panel and the post-level's second step.
  void HideSpamTapTutorial();
  /// Sets the current travel bar's fill.
  void UpdateTravelProgressBar(float progress) override;
  /// Starts the marker routine "MoveKnob".
  void StartMovingKnob() override;
  /// Stops the marker routine.
  void StopMovingKnob();
  /// The marker routine: the hunter's head rides the current bar's fill.
  Routine MoveKnob();
  /// Moves the marker onto the next bar, keeping its place on the screen.
  void ResetKnob();
  /// Hides heart `index`; a negative index changes nothing.
  void UpdatePlayerHearts(int index) override;
  /// Shows the lose panel.
  void DisplayLosePanel() override;
  /// Shows the win panel with the level's gems.
  void DisplayWinPanel(int score);
  /// Hides the in-game display and the crosshair, shows the post-level panel.
  void ActivePostLevelPanel();
  /// Hides the post-level panel.
  void DisactivePostLevelPanel();
  /// Shows the post-level's second step.
  void ActivePostLevelSecondStepPanel();
  /// Sets the power bar's fill.
  void UpdatePostLevelBar(float amount);
  /// The retry button: reloads the running level.
  void RestartLevel();
  /// The next-level button.
  void GoNextLevel();
  /// The tap area of the tapping step: its first press starts the tapping timer.
  void StartTimer();

 private:
  bool playing_ = false;  // the first press has started the level's music
};

}  // namespace duckrail
