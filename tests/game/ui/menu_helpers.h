// Helpers of the menu tests: widgets by path, pressed and clicked through the UI's real routing.
#pragma once

#include <string>

#include <glm/glm.hpp>

#include "engine/core/scene.h"
#include "engine/core/transform.h"
#include "engine/ui/ui_rect.h"
#include "tests/game/game_fixture.h"

namespace duckrail {

/// A LevelFixture that presses widgets where they are on the screen.
class MenuFixture : public LevelFixture {
 protected:
  /// The object at `path` below the root object `root`.
  SceneObject& Widget(const std::string& root, const std::string& path) {
    SceneObject* top = FindByName(root);
    EXPECT_NE(top, nullptr) << root;
    Transform* found = top ? top->GetTransform().Find(path) : nullptr;
    EXPECT_NE(found, nullptr) << root << "/" << path;
    return found ? found->Owner() : *top;
  }
  /// The middle of a widget on the screen.
  static glm::vec2 Centre(SceneObject& widget) {
    const auto corners = widget.GetComponent<UiRect>()->ScreenCorners();
    return (corners[0] + corners[2]) * 0.5f;
  }
  /// Presses and releases the mouse over a screen point, one frame each.
  void Click(glm::vec2 at) {
    Script().MouseMove(at);
    Script().MouseDown(at);
    Step(kFrame);
    Script().MouseUp(at);
    Step(kFrame);
  }
  void Click(SceneObject& widget) { Click(Centre(widget)); }
  /// Presses Escape for one frame.
  void Escape() {
    Script().KeyDown(keys::kEscape);
    Step(kFrame);
    Script().KeyUp(keys::kEscape);
    Step(kFrame);
  }
};

}  // namespace duckrail
