// Three small tools of the scenes rather than of the rules: the screen-space marker that keeps
// over the 3D aim point (with the bullet trail turned towards it), the mapping of a screen-space
// crosshair onto an orthographic camera's plane, and the mouse-and-keys tool that lays tiles on
// a platform in the authoring scene.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/content/templates.h"
#include "engine/core/behaviour.h"
#include "engine/core/object.h"

namespace duckrail {

class Camera;
class Material;
class Transform;
class UiRect;

/// Keeps this object at the screen position of the aim point and the trail pointed at it.
class TestScript : public Behaviour {
 public:
  /// The trail object that always points at the aim point.
  Ref<Transform> bulletTrail;
  /// The 3D aim point.
  Ref<Transform> crosshairs;

  /// Every frame, also while game time stands still.
  void OnUpdate() override;
};

/// Places this object on an orthographic camera's plane under a screen-space crosshair.
class TestV2 : public Behaviour {
 public:
  /// The screen-space crosshair.
  Ref<UiRect> crosshair;
  /// The main camera, taken at the first frame.
  Ref<Camera> renderCamera;
  /// The screen rectangle that maps onto the camera's view.
  Ref<UiRect> inventoryGrid;

  void OnStart() override;
  void OnUpdate() override;

  /// The linear remap of `s` from [a1, a2] onto [b1, b2].
  static float map(float s, float a1, float a2, float b1, float b2);
  /// A screen point of the grid as a point on the camera's plane.
  glm::vec3 RTtoOrthoWorldCoord(glm::vec2 coord) const;
};

/// Lays tiles on a platform: highlights the selectable object under the mouse, places the
/// chosen tile on it while the left button is held, and deletes the last tile pointed at.
class SelectionManager : public Behaviour {
 public:
  /// The tile kinds, one template each.
  enum class TileType { Type1 = 0, Type2 = 1, Type3 = 2, Type4 = 3, Type5 = 4 };

  /// The tile kind to place.
  TileType tileType = TileType::Type1;
  /// Tag of the objects that can be highlighted and built on.
  std::string selectableTag = "Selectable";
  /// Tag of placed tiles.
  std::string tileTag = "Tile";
  /// The look of the object under the pointer.
  std::shared_ptr<Material> highlightMaterial;
  /// The look of it otherwise.
  std::shared_ptr<Material> defaultMaterial;
  /// One template per tile kind, in order.
  std::vector<TemplateRef> tileTemplates;
  /// The parent of every placed tile.
  Ref<Transform> platform;
  /// The selectable object under the pointer in this frame.
  Ref<Transform> _selection;
  /// The last tile the pointer was over.
  Ref<Transform> _selectedTile;

  void OnUpdate() override;
};

}  // namespace duckrail
