/*
 * Runs each subsystem's registration in one fixed sequence and then installs the level flow.
 */
#include "game/register.h"

#include "engine/anim/register.h"
#include "engine/path/register.h"
#include "game/boss/register.h"
#include "game/ducks/register.h"
#include "game/level/register.h"
#include "game/meta/register.h"
#include "game/player/register.h"
#include "game/postlevel/register.h"
#include "game/services/register.h"
#include "game/spawning/register.h"
#include "game/ui/register.h"

namespace duckrail {

void RegisterGameTypes() {
  // The behaviours' fields name animators and paths: their types come first.
  RegisterAnimationTypes();
  RegisterPathTypes();
  RegisterLevelTypes();
  RegisterHudTypes();
  RegisterPlayerTypes();
  RegisterSpawningTypes();
  RegisterDuckTypes();
  RegisterBossTypes();
  // Must stay after `RegisterLevelTypes`: the post-level "GameManager" entry names `GameManager`
  // as its base.
  RegisterPostLevelTypes();
  RegisterServiceTypes();
  RegisterMenuTypes();
  RegisterSceneToolTypes();
  RegisterMetaTypes();
  // Comes last, once the types of every subsystem above are registered.
  InstallLevelFlow();
}

}  // namespace duckrail
