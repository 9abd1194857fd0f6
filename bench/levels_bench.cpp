// The eight levels, headless, played by the perfect autoplay bot through scripted mouse input:
//   EightLevels        each level from its load to its win or lose panel, one after the other;
//                      x_real_time is game seconds per wall-clock second over the eight.
//   Level8WorstFrames  level 8 from start to end, every frame timed (thread CPU time): the mean
//                      of its 30 costliest frames and the median frame.
// Run from the repository top (the content folder is read from ./content).
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "bench/level_session.h"

namespace duckrail {
namespace {

constexpr float kFrame = LevelSession::kFrame;
// Longer than any level's run; a session that gets this far is reported, not waited on.
constexpr int kMostFrames = 60 * 240;

void EightLevels(benchmark::State& state) {
  double gameSeconds = 0.0;
  double wallSeconds = 0.0;
  int won = 0;
  for (auto _ : state) {
    for (int level = 1; level <= 8; ++level) {
      state.PauseTiming();
      LevelSession session(level, BotKind::Perfect);
      state.ResumeTiming();
      if (!session.ok) {
        state.SkipWithError("a level did not start");
        return;
      }
      const auto start = std::chrono::steady_clock::now();
      int frames = 0;
      while (!session.AtTheEnd() && frames < kMostFrames) {
        session.Frame();
        ++frames;
      }
      wallSeconds +=
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      gameSeconds += frames * kFrame;
      const UIManager* ui = UIManager::instance.Get();
      won += ui && ui->winPanel->ActiveSelf() ? 1 : 0;
    }
  }
  state.counters["game_seconds"] = gameSeconds / static_cast<double>(state.iterations());
  state.counters["levels_won"] = won / static_cast<double>(state.iterations());
  state.counters["x_real_time"] = wallSeconds > 0.0 ? gameSeconds / wallSeconds : 0.0;
}
BENCHMARK(EightLevels)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void Level8WorstFrames(benchmark::State& state) {
  std::vector<double> frameCost;
  for (auto _ : state) {
    state.PauseTiming();
    LevelSession session(8, BotKind::Perfect);
    state.ResumeTiming();
    if (!session.ok) {
      state.SkipWithError("level 8 did not start");
      return;
    }
    for (int frames = 0; !session.AtTheEnd() && frames < kMostFrames; ++frames) {
      session.bot->Think();
      const double before = ThreadSeconds();
      session.runner->Step(kFrame);
      frameCost.push_back(ThreadSeconds() - before);
    }
  }
  if (frameCost.empty()) return;
  std::sort(frameCost.begin(), frameCost.end());
  const std::size_t worst = std::min<std::size_t>(30, frameCost.size());
  double sum = 0.0;
  for (std::size_t i = frameCost.size() - worst; i < frameCost.size(); ++i) sum += frameCost[i];
  state.counters["worst30_ms"] = 1e3 * sum / static_cast<double>(worst);
  state.counters["median_ms"] = 1e3 * frameCost[frameCost.size() / 2];
  state.counters["frames"] = static_cast<double>(frameCost.size());
}
BENCHMARK(Level8WorstFrames)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace
}  // namespace duckrail

BENCHMARK_MAIN();
