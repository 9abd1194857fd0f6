// The level's flow across the subsystems: the part of GameManager that reaches the behaviours
// of every folder, so it stands above them all and the level reaches it through `LevelFlow`
// (game/level/level_flow.h). At the level's first frame it wires the scene (the platform
// container, the hunter and its gun, the gestures, the generator, the boss camera, the post
// field); it runs the platform check that moves the hunter on, shakes the view and takes the
// hunter down at its death. The level's state and the events every subsystem reports are
// game/level/game_manager.cpp.
#include <vector>

#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"
#include "engine/physics/rigid_body.h"
#include "game/boss/boss_duck_camera.h"
#include "game/ducks/distance_duck_generator.h"
#include "game/level/game_manager.h"
#include "game/level/level_flow.h"
#include "game/player/camera_shake.h"
#include "game/player/first_person_controller.h"
#include "game/player/my_swipe_manager.h"
#include "game/player/simple_gun.h"
#include "game/player/test_script.h"
#include "game/postlevel/post_level_field.h"
#include "game/register.h"
#include "game/spawning/platform.h"
#include "game/spawning/platform_container.h"

namespace duckrail {

namespace {

class SceneLevelFlow final : public LevelFlow {
 public:
  void WireScene(GameManager& gm) override {
    Scene& scene = gm.Owner().GetScene();
    gm.platformContainer = scene.FindFirst<PlatformContainer>();
    gm.personController = scene.FindFirst<FirstPersonController>();
    if (gm.personController) {
      if (Transform* pivot = gm.personController->GetTransform().GetChild(
              FirstPersonController::kViewPivotChild)) {
        gm.cameraShake = pivot->Owner().GetComponent<CameraShake>();
      }
    }
    gm.simpleGun = scene.FindFirst<SimpleGun>();
    gm.distanceDuckGenerator = scene.FindFirst<DistanceDuckGenerator>();
    gm.swipeManager = scene.FindFirst<MySwipeManager>();
    gm.testScript = scene.FindFirst<TestScript>();
    // The boss camera waits switched off until the throw.
    const std::vector<BossDuckCamera*> bossCameras = scene.FindAll<BossDuckCamera>();
    if (!bossCameras.empty()) gm.bossDuckCamera = bossCameras.front();
    gm.postLevelGenerator = scene.FindFirst<PostLevelGenerator>();
    if (gm.platformContainer) gm.platforms = gm.platformContainer->platforms;
    if (gm.personController) {
      gm.player = &gm.personController->GetTransform();
      gm.hunterAnim = gm.personController->hunterAnim;
    }
  }

  void CheckPermissionToGoToTheNextPlatform(GameManager& gm) override {
    const int counter = gm.simpleGun ? gm.simpleGun->huntCounter : 0;
    const int sum = counter + gm.MissedDucks;
    // After the hunter's death its controller is gone: nothing is left to move on.
    FirstPersonController* hunter = gm.personController.Get();
    Platform* current = hunter ? hunter->currentPlatform.Get() : nullptr;
    if (!current) return;
    Log::Info("{} | {}", sum, current->overallDucksNumber);
    if (sum == current->overallDucksNumber) {
      gm.MissedDucks = 0;
      if (gm.simpleGun) gm.simpleGun->MoveToNextPlatform();
    }
  }

  void ShakeCamera(GameManager& gm) override {
    if (gm.cameraShake) gm.cameraShake->ShakeCamera(0.15f, 0.4f);
  }

  void DropHunter(GameManager& gm) override {
    if (!gm.personController) return;
    if (auto* body = gm.personController->Owner().GetComponent<RigidBody>()) {
      body->SetUseGravity(true);
      body->SetIsKinematic(false);
      body->AddForce(glm::vec3(0.0f, 0.0f, -2.0f));
    }
  }

  void DisactivePlayerFunctionality(GameManager& gm) override {
    if (gm.personController) Destroy(*gm.personController);
    if (gm.simpleGun) Destroy(*gm.simpleGun);
  }
};

}  // namespace

void InstallLevelFlow() {
  static SceneLevelFlow flow;
  LevelFlow::Install(flow);
}

}  // namespace duckrail
