// Helpers of the game's behaviour tests: level 1 or the small test row of tests/game/data loaded
// headless, the game unfrozen by a press on an empty spot, and the level's main behaviours at
// hand.
#pragma once

#include <filesystem>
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

  /// Loads scene 1 and runs its first frame (the game is then frozen behind the tutorial).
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
  /// Loads scene 1, unfreezes it and waits for the first rail segment (platform 1 ahead).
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

/// A LevelFixture whose scene 1 is the small test row of tests/game/data, on the shipped
/// templates: platform 1 with two ducks, platform 2 with one duck and one distance duck,
/// platform 3 with the boss. Tests of single behaviours play it, so that they know its numbers
/// whatever becomes of the shipped levels.
class TestRowFixture : public LevelFixture {
 protected:
  static constexpr int kFirstPlatformDucks = 2;
  /// Hunt events of the whole row: 2 + 1 + 1, and three for the boss group.
  static constexpr int kRowDucks = 7;

  TestRowFixture() {
    namespace fs = std::filesystem;
    const fs::path shipped = "content";
    content_.Write("scenes/build.json", R"({"scenes": ["Startup", "Test Row"]})");
    fs::copy(shipped / "scenes" / "Startup.json", content_.Path() / "scenes");
    fs::copy("tests/game/data/Test Row.json", content_.Path() / "scenes");
    fs::copy(shipped / "templates", content_.Path() / "templates", fs::copy_options::recursive);
    fs::copy(shipped / "settings", content_.Path() / "settings", fs::copy_options::recursive);
    Options().contentDir = content_.Path();
  }

 private:
  testing::TempDir content_;
};

}  // namespace duckrail
