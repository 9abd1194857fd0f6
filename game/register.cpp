#include "game/register.h"

#include "engine/content/component_types.h"
#include "game/level/level_loader.h"

namespace duckrail {

void RegisterGameTypes() {
  ComponentType<LevelLoader>("LevelLoader").Field("Level", &LevelLoader::Level);
}

}  // namespace duckrail
