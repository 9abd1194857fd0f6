// The fighting ducks, headless:
//   Level2BusiestFrame     one frame of level 2 at its busiest moment — the most ducks of
//                          every kind alive with eggs in the air — with a player who pressed
//                          once to start and never shoots. A probe run finds the moment; a
//                          second, seeded run steps to it and times the frames from there.
//   DistanceDucksInFlight  one frame with ten distance ducks and their ten eggs in flight
//                          (arg 10), and the same scene without them (arg 0), side by side;
//                          the ratio of the two is the cost of the ducks and their eggs.
// Run from the repository top (the content folder is read from ./content).
#include <benchmark/benchmark.h>

#include <memory>

#include "app/runner.h"
#include "autoplay/hunter_bot.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"
#include "game/ducks/distance_duck_controller.h"
#include "game/ducks/distance_duck_generator.h"
#include "game/ducks/duck_controller.h"
#include "game/ducks/water_duck_controller.h"
#include "game/level/game_manager.h"
#include "game/player/first_person_controller.h"
#include "game/spawning/platform.h"

namespace duckrail {
namespace {

constexpr float kFrame = 1.0f / 60.0f;

/// A started runner on a level, past the shoot tutorial; its bot never shoots.
struct Session {
  explicit Session(int level) {
    Log::SetEcho(false);
    RunnerOptions options;
    options.inMemoryPrefs = true;
    options.seed = 1234;
    runner = std::make_unique<Runner>(options);
    std::string error;
    if (!runner->Start(error) || !runner->GetEngine().LoadSceneNow(level)) {
      ok = false;
      return;
    }
    runner->Step(kFrame);
    bot = std::make_unique<HunterBot>(*runner->Script(), BotKind::Idle, kFrame);
    // The press that starts the level.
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

  LogCapture capture;
  std::unique_ptr<Runner> runner;
  std::unique_ptr<HunterBot> bot;
  bool ok = true;
};

int Bullets() {
  int n = 0;
  ActiveScene().ForEachObject([&](SceneObject& o) { n += o.Name() == "Bullet" ? 1 : 0; });
  return n;
}

/// Ducks of every kind alive, plus the eggs thrown so far.
int Busy() {
  Scene& scene = ActiveScene();
  return static_cast<int>(scene.FindAll<DuckController>().size() +
                          scene.FindAll<WaterDuckController>().size() +
                          scene.FindAll<DistanceDuckController>().size()) +
         Bullets();
}

constexpr int kLevelFrames = 60 * 150;

void Level2BusiestFrame(benchmark::State& state) {
  int busiestFrame = 0;
  int busiest = -1;
  {
    Session probe(2);
    if (!probe.ok) {
      state.SkipWithError("level 2 did not load");
      return;
    }
    for (int frame = 0; frame < kLevelFrames && GameManager::instance->PlayerHealth > 0; ++frame) {
      probe.Frame();
      if (const int n = Busy(); n > busiest) {
        busiest = n;
        busiestFrame = frame;
      }
    }
  }
  Session session(2);
  for (int frame = 0; frame <= busiestFrame; ++frame) session.Frame();
  state.counters["busy"] = Busy();
  state.counters["busiest_probe"] = busiest;
  for (auto _ : state) session.runner->Step(kFrame);
}
BENCHMARK(Level2BusiestFrame)->Iterations(60)->Unit(benchmark::kMicrosecond);

void DistanceDucksInFlight(benchmark::State& state) {
  Session session(2);
  if (!session.ok) {
    state.SkipWithError("level 2 did not load");
    return;
  }
  // Platform 1 ahead, its own ducks kept home, and hearts to spare for ten eggs.
  for (const Ref<Platform>& p : *GameManager::instance->platforms) p->duckNumbers = 0;
  session.runner->StepFrames(70, kFrame);
  GameManager::instance->PlayerHealth = 1000;
  DistanceDuckGenerator& generator = *GameManager::instance->distanceDuckGenerator;
  const glm::vec3 head = ActiveScene().FindFirst<FirstPersonController>()->head->Position();
  const int ducks = static_cast<int>(state.range(0));
  for (int i = 0; i < ducks; ++i) {
    // Hovering within throwing range: each throws in the first frame of its approach.
    generator.distancePostion = head + glm::vec3(-9.0f + 2.0f * i, 6.0f, 16.0f);
    generator.spawnPosition = generator.distancePostion + glm::vec3(0.0f, 26.0f, 0.0f);
    generator.SpawnDuck();
  }
  session.runner->StepFrames(66, kFrame);  // the descent, and the throws
  state.counters["eggs_in_flight"] = Bullets();
  for (auto _ : state) session.runner->Step(kFrame);
  state.counters["ducks"] = static_cast<double>(ActiveScene().FindAll<DistanceDuckController>().size());
}
BENCHMARK(DistanceDucksInFlight)->Arg(0)->Arg(10)->Iterations(50)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace duckrail

BENCHMARK_MAIN();
