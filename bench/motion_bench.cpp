// Motion costs: path lookups by travelled distance, sampling a path, and one frame of 1,000
// tweens or animators. The frame variants run beside a frame with the same objects and
// nothing moving, so the difference is what the motion costs.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/anim/animator.h"
#include "engine/core/engine.h"
#include "engine/core/math.h"
#include "engine/path/bezier_path.h"
#include "engine/path/path_holder.h"
#include "engine/path/vertex_path.h"
#include "engine/tween/tween.h"

namespace duckrail {
namespace {

constexpr float kFrame = 1.0f / 60.0f;

// A flight pattern of the size the levels use: eight anchors, about 90 units long.
BezierPath Pattern() {
  return BezierPath({{0, 0, 0},
                     {6, 3, 10},
                     {-4, 6, 20},
                     {5, 4, 30},
                     {10, 8, 22},
                     {0, 10, 14},
                     {-8, 6, 24},
                     {-2, 2, 36}},
                    false);
}

// Distances spread over the path and past its end, so lookups do not repeat one place.
std::vector<float> Distances(float length) {
  std::vector<float> d(1024);
  for (std::size_t i = 0; i < d.size(); ++i) d[i] = length * 1.37f * static_cast<float>(i) / 1024;
  return d;
}

void BM_PathPointAtDistance(benchmark::State& state) {
  const VertexPath path(Pattern());
  const auto d = Distances(path.Length());
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(path.GetPointAtDistance(d[i++ & 1023]));
  }
  state.counters["samples"] = path.NumPoints();
}
BENCHMARK(BM_PathPointAtDistance);

void BM_PathRotationAtDistance(benchmark::State& state) {
  const VertexPath path(Pattern());
  const auto d = Distances(path.Length());
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(path.GetRotationAtDistance(d[i++ & 1023]));
  }
}
BENCHMARK(BM_PathRotationAtDistance);

// What a duck does each physics step: the world point and rotation from a placed pattern.
void BM_PathHolderWorldPointAndRotation(benchmark::State& state) {
  Engine engine;
  SceneObject& pattern = CreateObject("Pattern");
  pattern.GetTransform().SetPositionAndRotation({3, 0, 40}, Euler(0, 30, 0));
  auto& holder = pattern.AddComponent<PathHolder>();
  holder.SetBezierPath(Pattern());
  const auto d = Distances(holder.Length());
  std::size_t i = 0;
  for (auto _ : state) {
    const float at = d[i++ & 1023];
    benchmark::DoNotOptimize(holder.GetPointAtDistance(at));
    benchmark::DoNotOptimize(holder.GetRotationAtDistance(at));
  }
}
BENCHMARK(BM_PathHolderWorldPointAndRotation);

// Sampling a whole pattern (a platform builds one per duck entry in its first frame).
void BM_PathSampling(benchmark::State& state) {
  const BezierPath pattern = Pattern();
  for (auto _ : state) {
    VertexPath path(pattern);
    benchmark::DoNotOptimize(path.Length());
  }
}
BENCHMARK(BM_PathSampling)->Unit(benchmark::kMicrosecond);

// The tween phase alone with 1,000 running tweens: game time moves on one frame each time.
void BM_Advance1000Tweens(benchmark::State& state) {
  Engine engine;
  InstallTweens(engine);
  for (int i = 0; i < 1000; ++i) {
    Tween::Move(CreateObject("duck"), {0, 0, 100}, 1e9f);
  }
  auto* tweens = engine.ActiveScene().GetSystem<TweenSystem>();
  for (auto _ : state) {
    engine.GetClock().now += kFrame;
    tweens->RunPhase(FramePhase::Tweens, kFrame);
  }
  state.counters["tweens"] = tweens->ActiveCount();
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_Advance1000Tweens)->Unit(benchmark::kMicrosecond);

// Whole frames with 1,000 objects, each tweening, beside the same frame with no tweens.
void BM_FrameWith1000Tweens(benchmark::State& state) {
  Engine engine;
  InstallTweens(engine);
  for (int i = 0; i < 1000; ++i) Tween::Move(CreateObject("duck"), {0, 0, 100}, 1e9f);
  for (auto _ : state) engine.Step(kFrame);
}
BENCHMARK(BM_FrameWith1000Tweens)->Unit(benchmark::kMicrosecond);

void BM_FrameWith1000StillObjects(benchmark::State& state) {
  Engine engine;
  InstallTweens(engine);
  for (int i = 0; i < 1000; ++i) CreateObject("duck");
  for (auto _ : state) engine.Step(kFrame);
}
BENCHMARK(BM_FrameWith1000StillObjects)->Unit(benchmark::kMicrosecond);

// The animation phase with 1,000 animators, each flapping two wings (two rotation tracks).
void BM_Advance1000Animators(benchmark::State& state) {
  Engine engine;
  InstallAnimators(engine);
  AnimationClip flap{"Fly", 0.5f, true, {}};
  for (const char* wing : {"Wing L", "Wing R"}) {
    AnimationTrack track;
    track.path = wing;
    track.property = TrackProperty::LocalRotation;
    track.interpolation = TrackInterpolation::Smooth;
    track.keys = {{0, {0, 0, -30}}, {0.25f, {0, 0, 30}}, {0.5f, {0, 0, -30}}};
    flap.tracks.push_back(track);
  }
  for (int i = 0; i < 1000; ++i) {
    SceneObject& duck = CreateObject("duck");
    CreateObject("Wing L", &duck.GetTransform());
    CreateObject("Wing R", &duck.GetTransform());
    auto& animator = duck.AddComponent<Animator>();
    animator.states = {flap};
    animator.Play("Fly", -1, static_cast<float>(i) / 1000.0f);
  }
  auto* animators = engine.ActiveScene().GetSystem<AnimatorSystem>();
  for (auto _ : state) animators->RunPhase(FramePhase::Animation, kFrame);
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_Advance1000Animators)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace duckrail

BENCHMARK_MAIN();
