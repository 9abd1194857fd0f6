// The end of level 1, headless, played by the autoplay bot through scripted mouse input:
//   BossFightBusiestFrame  one frame of the main boss's fight: the boss swooping and firing,
//                          the two mini bosses' bodies and the eleven ducks shot before.
//   ThrowFlight            one frame of the thrown boss flying over the posts and settling
//                          (the ragdoll, the posts and the boss camera), from the release to
//                          the end check.
//   NormalFrame            one frame of the hunt on platform 1, for scale (same run).
// Run from the repository top (the content folder is read from ./content).
#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <memory>

#include "bench/level_session.h"
#include "engine/core/scene.h"
#include "game/boss/boss_controller.h"
#include "game/level/game_manager.h"
#include "game/ui/ui_manager.h"

namespace duckrail {
namespace {

constexpr float kFrame = LevelSession::kFrame;

/// Level 1 with the perfect bot, played until a moment of the end of the level.
struct Session : LevelSession {
  Session() : LevelSession(1, BotKind::Perfect) {}
  /// Plays with the bot until `done` (at most `seconds`); true when it came.
  bool PlayUntil(const std::function<bool()>& done, float seconds = 150.0f) {
    for (int frame = 0; frame < static_cast<int>(seconds / kFrame); ++frame) {
      if (done()) return true;
      Frame();
    }
    return done();
  }
  static bool MainBossFighting() {
    const GameManager* gm = GameManager::instance.Get();
    return gm && gm->bosses.size() == 3 && gm->bosses[2] && gm->bosses[2]->Enabled();
  }
};

void NormalFrame(benchmark::State& state) {
  Session session;
  if (!session.ok || !session.PlayUntil([] { return GameManager::instance->DucksNumber >= 2; })) {
    state.SkipWithError("level 1 did not start");
    return;
  }
  for (auto _ : state) session.runner->Step(kFrame);  // no shot: the ducks fly on
}

void BossFightBusiestFrame(benchmark::State& state) {
  Session session;
  if (!session.ok || !session.PlayUntil(Session::MainBossFighting)) {
    state.SkipWithError("the main boss never came");
    return;
  }
  // Hold fire: the main boss keeps its cycle of rises, swoops, bullets and dives.
  for (auto _ : state) session.runner->Step(kFrame);
  state.counters["hearts_left"] = GameManager::instance->PlayerHealth;
}

void ThrowFlight(benchmark::State& state) {
  double frames = 0.0;
  double seconds = 0.0;
  for (auto _ : state) {
    state.PauseTiming();
    Session session;
    const bool thrown =
        session.ok && session.PlayUntil([&] { return session.capture.Contains("Throw"); });
    state.ResumeTiming();
    if (!thrown) {
      state.SkipWithError("no throw");
      return;
    }
    // From the release until the body rests and the post is chosen.
    const auto start = std::chrono::steady_clock::now();
    while (!session.capture.Contains("Win") && frames < 1e6) {
      session.runner->Step(kFrame);
      frames += 1.0;
    }
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  state.counters["frames"] = benchmark::Counter(frames, benchmark::Counter::kAvgIterations);
  state.counters["us_per_frame"] = frames > 0.0 ? 1e6 * seconds / frames : 0.0;
}

BENCHMARK(NormalFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BossFightBusiestFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(ThrowFlight)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace duckrail

BENCHMARK_MAIN();
