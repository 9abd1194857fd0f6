#include "game/register.h"

#ifdef DUCKRAIL_GAME_LOADER_ONLY
#include "engine/content/component_types.h"
#include "game/level/level_loader.h"
#else
#include "engine/anim/register.h"
#include "engine/path/register.h"
#include "game/boss/register.h"
#include "game/ducks/register.h"
#include "game/level/register.h"
#include "game/player/register.h"
#include "game/postlevel/register.h"
#include "game/services/register.h"
#include "game/spawning/register.h"
#include "game/ui/register.h"
#endif

namespace duckrail {

void RegisterGameTypes() {
#ifdef DUCKRAIL_GAME_LOADER_ONLY
  ComponentType<LevelLoader>("LevelLoader").Field("Level", &LevelLoader::Level);
#else
  // The behaviours' fields name animators and paths: their types come first.
  RegisterAnimationTypes();
  RegisterPathTypes();
  RegisterLevelTypes();
  RegisterHudTypes();
  RegisterPlayerTypes();
  RegisterSpawningTypes();
  RegisterDuckTypes();
  RegisterBossTypes();
  RegisterPostLevelTypes();
  RegisterServiceTypes();
#endif
}

}  // namespace duckrail
