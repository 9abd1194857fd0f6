// The cost of the watchdog of what the player sees, side by side with the frame it checks:
// levels 1, 4 and 8 played headless by the perfect bot, and on every frame the thread CPU time
// of the frame step and of the watchdog's look at it. Every rule is computed (none may end the
// look early), so the figures are its full cost.
//   watch_per_frame   the watchdog's time over the frame's own, summed over the three levels
//   worst_ratio       the same for the 1 % of frames where the watchdog cost the most
//   frame_us, watch_us  the mean frame and watchdog times, microseconds
// Run from the repository top (the content folder is read from ./content).
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "autoplay/view_watch.h"
#include "bench/level_session.h"

namespace duckrail {
namespace {

constexpr float kFrame = LevelSession::kFrame;
constexpr int kMostFrames = 60 * 240;

void WatchdogCostPerFrame(benchmark::State& state) {
  const std::vector<std::string>& rules = ViewWatchdog::RuleNames();
  double frameTotal = 0.0;
  double watchTotal = 0.0;
  std::vector<std::pair<double, double>> frames;  // (watch, frame) per frame
  for (auto _ : state) {
    for (int level : {1, 4, 8}) {
      state.PauseTiming();
      LevelSession session(level, BotKind::Perfect);
      ViewWatchdog watchdog(std::set<std::string>(rules.begin(), rules.end()));
      state.ResumeTiming();
      if (!session.ok) {
        state.SkipWithError("a level did not start");
        return;
      }
      for (int frame = 1; !session.AtTheEnd() && frame < kMostFrames; ++frame) {
        session.bot->Think();
        const double start = ThreadSeconds();
        session.runner->Step(kFrame);
        const double stepped = ThreadSeconds();
        benchmark::DoNotOptimize(watchdog.AfterFrame(frame));
        const double watched = ThreadSeconds();
        frameTotal += stepped - start;
        watchTotal += watched - stepped;
        frames.emplace_back(watched - stepped, stepped - start);
      }
    }
  }
  if (frames.empty() || frameTotal <= 0.0) return;
  std::sort(frames.begin(), frames.end(), [](const auto& a, const auto& b) { return a > b; });
  const std::size_t worst = std::max<std::size_t>(1, frames.size() / 100);
  double worstWatch = 0.0;
  double worstFrame = 0.0;
  for (std::size_t i = 0; i < worst; ++i) {
    worstWatch += frames[i].first;
    worstFrame += frames[i].second;
  }
  const double n = static_cast<double>(frames.size());
  state.counters["watch_per_frame"] = watchTotal / frameTotal;
  state.counters["worst_ratio"] = worstFrame > 0.0 ? worstWatch / worstFrame : 0.0;
  state.counters["frame_us"] = frameTotal / n * 1e6;
  state.counters["watch_us"] = watchTotal / n * 1e6;
}
BENCHMARK(WatchdogCostPerFrame)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace
}  // namespace duckrail

BENCHMARK_MAIN();
