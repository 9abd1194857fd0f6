/*
 * Keeps the running counts of a level and turns reported events into changes of state, display and
 * scene. Events such as an escape, a hunt or a hit come in as calls, update the counters first and
 * then pass the result to LevelDisplay or LevelFlow. Both are looked up at each use and may be
 * null, in which case the counters still change but nothing is shown or moved. OnCreate claims the
 * instance slot, and OnStart wires the scene before play.
 */
#include "game/level/game_manager.h"

#include <string>

#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/storage/prefs.h"
#include "engine/ui/image.h"
#include "game/level/level_display.h"
#include "game/level/level_flow.h"
#include "game/level/level_loader.h"
#include "game/services/orvanta_services.h"

namespace duckrail {

RunRef<GameManager> GameManager::instance;

namespace {

// The level's flow, installed with the game's types; none leaves its members undone.
LevelFlow* installedFlow = nullptr;

}  // namespace

LevelFlow* LevelFlow::Current() {
  return installedFlow;
}

void LevelFlow::Install(LevelFlow& flow) {
  installedFlow = &flow;
}

void GameManager::OnCreate() {
  // A second manager gives way to the one already holding the slot, and returns before it can
  // report a level start.
  if (instance && instance.Get() != this) {
    Destroy(*this);
    return;
  }
  instance = this;
  const int level = Prefs::Current().GetInt("LEVEL", 0);
  if (OrvantaDataManagement::instance) OrvantaDataManagement::instance->StartLevel(level);
}

void GameManager::OnStart() {
  // A duplicate rejected in OnCreate must not wire the scene to itself.
  if (IsDestroying()) return;
  if (LevelFlow* flow = LevelFlow::Current()) flow->WireScene(*this);
  IsGameFinished = false;
  PlayerHealth = kHearts;
  SetVCPostLevel();
}

void GameManager::OnDestroy() {
  // A rejected duplicate is destroyed too, and this test keeps it from clearing the slot of the
  // live manager.
  if (instance.Get() == this) instance.Reset();
}

void GameManager::CheckPermissionToGoToTheNextPlatform() {
  if (LevelFlow* flow = LevelFlow::Current()) flow->CheckPermissionToGoToTheNextPlatform(*this);
}

void GameManager::DuckEscaped() {
  // Both counts rise before the platform check, so the check already sees this duck as gone.
  MissedDucks += 1;
  EscapedDucks += 1;
  CheckPermissionToGoToTheNextPlatform();
}

// Unlike DuckEscaped, this runs no platform check; a caller that needs one has to ask for it.
void GameManager::DuckHunted(int points) {
  UpdateHuntedDuckAmount();
  if (points != 0) UpdateScore(points);
}

void GameManager::BossBeaten() {
  IsGameFinished = true;
}

void GameManager::UpdateScore(int score) {
  Score += score;
  Log::Info("Score: {}", Score);
}

void GameManager::UpdateHuntedDuckAmount() {
  HuntedDuckAmount += 1;
  if (LevelDisplay* display = LevelDisplay::Current())
    display->UpdateHuntedDucksText(HuntedDuckAmount);
}

void GameManager::UpdateUsedBulletAmount() {
  UsedBulletAmount += 1;
}

void GameManager::UpdateDucksNumber() {
  DucksNumber += 1;
}

void GameManager::PlayerGotDamaged() {
  PlayerHealth -= 1;
  Audio::Play("hurt");
  if (LevelDisplay* display = LevelDisplay::Current()) display->UpdatePlayerHearts(PlayerHealth);
  if (PlayerHealth <= 0) Die();
}

void GameManager::ShakeCamera() {
  if (LevelFlow* flow = LevelFlow::Current()) flow->ShakeCamera(*this);
}

void GameManager::Die() {
  // A bullet still in flight may reach the hunter after its death: it dies once.
  if (dead_) return;
  dead_ = true;
  if (LevelFlow* flow = LevelFlow::Current()) flow->DropHunter(*this);
  DisactivePlayerFunctionality();
  if (LevelDisplay* display = LevelDisplay::Current()) display->DisplayLosePanel();
}

void GameManager::DisactivePlayerFunctionality() {
  if (LevelFlow* flow = LevelFlow::Current()) flow->DisactivePlayerFunctionality(*this);
}

void GameManager::UpdateCrossHair(bool isOver) {
  if (crosshair) crosshair->sprite = isOver ? chOver : chNormal;
}

void GameManager::UpdateDistancePoint(float start, float end) {
  Log::Info("playerStartPoint: {} | playerEndPoint: {}", start, end);
  playerStartPoint = start;
  // The length keeps its sign, so a leg towards smaller z also fills from 0 to 1. From 10 to 30
  // the distance is 20, and a hunter at z 15 gives (15 - 10) / 20 = 0.25.
  distance = end - start;
  StartRoutine(&GameManager::FillDistanceBar);
  if (LevelDisplay* display = LevelDisplay::Current()) display->StartMovingKnob();
}

Routine GameManager::FillDistanceBar() {
  // The loop has no end of its own and runs until StopDistanceBar stops it; the display and the
  // hunter are checked anew each frame.
  while (true) {
    LevelDisplay* display = LevelDisplay::Current();
    if (display && player) {
      // A leg of no length is complete at once.
      display->UpdateTravelProgressBar(
          distance != 0.0f ? (player->Position().z - playerStartPoint) / distance : 1.0f);
    }
    co_await NextFrame();
  }
}

void GameManager::StopDistanceBar() {
  StopRoutine(&GameManager::FillDistanceBar);
  if (LevelDisplay* display = LevelDisplay::Current()) display->SetCurrentDistanceBar();
}

void GameManager::GoNextLevel() {
  Prefs& prefs = Prefs::Current();
  const int level = prefs.GetInt("LEVEL", 0);
  if (OrvantaDataManagement::instance)
    OrvantaDataManagement::instance->ClickEvent("Button", "Next");
  // The last level wraps to the first: 3 leads to 4, but 8 leads to 1. The save takes this number,
  // while SceneOfLevel may pick another scene when the content has fewer levels.
  const int next = level >= LevelLoader::kLevelCount ? 1 : level + 1;
  prefs.SetInt("LEVEL", next);
  Log::Info(std::to_string(next));
  SceneManager::LoadScene(LevelLoader::SceneOfLevel(next));
}

void GameManager::RestartScene() {
  SceneManager::LoadScene(SceneManager::ActiveSceneBuildIndex());
}

void GameManager::SetPlayerHealth() {
  PlayerHealth = kHearts;
}

int GameManager::CalculateGem() const {
  // Integer division drops the fraction: 7 ducks over 2 shots give 3, and 5 over 10 give 0. The
  // test for zero shots avoids dividing by zero.
  return UsedBulletAmount == 0 ? 0 : DucksNumber / UsedBulletAmount;
}

}  // namespace duckrail
