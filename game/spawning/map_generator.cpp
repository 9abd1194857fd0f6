/*
 * Lays the tile grid out when the object starts and again on each call of GenerateMap, replacing
 * the map built before so that repeated calls do not pile up.
 */
#include "game/spawning/map_generator.h"

#include "engine/core/math.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"

namespace duckrail {

void MapGenerator::OnStart() {
  GenerateMap();
}

void MapGenerator::GenerateMap() {
  Transform& self = GetTransform();
  // Walks a copy of the child list, so destroying a child cannot disturb the loop.
  for (Transform* child : std::vector<Transform*>(self.Children())) {
    if (child->Owner().Name() == "Generated Map") {
      DestroyImmediate(child->Owner());
      break;
    }
  }
  SceneObject& map = CreateObject("Generated Map");
  map.GetTransform().SetParent(&self, true);
  const Template* tile = tileTemplate.Get();
  // A fractional size rounds up: 2.5 gives columns 0, 1 and 2.
  for (int x = 0; static_cast<float>(x) < mapSize.x; ++x) {
    for (int y = 0; static_cast<float>(y) < mapSize.y; ++y) {
      if (!tile) continue;
      // Half a cell is added to centre the grid: with mapSize.x = 4 the columns stand at -1.5,
      // -0.5, 0.5 and 1.5.
      const glm::vec3 position(static_cast<float>(x) + 0.5f - mapSize.x / 2.0f, 0.0f,
                               static_cast<float>(y) + 0.5f - mapSize.y / 2.0f);
      SceneObject* instance = Spawn(*tile, position, Euler(90.0f, 0.0f, 0.0f));
      if (!instance) continue;
      instance->GetTransform().SetLocalScale(glm::vec3(1.0f - outlinePercent));
      instance->GetTransform().SetParent(&map.GetTransform(), true);
    }
  }
}

}  // namespace duckrail
