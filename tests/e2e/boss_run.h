// Plays level 1 to its win panel through the real input path: the hunting bot aims and shoots
// until the post-level begins, then the tapping step is tapped at 12 taps a second.
#pragma once

#include <functional>

#include "engine/core/engine.h"
#include "engine/core/scene.h"
#include "engine/input/input.h"
#include "game/level/game_manager.h"
#include "game/ui/ui_manager.h"
#include "tests/e2e/hunter_bot.h"
#include "tests/support/scene_fixture.h"

namespace duckrail {

/// Drives one level run frame by frame.
class BossRun {
 public:
  static constexpr float kFrame = 1.0f / 60.0f;

  BossRun(ScriptedInputSource& script, std::function<void(float)> step)
      : script_(script), step_(std::move(step)), bot_(script, kFrame) {}

  /// Taps the tapping step `taps` times, five frames apart.
  int taps = 30;
  /// Called after every frame (for traces and screenshots).
  std::function<void(int frame)> afterFrame;

  /// Starts the level (the press that hides the tutorial) and plays until the win panel shows
  /// or `seconds` have run. True when the win panel shows.
  bool PlayToTheWinPanel(float seconds = 150.0f) {
    Click(*HunterBot::ShootButton());
    int wait = 0;
    for (int frame = 0; frame < static_cast<int>(seconds / kFrame); ++frame) {
      GameManager* gm = GameManager::instance.Get();
      if (gm && gm->tapPermission) {
        if (tapped < taps && wait-- <= 0) {
          script_.MouseMove(HunterBot::kEmptyPoint);
          script_.MouseDown(HunterBot::kEmptyPoint);
          ++tapped;
          wait = 4;
        } else {
          script_.MouseUp(HunterBot::kEmptyPoint);
        }
      } else if (!gm || !gm->IsPostLevelStarted) {
        bot_.Think();
      }
      step_(kFrame);
      if (afterFrame) afterFrame(frame);
      if (UIManager::instance && UIManager::instance->winPanel->ActiveSelf()) return true;
    }
    return false;
  }

  /// Presses and releases a screen point over three frames.
  void Click(glm::vec2 where) {
    script_.MouseMove(where);
    step_(kFrame);
    script_.MouseDown(where);
    step_(kFrame);
    script_.MouseUp(where);
    step_(kFrame);
  }

  /// Taps made so far.
  int tapped = 0;

 private:
  ScriptedInputSource& script_;
  std::function<void(float)> step_;
  HunterBot bot_;
};

}  // namespace duckrail
