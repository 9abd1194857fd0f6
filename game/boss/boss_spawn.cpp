// The boss entry of a platform: the three boss ducks of the level's last fight. The platform
// reaches this maker through `Platform::DuckMakers` (game/spawning/platform.cpp).
#include "game/boss/boss_spawn.h"

#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "game/boss/boss_controller.h"
#include "game/level/game_manager.h"
#include "game/spawning/platform.h"

namespace duckrail {

namespace {

void SpawnBossGroup(Platform& platform) {
  GameManager* gm = GameManager::instance.Get();
  const Template* tpl = platform.bossDuckTemplate.Get();
  const Transform* bossPoint = platform.bossPoint.Get();
  if (!tpl || !bossPoint || !gm) {
    Log::Warning("{}: the boss entry needs the template \"Boss Duck\" and a boss point",
                 platform.Owner().Name());
    return;
  }
  // One boss below the boss point, set up as the spawner promises before its first frame.
  auto spawn = [&](int id, float below, float scale, float health, BossController::BossType type,
                   bool enabled) -> BossController* {
    SceneObject* boss = Spawn(*tpl, bossPoint->Position() + glm::vec3(0, -below, 0),
                              glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    if (!boss) return nullptr;
    boss->SetName("Boss Duck");
    boss->GetTransform().SetLocalScale(glm::vec3(scale));
    auto& controller = boss->AddComponent<BossController>();
    controller.SetHealth(health);
    controller.playerPath = platform.bossPath;
    controller.bossType = type;
    if (!enabled) controller.SetEnabled(false);
    controller.SetID(id);
    gm->bosses.push_back(&controller);
    return &controller;
  };
  using Type = BossController::BossType;
  if (BossController* first =
          spawn(0, 150.0f, 1.0f, BossController::kMiniHealth, Type::Mini, true)) {
    first->StartProcess(platform.GetTransform().Position().z + 30.0f);
  }
  spawn(1, 150.0f, 1.0f, BossController::kMiniHealth, Type::Mini, false);
  spawn(2, 100.0f, 2.0f, BossController::kMainHealth, Type::Main, false);
}

}  // namespace

void InstallBossMaker() {
  Platform::duckMakers.bossGroup = SpawnBossGroup;
}

}  // namespace duckrail
