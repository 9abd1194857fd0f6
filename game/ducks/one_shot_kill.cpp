/*
 * Runs the shared steps of a fatal hit in a fixed order, takes the kind's own death as a callback,
 * and reports a kill that asks for a platform check.
 */
#include "game/ducks/one_shot_kill.h"

#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "game/level/game_manager.h"
#include "game/player/vfx_manager.h"

namespace duckrail {

ShotOutcome KillWithOneShot(SceneObject& hitObject,
                            const std::function<void(VfxManager* vfx)>& die) {
  GameManager* gm = GameManager::instance.Get();
  VfxManager* vfx = VfxManager::instance.Get();
  Log::Info("Hit");
  if (vfx) vfx->PlayDuckHit(true);
  if (gm) gm->DuckHunted(GameManager::kDuckScore);
  // Called without a test, so it must hold a function; an empty one would throw.
  die(vfx);
  hitObject.SetLayer(0);
  return ShotOutcome{.hunted = true, .bossBeaten = false, .checkPlatform = true};
}

}  // namespace duckrail
