// The fighting ducks, headless:
//   Level2BusiestFrame     one frame of level 2 at its busiest moment — the most ducks of
//                          every kind alive with eggs in the air — with a player who pressed
//                          once to start and never shoots. A probe run finds the moment; a
//                          second, seeded run steps to it and times the frames from there.
//   Level2LastPlatformAfterAHunt
//                          one frame of the last platform with all its ducks out, after the
//                          perfect bot has hunted every platform before it.
//   DistanceDucksInFlight  one frame with ten distance ducks and their ten eggs in flight
//                          (arg 10), and the same scene without them (arg 0), side by side;
//                          the ratio of the two is the cost of the ducks and their eggs.
// Run from the repository top (the content folder is read from ./content).
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/level_session.h"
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

/// A level whose player pressed once to start and never shoots.
struct Session : LevelSession {
  explicit Session(int level) : LevelSession(level, BotKind::Idle) {}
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

void Level2LastPlatformAfterAHunt(benchmark::State& state) {
  LevelSession session(2, BotKind::Perfect);
  if (!session.ok) {
    state.SkipWithError("level 2 did not load");
    return;
  }
  // The perfect bot hunts every platform before the last, then holds fire until the last
  // platform's ducks of every kind are all out: the bodies shot before lie on decks and water.
  GameManager& gm = *GameManager::instance;
  const auto& platforms = *gm.platforms;
  Platform& last = *platforms.back();
  FirstPersonController& hunter = *ActiveScene().FindFirst<FirstPersonController>();
  for (int frame = 0; frame < kLevelFrames && hunter.currentPlatform.Get() != &last; ++frame) {
    session.Frame();
  }
  int entries = 0;
  for (const Ref<Platform>& p : platforms) entries += p->duckNumbers;
  for (int frame = 0; frame < 60 * 10; ++frame) {
    if (gm.DucksNumber == entries &&
        static_cast<int>(ActiveScene().FindAll<DistanceDuckController>().size()) ==
            static_cast<int>(last.distanceDuckIntervals.size())) {
      break;
    }
    session.runner->Step(kFrame);
  }
  state.counters["hunted"] = gm.HuntedDuckAmount;
  state.counters["busy"] = Busy();
  for (auto _ : state) session.runner->Step(kFrame);
}
BENCHMARK(Level2LastPlatformAfterAHunt)->Iterations(60)->Unit(benchmark::kMicrosecond);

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
  state.counters["ducks"] =
      static_cast<double>(ActiveScene().FindAll<DistanceDuckController>().size());
}
BENCHMARK(DistanceDucksInFlight)->Arg(0)->Arg(10)->Iterations(50)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace duckrail

BENCHMARK_MAIN();
