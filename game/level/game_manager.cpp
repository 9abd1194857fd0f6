#include "game/level/game_manager.h"

#include <string>

#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"
#include "engine/physics/rigid_body.h"
#include "engine/storage/prefs.h"
#include "engine/ui/image.h"
#include "game/boss/boss_duck_camera.h"
#include "game/ducks/distance_duck_generator.h"
#include "game/level/level_loader.h"
#include "game/player/camera_shake.h"
#include "game/player/first_person_controller.h"
#include "game/player/my_swipe_manager.h"
#include "game/player/simple_gun.h"
#include "game/player/test_script.h"
#include "game/postlevel/post_level_field.h"
#include "game/services/orvanta_services.h"
#include "game/spawning/platform.h"
#include "game/spawning/platform_container.h"
#include "game/ui/ui_manager.h"

namespace duckrail {

RunRef<GameManager> GameManager::instance;

void GameManager::OnCreate() {
  if (instance && instance.Get() != this) {
    Destroy(*this);
    return;
  }
  instance = this;
  const int level = Prefs::Current().GetInt("LEVEL", 0);
  if (OrvantaDataManagement::instance) OrvantaDataManagement::instance->StartLevel(level);
}

void GameManager::OnDestroy() {
  if (instance.Get() == this) instance.Reset();
}

void GameManager::OnStart() {
  if (IsDestroying()) return;
  Scene& scene = Owner().GetScene();
  platformContainer = scene.FindFirst<PlatformContainer>();
  personController = scene.FindFirst<FirstPersonController>();
  if (personController) {
    if (Transform* pivot =
            personController->GetTransform().GetChild(FirstPersonController::kViewPivotChild)) {
      cameraShake = pivot->Owner().GetComponent<CameraShake>();
    }
  }
  simpleGun = scene.FindFirst<SimpleGun>();
  distanceDuckGenerator = scene.FindFirst<DistanceDuckGenerator>();
  swipeManager = scene.FindFirst<MySwipeManager>();
  testScript = scene.FindFirst<TestScript>();
  // The boss camera waits switched off until the throw.
  const std::vector<BossDuckCamera*> bossCameras = scene.FindAll<BossDuckCamera>();
  if (!bossCameras.empty()) bossDuckCamera = bossCameras.front();
  postLevelGenerator = scene.FindFirst<PostLevelGenerator>();
  if (platformContainer) platforms = platformContainer->platforms;
  if (personController) {
    player = &personController->GetTransform();
    hunterAnim = personController->hunterAnim;
  }
  IsGameFinished = false;
  PlayerHealth = kHearts;
  SetVCPostLevel();
}

void GameManager::CheckPermissionToGoToTheNextPlatform() {
  const int counter = simpleGun ? simpleGun->huntCounter : 0;
  const int sum = counter + MissedDucks;
  // After the hunter's death its controller is gone: nothing is left to move on.
  FirstPersonController* hunter = personController.Get();
  Platform* current = hunter ? hunter->currentPlatform.Get() : nullptr;
  if (!current) return;
  Log::Info("{} | {}", sum, current->overallDucksNumber);
  if (sum == current->overallDucksNumber) {
    MissedDucks = 0;
    if (simpleGun) simpleGun->MoveToNextPlatform();
  }
}

void GameManager::DuckEscaped() {
  MissedDucks += 1;
  EscapedDucks += 1;
  CheckPermissionToGoToTheNextPlatform();
}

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
  if (UIManager::instance) UIManager::instance->UpdateHuntedDucksText(HuntedDuckAmount);
}

void GameManager::UpdateUsedBulletAmount() {
  UsedBulletAmount += 1;
}

void GameManager::UpdateDucksNumber() {
  DucksNumber += 1;
}

int GameManager::GetDucksCounts() const {
  int total = 0;
  int bossEntries = 0;
  for (const Ref<Platform>& ref : *platforms) {
    const Platform* platform = ref.Get();
    if (!platform) continue;
    total += platform->duckNumbers + static_cast<int>(platform->distanceDuckIntervals.size());
    for (int j = 0; j < platform->duckNumbers && j < static_cast<int>(platform->duckType.size());
         ++j) {
      if (platform->duckType[j] == Platform::DuckType::Boss) ++bossEntries;
    }
  }
  // A boss entry counts once among the entries but gives three hunt events (two mini bosses
  // and the main boss): two more per boss entry, none in a level without the boss.
  return total + 2 * bossEntries;
}

void GameManager::PlayerGotDamaged() {
  PlayerHealth -= 1;
  Audio::Play("hurt");
  if (UIManager::instance) UIManager::instance->UpdatePlayerHearts(PlayerHealth);
  if (PlayerHealth <= 0) Die();
}

void GameManager::ShakeCamera() {
  if (cameraShake) cameraShake->ShakeCamera(0.15f, 0.4f);
}

void GameManager::Die() {
  // A bullet still in flight may reach the hunter after its death: it dies once.
  if (dead_) return;
  dead_ = true;
  if (personController) {
    if (auto* body = personController->Owner().GetComponent<RigidBody>()) {
      body->SetUseGravity(true);
      body->SetIsKinematic(false);
      body->AddForce(glm::vec3(0.0f, 0.0f, -2.0f));
    }
  }
  DisactivePlayerFunctionality();
  if (UIManager::instance) UIManager::instance->DisplayLosePanel();
}

void GameManager::DisactivePlayerFunctionality() {
  if (personController) Destroy(*personController);
  if (simpleGun) Destroy(*simpleGun);
}

void GameManager::UpdateCrossHair(bool isOver) {
  if (crosshair) crosshair->sprite = isOver ? chOver : chNormal;
}

void GameManager::UpdateDistancePoint(float start, float end) {
  Log::Info("playerStartPoint: {} | playerEndPoint: {}", start, end);
  playerStartPoint = start;
  distance = end - start;
  StartRoutine(&GameManager::FillDistanceBar);
  if (UIManager::instance) UIManager::instance->StartMovingKnob();
}

Routine GameManager::FillDistanceBar() {
  while (true) {
    UIManager* ui = UIManager::instance.Get();
    if (ui && ui->travelProgressBar && player) {
      // A leg of no length is complete at once.
      ui->travelProgressBar->fillAmount =
          distance != 0.0f ? (player->Position().z - playerStartPoint) / distance : 1.0f;
    }
    co_await NextFrame();
  }
}

void GameManager::StopDistanceBar() {
  StopRoutine(&GameManager::FillDistanceBar);
  if (UIManager::instance) UIManager::instance->SetCurrentDistanceBar();
}

void GameManager::GoNextLevel() {
  Prefs& prefs = Prefs::Current();
  const int level = prefs.GetInt("LEVEL", 0);
  if (OrvantaDataManagement::instance)
    OrvantaDataManagement::instance->ClickEvent("Button", "Next");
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
  return UsedBulletAmount == 0 ? 0 : DucksNumber / UsedBulletAmount;
}

}  // namespace duckrail
