// The level's flow across the subsystems: the part of GameManager that reaches the behaviours
// of every folder, so it stands above them all. At the level's first frame it wires the scene
// (the platform container, the hunter and its gun, the gestures, the generator, the boss camera,
// the post field); it runs the platform check that moves the hunter on, counts the level's ducks
// over the platforms, shakes the view and runs the hunter's death. The level's state and the
// events every subsystem reports are game/level/game_manager.cpp.
#include <vector>

#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"
#include "engine/physics/rigid_body.h"
#include "game/boss/boss_duck_camera.h"
#include "game/ducks/distance_duck_generator.h"
#include "game/level/game_manager.h"
#include "game/level/level_display.h"
#include "game/player/camera_shake.h"
#include "game/player/first_person_controller.h"
#include "game/player/my_swipe_manager.h"
#include "game/player/simple_gun.h"
#include "game/player/test_script.h"
#include "game/postlevel/post_level_field.h"
#include "game/spawning/platform.h"
#include "game/spawning/platform_container.h"

namespace duckrail {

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
  if (LevelDisplay* display = LevelDisplay::Current()) display->DisplayLosePanel();
}

void GameManager::DisactivePlayerFunctionality() {
  if (personController) Destroy(*personController);
  if (simpleGun) Destroy(*simpleGun);
}

}  // namespace duckrail
