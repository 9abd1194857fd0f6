// A level of the game running headless for the game's benchmarks: a started runner, the
// level loaded and started with the press that hides the shoot tutorial, and a bot.
// Run from the repository top (the content folder is read from ./content).
#pragma once

#include <stdlib.h>
#include <time.h>

#include <filesystem>
#include <memory>

#include "app/runner.h"
#include "autoplay/hunter_bot.h"
#include "engine/core/log.h"
#include "game/ui/ui_manager.h"

namespace duckrail {

/// CPU seconds this thread has used: what a frame costs, whatever else the machine runs.
inline double ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

/// One level, seeded, past its tutorial, with a bot of `kind`.
struct LevelSession {
  static constexpr float kFrame = 1.0f / 60.0f;

  /// `content` is the content tree; `rendered` draws every frame offscreen.
  LevelSession(int level, BotKind kind, const std::filesystem::path& content = "content",
               bool rendered = false) {
    Log::SetEcho(false);
    RunnerOptions options;
    options.contentDir = content;
    if (rendered) {
      setenv("SDL_VIDEODRIVER", "offscreen", 1);
      options.offscreen = true;
    }
    options.inMemoryPrefs = true;
    options.seed = 1234;
    runner = std::make_unique<Runner>(options);
    std::string error;
    if (!runner->Start(error) || !runner->GetEngine().LoadSceneNow(level)) {
      ok = false;
      return;
    }
    runner->Step(kFrame);
    bot = std::make_unique<HunterBot>(*runner->Script(), kind, kFrame);
    const glm::vec2 button = *HunterBot::ShootButton();
    runner->Script()->MouseMove(button);
    runner->Step(kFrame);
    runner->Script()->MouseDown(button);
    runner->Step(kFrame);
    runner->Script()->MouseUp(button);
  }
  /// One frame: the bot thinks, then the game steps.
  void Frame() {
    bot->Think();
    runner->Step(kFrame);
  }
  /// The level is over: won (the win panel) or lost (the lose panel).
  bool AtTheEnd() const {
    const UIManager* ui = UIManager::instance.Get();
    return ui && (ui->winPanel->ActiveSelf() || ui->losePanel->ActiveSelf());
  }

  LogCapture capture;
  std::unique_ptr<Runner> runner;
  std::unique_ptr<HunterBot> bot;
  bool ok = true;
};

}  // namespace duckrail
