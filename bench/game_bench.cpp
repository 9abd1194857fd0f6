// Level 1 played by the hunting bot through scripted mouse input, headless unless noted:
//   Level1WorstFrames/N  the whole level with N times its ducks, every frame timed: the mean of
//                        the 30 costliest frames (the worst moment, right after the last shots
//                        while the dead ducks still tumble) and the median frame.
//   Level1RenderedWithBot  drawn offscreen at 540×960: the first 10 seconds (frames per second).
//   Level1WholeRun       the whole level from its load to the end of the last platform; the
//                        counter x_real_time is game seconds per wall-clock second.
// Run from the repository top (the content folder is read from ./content).
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <vector>

#include "app/runner.h"
#include "autoplay/hunter_bot.h"
#include "bench/level_session.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/physics/physics_world.h"
#include "engine/render/render_module.h"
#include "game/ducks/duck_controller.h"
#include "game/level/game_manager.h"
#include "game/ui/ui_manager.h"

namespace duckrail {
namespace {

constexpr float kFrame = 1.0f / 60.0f;

// The most duck entries a platform may have (the level checks refuse more).
constexpr std::size_t kMostEntries = 50;

// A copy of the content tree whose level 1 has each platform's ducks `times` over (up to
// kMostEntries a platform): the copies of an entry fly the same pattern, each a little later
// than the one before. The "ducks" counter tells how many the level has.
std::filesystem::path ContentWithMoreDucks(int times) {
  namespace fs = std::filesystem;
  const fs::path dir =
      fs::temp_directory_path() / ("duckrail-bench-ducks-x" + std::to_string(times));
  std::error_code ec;
  fs::remove_all(dir, ec);
  fs::copy("content", dir, fs::copy_options::recursive, ec);
  if (ec) return {};
  const fs::path level = dir / "scenes" / "Level 1.json";
  std::ifstream in(level);
  nlohmann::ordered_json scene = nlohmann::ordered_json::parse(in, nullptr, false);
  if (scene.is_discarded()) return {};
  for (auto& object : scene["objects"]) {
    if (!object.contains("overrides")) continue;
    for (auto& [name, override] : object["overrides"].items()) {
      if (!override.contains("children")) continue;
      for (auto& platform : override["children"]) {
        if (!platform.contains("components") || !platform["components"].contains("Platform")) {
          continue;
        }
        auto& fields = platform["components"]["Platform"];
        const int ducks = fields.value("duckNumbers", 0);
        // The boss platform keeps its one boss entry.
        const bool boss = fields.contains("duckType") &&
                          std::find(fields["duckType"].begin(), fields["duckType"].end(), "Boss") !=
                              fields["duckType"].end();
        if (ducks <= 0 || boss) continue;
        nlohmann::ordered_json intervals = nlohmann::ordered_json::array();
        nlohmann::ordered_json patterns = nlohmann::ordered_json::array();
        nlohmann::ordered_json types = nlohmann::ordered_json::array();
        for (int k = 0; k < times; ++k) {
          for (int i = 0; i < ducks && intervals.size() < kMostEntries; ++i) {
            intervals.push_back(fields["duckIntervals"][i].get<float>() +
                                0.2f * static_cast<float>(k));
            patterns.push_back(fields["pattern"][i]);
            types.push_back(fields["duckType"][i]);
          }
        }
        fields["duckNumbers"] = intervals.size();
        fields["duckIntervals"] = intervals;
        fields["pattern"] = patterns;
        fields["duckType"] = types;
      }
    }
  }
  std::ofstream(level) << scene.dump(1);
  return dir;
}

// Thread CPU time in milliseconds: the frames' own work, not the time others' builds take.
double ThreadMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

// The whole of level 1 (with `range(0)` times its ducks) played by the bot; every frame timed.
// The figures are the mean of the 30 costliest frames (the worst moment: right after the last
// shots, when the dead ducks are still falling and tumbling) and the median frame.
void Level1WorstFrames(benchmark::State& state) {
  const int times = static_cast<int>(state.range(0));
  const std::filesystem::path content = times == 1 ? "content" : ContentWithMoreDucks(times);
  if (content.empty()) {
    state.SkipWithError("the content copy could not be made");
    return;
  }
  for (auto _ : state) {
    LevelSession session(1, BotKind::Perfect, content);
    if (!session.ok) {
      state.SkipWithError("level 1 did not load");
      return;
    }
    std::vector<double> frames;
    int worstAwake = 0;
    double worst = 0.0;
    for (int frame = 0; frame < 60 * 300 && !session.AtTheEnd(); ++frame) {
      session.bot->Think();
      const double t0 = ThreadMs();
      session.runner->Step(kFrame);
      const double ms = ThreadMs() - t0;
      frames.push_back(ms);
      if (ms > worst) {
        worst = ms;
        if (PhysicsWorld* world = PhysicsWorld::Active())
          worstAwake = world->GetStats().awakeBodies;
      }
    }
    if (!session.AtTheEnd()) state.SkipWithError("the run did not reach the end");
    // What is still tumbling when the level ends: the dead bodies should all lie still by then.
    if (PhysicsWorld* world = PhysicsWorld::Active())
      state.counters["awake_at_end"] = world->GetStats().awakeBodies;
    std::sort(frames.begin(), frames.end(), std::greater<>());
    const std::size_t worstCount = std::min<std::size_t>(30, frames.size());
    double sum = 0.0;
    for (std::size_t i = 0; i < worstCount; ++i) sum += frames[i];
    state.counters["worst30_ms"] = worstCount ? sum / static_cast<double>(worstCount) : 0.0;
    state.counters["median_ms"] = frames.empty() ? 0.0 : frames[frames.size() / 2];
    state.counters["awake_at_worst"] = worstAwake;
    state.counters["ducks"] = GameManager::instance ? GameManager::instance->DucksNumber : 0;
    state.counters["hunted"] = GameManager::instance ? GameManager::instance->HuntedDuckAmount : 0;
  }
}
BENCHMARK(Level1WorstFrames)
    ->Arg(1)
    ->Arg(4)
    ->Arg(16)
    ->Iterations(1)
    ->Repetitions(3)
    ->Unit(benchmark::kMillisecond);

// CPU time of the whole process (every thread: the rasteriser's too) in milliseconds.
double ProcessMs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

// Level 1 drawn offscreen at 540×960 while the bot plays its first 10 seconds; each frame waits
// for the GL to finish. Counters: frames per second and CPU milliseconds per frame across
// every thread.
void Level1RenderedWithBot(benchmark::State& state) {
  for (auto _ : state) {
    LevelSession session(1, BotKind::Perfect, "content", true);
    if (!session.ok) {
      state.SkipWithError("level 1 did not load offscreen");
      return;
    }
    RenderModule* renderer = session.runner->GetEngine().GetModule<RenderModule>();
    if (!renderer) {
      state.SkipWithError("no renderer");
      return;
    }
    constexpr int kFrames = 60 * 10;
    const double cpu0 = ProcessMs();
    const auto t0 = std::chrono::steady_clock::now();
    for (int frame = 0; frame < kFrames; ++frame) {
      session.Frame();
      renderer->WaitForGpu();
    }
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    state.counters["fps"] = kFrames / wall;
    state.counters["frame_ms"] = wall * 1e3 / kFrames;
    state.counters["cpu_ms_per_frame"] = (ProcessMs() - cpu0) / kFrames;
    state.counters["draw_calls"] = renderer->LastFrameStats().drawCalls;
  }
}
BENCHMARK(Level1RenderedWithBot)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);

void Level1WholeRun(benchmark::State& state) {
  double game = 0.0;
  double wall = 0.0;
  for (auto _ : state) {
    LevelSession session(1, BotKind::Perfect);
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
    // What is still tumbling when the level ends: the dead bodies should all lie still by then.
    if (PhysicsWorld* world = PhysicsWorld::Active())
      state.counters["awake_at_end"] = world->GetStats().awakeBodies;
    state.counters["hunted"] = GameManager::instance->HuntedDuckAmount;
  }
  state.counters["game_seconds"] = game / static_cast<double>(state.iterations());
  state.counters["x_real_time"] = wall > 0.0 ? game / wall : 0.0;
}
BENCHMARK(Level1WholeRun)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace duckrail

BENCHMARK_MAIN();
