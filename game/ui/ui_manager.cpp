/*
 * Turns calls from the level code into changes on the scene's UI objects, tolerating panels, texts
 * and images that are not set. Creation claims the singleton slot and hides the canvas; the start
 * freezes game time and fills in the texts and bars; a press then unfreezes the game and reveals
 * the canvas. Travel display is split in two: one index picks the bar whose fill grows, another
 * the bar the marker sits on, and a per-frame routine reads the fill to place the marker. Stored
 * progress is read here for display, and decides where the next-level button leads.
 */
#include "game/ui/ui_manager.h"

#include <string>

#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/storage/prefs.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_rect.h"
#include "game/level/game_manager.h"
#include "game/level/level_loader.h"
#include "game/level/level_progress.h"
#include "game/player/simple_gun.h"
#include "game/services/orvanta_services.h"
#include "game/ui/damage_flash.h"

namespace duckrail {

RunRef<UIManager> UIManager::instance;

namespace {

void SetActive(const Ref<SceneObject>& object, bool active) {
  if (object) object->SetActive(active);
}

// Gives null for a missing parent as well as a missing child, so callers need a single check.
SceneObject* Child(const Ref<SceneObject>& parent, int index) {
  if (!parent) return nullptr;
  Transform* child = parent->GetTransform().GetChild(index);
  return child ? &child->Owner() : nullptr;
}

void SetText(const Ref<Text>& text, std::string value) {
  if (text) text->text = std::move(value);
}

}  // namespace

void UIManager::OnCreate() {
  // A second instance bows out before it touches the slot or the canvas; the first one stays in
  // charge.
  if (instance && instance.Get() != this) {
    Destroy(*this);
    return;
  }
  instance = this;
  Hold(*this, *this);
  mainCanvas = Owner().GetScene().FindByName("UI Canvas");
  SetActive(mainCanvas, false);
}

void UIManager::OnDestroy() {
  // Clears the slot only if it is this object's own, so a duplicate going away does not unregister
  // the live display.
  if (instance.Get() == this) instance.Reset();
  Release(*this);
}

void UIManager::OnStart() {
  // A duplicate turned away in OnCreate must not freeze time or rewrite the texts.
  if (IsDestroying()) return;
  Prefs& prefs = Prefs::Current();
  SetText(previousGemText, std::to_string(prefs.GetInt("GEM", 0)));
  // The freeze lasts until OnUpdate sees a press and sets the scale back to 1.
  Time::SetScale(0.0f);
  DisplayShootTutorial();
  UpdateBars();
  ducksCount = GameManager::instance ? GameManager::instance->GetDucksCounts() : 0;
  SetText(duckCountsText, "0 / " + std::to_string(ducksCount));
  SetText(levelText, std::to_string(prefs.GetInt("LEVEL", 1)));
  // The shoot tutorial waits for the first press to the menus' calm loop.
  Audio::PlayMusic("menu");
}

void UIManager::OnUpdate() {
  if (IsDestroying()) return;
  if (Input::PrimaryPressed()) {
    Time::SetScale(1.0f);
    HideShootTutorial();
    // Every press restores the time scale and hides the tutorial, but the flag lets only the first
    // one switch the music, so later taps do not request it again.
    if (!playing_) {
      playing_ = true;
      Audio::PlayMusic("play");
    }
  }
}

void UIManager::OnLateUpdate() {
  if (IsDestroying() || !crossHair) return;
  // Not once the hunter has died or the gun was put away for the run to the boss, the carry
  // and the throw, whose views are not the gun's.
  const GameManager* gm = GameManager::instance.Get();
  const SimpleGun* gun = gm ? gm->simpleGun.Get() : nullptr;
  // A missing manager or gun also counts as not in hand, which hides the crosshair. This test runs
  // each frame, so it overrides what other methods set on the crosshair.
  const bool inHand = gun && !gun->IsDestroying() &&
                      ((gun->shotgun && gun->shotgun->ActiveInHierarchy()) ||
                       (gun->bazooka && gun->bazooka->ActiveInHierarchy()));
  if (crossHair->ActiveSelf() != inHand) crossHair->SetActive(inHand);
}

void UIManager::UpdateHuntedDucksText(int huntedDucks) {
  SetText(duckCountsText, std::to_string(huntedDucks) + " / " + std::to_string(ducksCount));
}

void UIManager::UpdateBars() {
  const int n =
      GameManager::instance ? static_cast<int>(GameManager::instance->platforms->size()) : 0;
  int legs = 0;
  // Child 0 is the start marker, and n platforms have n - 1 legs between them: 4 platforms switch
  // on children 1 to 3. Only bars that exist are counted.
  for (int i = 1; i < n; ++i) {
    if (SceneObject* bar = Child(barsParent, i)) {
      bar->SetActive(true);
      ++legs;
    }
  }
  LayOutBars(legs);
}

SceneObject* UIManager::LegBar(int index) const {
  // The template holds bars for the longest level; the ones this level leaves off count as
  // missing, as if the level had been laid out with just its own.
  SceneObject* bar = Child(barsParent, index);
  return bar && bar->ActiveSelf() ? bar : nullptr;
}

void UIManager::LayOutBars(int legs) {
  // The bars share the strip right of the start marker (child 0), whatever the number of legs.
  SceneObject* start = Child(barsParent, 0);
  UiRect* strip = barsParent ? barsParent->GetComponent<UiRect>() : nullptr;
  UiRect* startRect = start ? start->GetComponent<UiRect>() : nullptr;
  if (legs <= 0 || !strip || !startRect) return;
  constexpr float kGap = 8.0f;
  const float left = startRect->anchoredPosition.x + startRect->sizeDelta.x * 0.5f + kGap;
  const float right = strip->sizeDelta.x * 0.5f;
  // The gaps between bars come off before the division. With a strip 600 wide and a start marker
  // 40 wide at x = -272, left is -244 and right is 300; three legs get (544 - 16) / 3 = 176 each,
  // centred at -156, 28 and 212, and the last one ends exactly at 300.
  const float width = (right - left - kGap * static_cast<float>(legs - 1)) / legs;
  if (width <= 0.0f) return;
  for (int i = 1; i <= legs; ++i) {
    SceneObject* bar = Child(barsParent, i);
    UiRect* rect = bar ? bar->GetComponent<UiRect>() : nullptr;
    if (!rect) continue;
    rect->anchoredPosition.x = left + static_cast<float>(i - 1) * (width + kGap) + width * 0.5f;
    rect->sizeDelta.x = width;
  }
}

void UIManager::SetCurrentDistanceBar() {
  // The index starts at 2, so the first call moves on to the second leg. It advances only when a
  // fill image was found; past the last leg the current bar stays as it is.
  SceneObject* bar = LegBar(currentBarIndex);
  if (!bar) return;
  Transform* fill = bar->GetTransform().GetChild(0);
  UiImage* image = fill ? fill->Owner().GetComponent<UiImage>() : nullptr;
  if (!image) return;
  travelProgressBar = image;
  currentBarIndex += 1;
}

void UIManager::DisplayShootTutorial() {
  SetActive(shootTutPanel, true);
  if (SceneObject* tutorial = Child(shootTutPanel, 0)) tutorial->SetActive(true);
}

void UIManager::HideShootTutorial() {
  // Hides only the tutorial child; the panel around it stays active, unlike in
  // HideSpamTapTutorial.
  if (SceneObject* tutorial = Child(shootTutPanel, 0)) tutorial->SetActive(false);
  SetActive(mainCanvas, true);
}

void UIManager::DisplaySpamTapTutorial() {
  SetActive(shootTutPanel, true);
  if (SceneObject* tutorial = Child(shootTutPanel, 1)) tutorial->SetActive(true);
}

void UIManager::HideSpamTapTutorial() {
  if (SceneObject* tutorial = Child(shootTutPanel, 1)) tutorial->SetActive(false);
  SetActive(shootTutPanel, false);
  SetActive(postLevelSecondStepPanel, false);
}

void UIManager::UpdateTravelProgressBar(float progress) {
  if (travelProgressBar) travelProgressBar->fillAmount = progress;
}

void UIManager::StartMovingKnob() {
  StartRoutine(&UIManager::MoveKnob);
}

void UIManager::StopMovingKnob() {
  StopRoutine(&UIManager::MoveKnob);
}

Routine UIManager::MoveKnob() {
  while (true) {
    if (travelProgressBar && hunterHead) {
      const float f = travelProgressBar->fillAmount;
      // Both anchors sit at the fill fraction and the offset is zero, so the marker follows the
      // fill at whatever width LayOutBars gave the bar.
      hunterHead->anchorMin.x = f;
      hunterHead->anchorMax.x = f;
      hunterHead->anchoredPosition = glm::vec2(0.0f);
      // Near the end of a leg the marker hops to the next bar and the routine stops, so each leg
      // needs a new StartMovingKnob. Make the next bar current before that: with the old fill
      // still at, say, 0.9, the marker would hop again at once.
      if (f > 0.85f) {
        Log::Info("Here");
        ResetKnob();
        StopMovingKnob();
      }
    }
    co_await NextFrame();
  }
}

void UIManager::ResetKnob() {
  SceneObject* bar = LegBar(headParentIndex);
  // On the last leg there is no further active bar, so the marker stays where it is and the index
  // does not advance.
  if (!bar || !hunterHead) return;
  hunterHead->SetParent(&bar->GetTransform(), true);
  headParentIndex += 1;
}

void UIManager::UpdatePlayerHearts(int index) {
  if (index < 0 || index >= static_cast<int>(hearts.size())) return;
  // Must run before the heart is hidden: the flash plays only for a heart still showing, so a
  // repeated index does not flash twice.
  if (damageFlash && hearts[index] && hearts[index]->ActiveSelf())
    damageFlash->Play(hearts[index].Get());
  SetActive(hearts[index], false);
  Audio::Play("pop", 0.7f);
}

void UIManager::DisplayLosePanel() {
  const int level = Prefs::Current().GetInt("LEVEL", 0);
  if (OrvantaDataManagement::instance) OrvantaDataManagement::instance->FaliedLevel(level);
  SetActive(losePanel, true);
  Audio::Play("lose");
  Audio::PlayMusic("menu");
}

void UIManager::DisplayWinPanel(int score) {
  SetText(gemText, std::to_string(score));
  const int level = Prefs::Current().GetInt("LEVEL", 0);
  if (OrvantaDataManagement::instance) OrvantaDataManagement::instance->CompleteLevel(level, score);
  SetActive(winPanel, true);
  Audio::Play("win");
  Audio::PlayMusic("menu");
}

void UIManager::ActivePostLevelPanel() {
  SetActive(inGamePanel, false);
  SetActive(crossHair, false);
  SetActive(postLevelPanel, true);
}

void UIManager::DisactivePostLevelPanel() {
  SetActive(postLevelPanel, false);
}

void UIManager::ActivePostLevelSecondStepPanel() {
  SetActive(postLevelSecondStepPanel, true);
}

void UIManager::UpdatePostLevelBar(float amount) {
  if (postBar) postBar->fillAmount = amount;
}

void UIManager::RestartLevel() {
  if (OrvantaDataManagement::instance)
    OrvantaDataManagement::instance->ClickEvent("Button", "Retry");
  // Reloads by the running scene's index, not the stored level, so a replayed earlier level
  // restarts itself.
  SceneManager::LoadScene(SceneManager::ActiveSceneBuildIndex());
}

void UIManager::GoNextLevel() {
  Prefs& prefs = Prefs::Current();
  const int played = SceneManager::ActiveSceneBuildIndex();
  // Playing level 3 while the save stands at 5 loads 5 and skips the advance below. Without a
  // stored level the normal path is taken.
  if (prefs.HasKey("LEVEL") && played != progress::CurrentLevel(prefs)) {
    // A won level played again from the map: back to the level the player is on, whose
    // number stays as it was.
    if (OrvantaDataManagement::instance) {
      OrvantaDataManagement::instance->ClickEvent("Button", "Next");
    }
    Log::Info("back to level {}", progress::CurrentLevel(prefs));
    SceneManager::LoadScene(progress::CurrentLevel(prefs));
    return;
  }
  // Finishing the last level starts the next round before the manager is asked to move on.
  if (played >= LevelLoader::kLevelCount) progress::StartNextRound(prefs);
  if (GameManager::instance) GameManager::instance->GoNextLevel();
}

void UIManager::StartTimer() {
  if (GameManager::instance) GameManager::instance->StartTimer();
}

}  // namespace duckrail
