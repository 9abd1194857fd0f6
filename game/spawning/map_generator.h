// Fills a rectangle centred on the world origin with a grid of tiles copied from one template.
#pragma once

#include <glm/glm.hpp>

#include "engine/content/templates.h"
#include "engine/core/behaviour.h"

namespace duckrail {

/// Builds the child "Generated Map" of tiles.
class MapGenerator : public Behaviour {
 public:
  /// The tile copied into every cell.
  TemplateRef tileTemplate;
  /// Columns (x) and rows (y).
  glm::vec2 mapSize{0.0f};
  /// Gap between tiles: each tile shrinks by this fraction (0 to 1).
  float outlinePercent = 0.0f;

  void OnStart() override;
  /// Rebuilds the map.
  void GenerateMap();
};

}  // namespace duckrail
