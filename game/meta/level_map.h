// The level map: the eight levels of the looping game with the round, each won level with its
// stars, the current one highlighted and the ones not reached yet greyed. A won level can be
// played again; that never changes "LEVEL". It holds the level still while open, as the pause
// menu does.
#pragma once

#include <vector>

#include <glm/glm.hpp>

#include "engine/core/behaviour.h"
#include "engine/core/object.h"

namespace duckrail {

class Button;
class SceneObject;
class Text;

/// The map panel.
class LevelMap : public Behaviour {
 public:
  static RunRef<LevelMap> instance;

  /// The panel, shown while open.
  Ref<SceneObject> panel;
  /// "ROUND n".
  Ref<Text> roundText;
  /// One cell per level, level 1 first; each holds the texts "Number", "Stars" and "State".
  std::vector<Ref<Button>> cells;
  glm::vec4 wonColor{0.25f, 0.6f, 0.95f, 1.0f};
  glm::vec4 currentColor{0.25f, 0.75f, 0.35f, 1.0f};
  glm::vec4 lockedColor{0.3f, 0.32f, 0.38f, 1.0f};

  void OnCreate() override;
  void OnDestroy() override;

  bool IsOpen() const { return open_; }
  /// Shows the map and holds the level still.
  void Open();
  /// Hides the map; the level goes on where it was.
  void Close();
  /// Plays `level` (1 to 8) when it is won or current; a locked level does nothing.
  void Play(int level);
  /// Brings the cells up to date with the save.
  void Refresh();

 private:
  bool open_ = false;
  std::vector<int> tokens_;
};

}  // namespace duckrail
