// Plays a level to its win panel through the real input path with the autoplay bot: it aims
// and shoots until the post-level begins, then taps the tap area of the tapping step.
#pragma once

#include <functional>
#include <optional>

#include "autoplay/hunter_bot.h"
#include "engine/input/input.h"
#include "game/ui/ui_manager.h"

namespace duckrail {

/// Drives one level run frame by frame.
class BossRun {
 public:
  static constexpr float kFrame = 1.0f / 60.0f;

  /// `taps`: taps in the tapping step (none: as fast as a quick player for the whole step).
  BossRun(ScriptedInputSource& script, std::function<void(float)> step,
          std::optional<int> taps = std::nullopt)
      : step_(std::move(step)), bot_(script, Options(taps)) {}

  /// Called after every frame (for traces and screenshots).
  std::function<void(int frame)> afterFrame;

  /// Plays until the win panel shows or `seconds` have run; true when the win panel shows.
  bool PlayToTheWinPanel(float seconds = 150.0f) {
    for (int frame = 0; frame < static_cast<int>(seconds / kFrame); ++frame) {
      bot_.Think();
      step_(kFrame);
      if (afterFrame) afterFrame(frame);
      if (UIManager::instance && UIManager::instance->winPanel->ActiveSelf()) return true;
    }
    return false;
  }

  /// Taps made in the tapping step.
  int Tapped() const { return bot_.TapsMade(); }

 private:
  static BotOptions Options(std::optional<int> taps) {
    BotOptions options;
    options.kind = BotKind::Perfect;
    options.frameTime = kFrame;
    options.taps = taps;
    return options;
  }

  std::function<void(float)> step_;
  HunterBot bot_;
};

}  // namespace duckrail
