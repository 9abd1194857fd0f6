// Helpers of the game's behaviour tests: level 1 loaded headless, the game unfrozen by a press
// on an empty spot, and the level's main behaviours at hand.
#pragma once

#include <string>

#include "engine/core/engine.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "game/level/game_manager.h"
#include "game/player/first_person_controller.h"
#include "game/player/simple_gun.h"
#include "game/spawning/platform.h"
#include "game/ui/ui_manager.h"
#include "tests/support/scene_fixture.h"

namespace duckrail {

/// A SceneFixture with level 1 at hand.
class LevelFixture : public SceneFixture {
 protected:
  static constexpr float kFrame = 1.0f / 60.0f;
  /// A screen point over no widget.
  static constexpr glm::vec2 kEmpty{270.0f, 700.0f};

  /// Loads level 1 and runs its first frame (the game is then frozen behind the tutorial).
  void LoadLevel() {
    ASSERT_TRUE(LoadScene(1));
    Step(kFrame);
  }
  /// Presses and releases an empty spot of the screen.
  void Tap(glm::vec2 where = kEmpty) {
    Script().MouseMove(where);
    Script().MouseDown(where);
    Step(kFrame);
    Script().MouseUp(where);
    Step(kFrame);
  }
  /// Loads level 1, unfreezes it and waits for the first rail segment (platform 1 ahead).
  void StartPlaying() {
    LoadLevel();
    Tap();
    StepSeconds(1.05f, kFrame);
  }

  GameManager& Gm() { return *GameManager::instance; }
  UIManager& Ui() { return *UIManager::instance; }
  FirstPersonController& Hunter() { return *ActiveScene().FindFirst<FirstPersonController>(); }
  SimpleGun& Gun() { return *ActiveScene().FindFirst<SimpleGun>(); }
  Platform& PlatformAt(int i) { return *(*Gm().platforms)[i]; }
  SceneObject& Object(const std::string& path) {
    SceneObject* o = FindByName(path);
    EXPECT_NE(o, nullptr) << path;
    return *o;
  }
};

}  // namespace duckrail
