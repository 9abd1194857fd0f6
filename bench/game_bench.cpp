// Level 1, headless, played by the hunting bot through scripted mouse input:
//   Level1BusiestFrame   one frame at the level's busiest moment: the last platform's five
//                        ducks in the air and the bodies of the eleven shot before it.
//   Level1WholeRun       the whole level from its load to the end of the last platform; the
//                        counter x_real_time is game seconds per wall-clock second.
// Run from the repository top (the content folder is read from ./content).
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>

#include "app/runner.h"
#include "autoplay/hunter_bot.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "game/ducks/duck_controller.h"
#include "game/level/game_manager.h"

namespace duckrail {
namespace {

constexpr float kFrame = 1.0f / 60.0f;

/// A started runner on level 1, past the shoot tutorial, with its bot.
struct Session {
  Session() {
    Log::SetEcho(false);
    RunnerOptions options;
    options.inMemoryPrefs = true;
    options.seed = 1234;
    runner = std::make_unique<Runner>(options);
    std::string error;
    if (!runner->Start(error) || !runner->GetEngine().LoadSceneNow(1)) {
      ok = false;
      return;
    }
    runner->Step(kFrame);
    bot = std::make_unique<HunterBot>(*runner->Script(), BotKind::Perfect, kFrame);
    const glm::vec2 button = *HunterBot::ShootButton();
    runner->Script()->MouseMove(button);
    runner->Step(kFrame);
    runner->Script()->MouseDown(button);
    runner->Step(kFrame);
    runner->Script()->MouseUp(button);
  }
  void Frame() {
    bot->Think();
    runner->Step(kFrame);
  }
  bool AtTheEnd() const { return capture.Contains("End of the last platform"); }

  LogCapture capture;
  std::unique_ptr<Runner> runner;
  std::unique_ptr<HunterBot> bot;
  bool ok = true;
};

void Level1BusiestFrame(benchmark::State& state) {
  Session session;
  if (!session.ok) {
    state.SkipWithError("level 1 did not load");
    return;
  }
  // Hunt the first three platforms' eleven ducks, then hold fire until the last platform has
  // all five of its ducks in the air.
  auto flying = [] { return static_cast<int>(ActiveScene().FindAll<DuckController>().size()); };
  for (int frame = 0; frame < 60 * 150 && GameManager::instance->HuntedDuckAmount < 11; ++frame) {
    session.Frame();
  }
  for (int frame = 0; frame < 60 * 30; ++frame) {
    if (GameManager::instance->DucksNumber == 16 && flying() == 5) break;
    session.runner->Step(kFrame);
  }
  state.counters["flying_ducks"] = flying();
  state.counters["hunted"] = GameManager::instance->HuntedDuckAmount;
  for (auto _ : state) session.runner->Step(kFrame);  // no shot: the five stay in the air
  state.counters["flying_after"] = flying();
}
BENCHMARK(Level1BusiestFrame)->Iterations(90)->Unit(benchmark::kMicrosecond);

void Level1WholeRun(benchmark::State& state) {
  double game = 0.0;
  double wall = 0.0;
  for (auto _ : state) {
    Session session;
    if (!session.ok) {
      state.SkipWithError("level 1 did not load");
      return;
    }
    const double start = Time::Now();
    const auto t0 = std::chrono::steady_clock::now();
    for (int frame = 0; frame < 60 * 150 && !session.AtTheEnd(); ++frame) session.Frame();
    const auto t1 = std::chrono::steady_clock::now();
    game += Time::Now() - start;
    wall += std::chrono::duration<double>(t1 - t0).count();
    if (!session.AtTheEnd()) state.SkipWithError("the run did not reach the end");
    state.counters["hunted"] = GameManager::instance->HuntedDuckAmount;
  }
  state.counters["game_seconds"] = game / static_cast<double>(state.iterations());
  state.counters["x_real_time"] = wall > 0.0 ? game / wall : 0.0;
}
BENCHMARK(Level1WholeRun)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace duckrail

BENCHMARK_MAIN();
