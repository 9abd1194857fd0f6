// The frame loop's own cost: behaviours updating, routines waiting and resuming.
#include <benchmark/benchmark.h>

#include "engine/core/engine.h"
#include "engine/core/time.h"
#include "engine/input/input.h"

namespace duckrail {
namespace {

class Spinner : public Behaviour {
 public:
  void OnUpdate() override { angle += Time::Delta() * 90.0f; }
  float angle = 0.0f;
};

class Waiter : public Behaviour {
 public:
  Routine WaitLong() { co_await Seconds(1e9f); }
  Routine EveryFrame() {
    while (true) {
      ++resumes;
      co_await NextFrame();
    }
  }
  long resumes = 0;
};

// One frame of 1,000 behaviours updating and 1,000 routines waiting on a long timer.
void BM_FrameWith1000BehavioursAnd1000WaitingRoutines(benchmark::State& state) {
  Engine engine;
  for (int i = 0; i < 1000; ++i) CreateObject("spinner").AddComponent<Spinner>();
  auto& waiter = CreateObject("waiter").AddComponent<Waiter>();
  for (int i = 0; i < 1000; ++i) waiter.StartRoutine(waiter.WaitLong());
  engine.Step(1.0f / 60.0f);
  for (auto _ : state) engine.Step(1.0f / 60.0f);
  state.counters["routines"] = static_cast<double>(engine.Routines().Count());
}
BENCHMARK(BM_FrameWith1000BehavioursAnd1000WaitingRoutines)->Unit(benchmark::kMicrosecond);

// The same frame with no routines: the difference is what 1,000 waiting routines cost.
void BM_FrameWith1000Behaviours(benchmark::State& state) {
  Engine engine;
  for (int i = 0; i < 1000; ++i) CreateObject("spinner").AddComponent<Spinner>();
  engine.Step(1.0f / 60.0f);
  for (auto _ : state) engine.Step(1.0f / 60.0f);
}
BENCHMARK(BM_FrameWith1000Behaviours)->Unit(benchmark::kMicrosecond);

// One routine resume: 1,000 routines resumed each frame, reported per resume.
void BM_RoutineResume(benchmark::State& state) {
  Engine engine;
  auto& waiter = CreateObject("waiter").AddComponent<Waiter>();
  for (int i = 0; i < 1000; ++i) waiter.StartRoutine(waiter.EveryFrame());
  engine.Step(1.0f / 60.0f);
  for (auto _ : state) engine.Routines().Run(), ++engine.Routines().frame;
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_RoutineResume)->Unit(benchmark::kMicrosecond);

// One frame in which N fingers go down: the cost per finger should stay flat as N grows.
void BM_FrameWithManyTouchDowns(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    Engine engine;
    InputModule& input = InstallInput(engine, std::make_unique<ScriptedInputSource>());
    for (int id = 0; id < count; ++id) input.Scripted()->TouchDown(id, {1.0f, 1.0f});
    state.ResumeTiming();
    engine.Step(0.016f);
  }
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_FrameWithManyTouchDowns)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace duckrail

BENCHMARK_MAIN();
