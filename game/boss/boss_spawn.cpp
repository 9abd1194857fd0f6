// The boss entry of a platform: the three boss ducks of the level's last fight.
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "game/boss/boss_controller.h"
#include "game/level/game_manager.h"
#include "game/spawning/platform.h"

namespace duckrail {

void Platform::SpawnBossGroup() {
  GameManager* gm = GameManager::instance.Get();
  if (!bossDuckTemplate || !bossPoint || !gm) {
    Log::Warning("{}: the boss entry needs the template \"Boss Duck\" and a boss point",
                 Owner().Name());
    return;
  }
  const glm::quat none(1.0f, 0.0f, 0.0f, 0.0f);
  for (int id = 0; id < 2; ++id) {
    SceneObject* boss =
        Spawn(*bossDuckTemplate, bossPoint->Position() + glm::vec3(0.0f, -150.0f, 0.0f), none);
    if (!boss) continue;
    boss->SetName("Boss Duck");
    boss->GetTransform().SetLocalScale(glm::vec3(1.0f));
    auto& controller = boss->AddComponent<BossController>();
    controller.SetHealth(1.0f);
    controller.playerPath = bossPath;
    controller.bossType = BossController::BossType::Mini;
    controller.SetID(id);
    gm->bosses.push_back(&controller);
    if (id == 1) controller.SetEnabled(false);
    if (id == 0) controller.StartProcess(GetTransform().Position().z + 30.0f);
  }
  SceneObject* main =
      Spawn(*bossDuckTemplate, bossPoint->Position() + glm::vec3(0.0f, -100.0f, 0.0f), none);
  if (!main) return;
  main->SetName("Boss Duck");
  main->GetTransform().SetLocalScale(glm::vec3(2.0f));
  auto& controller = main->AddComponent<BossController>();
  controller.SetHealth(3.0f);
  controller.playerPath = bossPath;
  controller.bossType = BossController::BossType::Main;
  controller.SetEnabled(false);
  controller.SetID(2);
  gm->bosses.push_back(&controller);
}

}  // namespace duckrail
