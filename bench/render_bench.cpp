// Frame cost of the renderer at 540×960: a level-sized scene of 300 primitive objects of
// several kinds under a shadowing sun, fog and sky, 50 live particles, and the UI's own HUD
// (bench/render_bench_hud.cpp).
// Counters: draw calls per frame and frames per second. Variants measured in the same run
// show what shadows and the HUD cost, and the scene's CPU cost without a renderer.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <memory>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/math.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"
#include "engine/render/camera.h"
#include "engine/render/lighting.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particles.h"
#include "engine/render/render_module.h"
#include "engine/render/virtual_camera.h"

// Measures the cost of a frame by building a fixed scene, attaching a renderer to its engine and
// stepping the engine in a timed loop. Each benchmark is one call of RunFrames with its own
// switches, which MakeFixture turns into render options and an optional HUD. Props are placed by
// index arithmetic rather than random numbers, so the variants step the same layout and differ
// through the switches alone. The video driver has to be chosen before the renderer is installed,
// and the HUD needs the installed renderer, so it comes last.
void AddBenchHud(duckrail::Engine& engine, duckrail::RenderModule& renderer);

namespace duckrail {
namespace {

// 300 objects along a rail: platforms, trees, ducks' bodies and heads, posts.
void BuildScene(Scene& scene) {
  scene.CreateObject("Settings").AddComponent<RenderSettings>();
  SceneObject& sun = scene.CreateObject("Sun");
  sun.GetTransform().SetRotation(Euler(50.0f, -30.0f, 0.0f));
  sun.AddComponent<Light>();
  SceneObject& camera = scene.CreateObject("Main Camera");
  camera.SetTag("MainCamera");
  camera.AddComponent<Camera>();
  camera.AddComponent<VirtualCameraDriver>();
  SceneObject& view = scene.CreateObject("Hunter View");
  view.GetTransform().SetPosition({0.0f, 2.5f, -6.0f});
  view.GetTransform().SetRotation(Euler(8.0f, 0.0f, 0.0f));
  view.AddComponent<VirtualCamera>();

  struct Kind {
    PrimitiveShape shape;
    bool flat;
    glm::vec4 color;
  };
  const Kind kinds[] = {
      {PrimitiveShape::Box, false, {0.55f, 0.42f, 0.30f, 1.0f}},
      {PrimitiveShape::Sphere, true, {0.95f, 0.80f, 0.20f, 1.0f}},
      {PrimitiveShape::Sphere, false, {0.30f, 0.65f, 0.30f, 1.0f}},
      {PrimitiveShape::Capsule, false, {0.90f, 0.90f, 0.85f, 1.0f}},
      {PrimitiveShape::Cylinder, true, {0.45f, 0.30f, 0.20f, 1.0f}},
      {PrimitiveShape::Cone, true, {0.20f, 0.55f, 0.25f, 1.0f}},
      {PrimitiveShape::Quad, false, {0.30f, 0.55f, 0.85f, 1.0f}},
  };
  SceneObject& ground = scene.CreateObject("Ground");
  ground.GetTransform().SetPosition({0.0f, 0.0f, 40.0f});
  ground.GetTransform().SetLocalScale({4.0f, 1.0f, 10.0f});
  ground.AddComponent<MeshRenderer>().mesh = PrimitiveShape::Plane;
  // With the ground this makes 300 mesh objects. Prop 10, for example, is a capsule (10 % 7 = 3)
  // at x = 70 % 17 - 8 = -6, y = 1.6 and z = 2 * 1.3 = 2.6, turned by 370 % 360 = 10 degrees at
  // scale 1.0.
  for (int i = 0; i < 299; ++i) {
    const Kind& k = kinds[i % 7];
    SceneObject& o = scene.CreateObject("Prop");
    // 7 and 17 share no factor, so 17 props in a row take 17 different x values between -8 and 8.
    const float x = static_cast<float>((i * 7) % 17) - 8.0f;
    // The integer division puts four neighbouring props at the same depth; the last row stands at
    // 74 * 1.3 = 96.2.
    const float z = static_cast<float>(i / 4) * 1.3f;
    o.GetTransform().SetPosition({x, 0.6f + static_cast<float>(i % 3), z});
    o.GetTransform().SetRotation(Euler(0.0f, static_cast<float>(i * 37 % 360), 0.0f));
    o.GetTransform().SetLocalScale(glm::vec3(0.8f + 0.1f * static_cast<float>(i % 4)));
    auto& r = o.AddComponent<MeshRenderer>();
    r.mesh = k.shape;
    r.flatShading = k.flat;
    r.sharedMaterial = MakeMaterial(k.color);
  }
  SceneObject& fx = scene.CreateObject("Feathers");
  fx.GetTransform().SetPosition({0.0f, 3.0f, 10.0f});
  auto& particles = fx.AddComponent<ParticleSystem>();
  particles.burstCount = 50;
  particles.lifetime = {1e6f, 1e6f};  // stay alive for the whole measurement
  particles.speed = {0.0f, 0.0f};
  particles.radius = 2.0f;
  particles.size = {0.2f, 0.5f};
  particles.Play();
}

struct Fixture {
  Engine engine;
  // Not owned here; stays null when InstallRenderer yields no renderer, so users test it first.
  RenderModule* renderer = nullptr;
};

std::unique_ptr<Fixture> MakeFixture(bool shadows, bool hud, bool withRenderer) {
  // SDL reads this variable when its video system starts, so it must be set before
  // InstallRenderer; the 1 replaces a value already in the environment.
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  Log::SetEcho(false);
  auto f = std::make_unique<Fixture>();
  BuildScene(f->engine.ActiveScene());
  RenderOptions options;
  options.hidden = true;
  options.vsync = false;
  options.headless = !withRenderer;
  // A size of 0 is how the variant without shadows is asked for.
  options.shadowMapSize = shadows ? 1024 : 0;
  f->renderer = InstallRenderer(f->engine, options);
  if (f->renderer && hud) {
    AddBenchHud(f->engine, *f->renderer);
  }
  return f;
}

void RunFrames(benchmark::State& state, bool shadows, bool hud, bool withRenderer) {
  auto f = MakeFixture(shadows, hud, withRenderer);
  if (withRenderer && !f->renderer) {
    state.SkipWithError("no GL context could be made");
    return;
  }
  // One step outside the timed loop keeps first-frame work out of the figures.
  f->engine.Step(1.0f / 60.0f);
  for (auto _ : state) {
    f->engine.Step(1.0f / 60.0f);
    // Waiting inside the loop charges each iteration for its drawing, not just for issuing the
    // commands.
    if (f->renderer) f->renderer->WaitForGpu();
  }
  if (f->renderer) {
    // These counters are a snapshot of the last frame, not averages over the run.
    const RenderStats& stats = f->renderer->LastFrameStats();
    state.counters["draw_calls"] = stats.drawCalls;
    state.counters["instances"] = stats.meshInstances;
    state.counters["particles"] = stats.particles;
    state.counters["ui_quads"] = stats.uiQuads;
  }
  // A rate counter is divided by the elapsed time, which is wall time under UseRealTime: 120
  // iterations in 2 seconds report 60.
  state.counters["fps"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_FullFrame(benchmark::State& state) {
  RunFrames(state, true, true, true);
}
void BM_FrameWithoutHud(benchmark::State& state) {
  RunFrames(state, true, false, true);
}
void BM_FrameWithoutShadows(benchmark::State& state) {
  RunFrames(state, false, true, true);
}
void BM_HeadlessFrame(benchmark::State& state) {
  RunFrames(state, true, true, false);
}

BENCHMARK(BM_FullFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FrameWithoutHud)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FrameWithoutShadows)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_HeadlessFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace duckrail

BENCHMARK_MAIN();
