// The shop: cosmetic items bought once with gems and worn one per slot. Each row of the item
// list is named "Item <id>" after an item of the catalogue and holds the texts "Title" and
// "Price"; pressing a row buys the item, or wears it once bought. It holds the level still while
// open, as the pause menu does.
#pragma once

#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/behaviour.h"
#include "engine/core/object.h"

namespace duckrail {

class Button;
class SceneObject;
class Text;

/// The shop panel.
class Shop : public Behaviour {
 public:
  static RunRef<Shop> instance;

  /// The panel, shown while open.
  Ref<SceneObject> panel;
  /// The gem total.
  Ref<Text> gemText;
  /// What the last press came to ("NOT ENOUGH GEMS" ...).
  Ref<Text> statusText;
  /// The item rows.
  std::vector<Ref<Button>> rows;
  glm::vec4 buyColor{0.25f, 0.6f, 0.95f, 1.0f};
  glm::vec4 ownedColor{0.25f, 0.75f, 0.35f, 1.0f};
  glm::vec4 wornColor{0.95f, 0.7f, 0.15f, 1.0f};
  glm::vec4 dearColor{0.3f, 0.32f, 0.38f, 1.0f};

  void OnCreate() override;
  void OnDestroy() override;

  bool IsOpen() const { return open_; }
  /// Shows the shop and holds the level still.
  void Open();
  /// Hides the shop; the level goes on where it was.
  void Close();
  /// A row's press: buys the item, or wears it when it is already bought.
  void Choose(const std::string& id);
  /// Brings the rows up to date with the save.
  void Refresh();

 private:
  bool open_ = false;
  std::vector<int> tokens_;
};

}  // namespace duckrail
