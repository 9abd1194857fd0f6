// What finding things costs each frame in a scene of 2,000 objects: 100 roots of 19 children
// each, every child drawn, one in ten with a particle system, a sun, the sky settings, a main
// camera with its driver and four virtual cameras.
//   SceneLookups2000     the lookups the renderer, the cameras and the driver make each frame
//                        (renderers, lights, settings, particles, cameras in draw order, the
//                        main camera, the virtual cameras).
//   HeadlessFrame2000    one whole frame without a renderer (the driver's late update included).
//   RenderedFrame2000    one whole frame drawn offscreen at 540×960 (skipped without GL).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <memory>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/math.h"
#include "engine/core/scene.h"
#include "engine/render/camera.h"
#include "engine/render/lighting.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particles.h"
#include "engine/render/render_module.h"
#include "engine/render/virtual_camera.h"

namespace duckrail {
namespace {

constexpr int kRoots = 100;
constexpr int kChildren = 19;

void BuildScene(Scene& scene) {
  scene.CreateObject("Settings").AddComponent<RenderSettings>();
  SceneObject& sun = scene.CreateObject("Sun");
  sun.GetTransform().SetRotation(Euler(50.0f, -30.0f, 0.0f));
  sun.AddComponent<Light>();
  SceneObject& camera = scene.CreateObject("Main Camera");
  camera.SetTag("MainCamera");
  camera.AddComponent<Camera>();
  camera.AddComponent<VirtualCameraDriver>();
  for (int i = 0; i < 4; ++i) {
    SceneObject& view = scene.CreateObject("View");
    view.GetTransform().SetPosition({0.0f, 2.5f, -6.0f - static_cast<float>(i)});
    view.AddComponent<VirtualCamera>().priority = i;
  }
  const std::shared_ptr<Material> material = MakeMaterial({0.9f, 0.8f, 0.2f, 1.0f});
  for (int r = 0; r < kRoots; ++r) {
    SceneObject& root = scene.CreateObject("Group");
    root.GetTransform().SetPosition(
        {static_cast<float>(r % 10) * 3.0f - 15.0f, 0.5f, static_cast<float>(r / 10) * 3.0f});
    for (int c = 0; c < kChildren; ++c) {
      SceneObject& child = scene.CreateObject("Part", &root.GetTransform());
      child.GetTransform().SetLocalPosition(
          {static_cast<float>(c % 5) * 0.5f, static_cast<float>(c / 5) * 0.5f, 0.0f});
      child.GetTransform().SetLocalScale(glm::vec3(0.4f));
      auto& renderer = child.AddComponent<MeshRenderer>();
      renderer.mesh = c % 2 ? PrimitiveShape::Box : PrimitiveShape::Sphere;
      renderer.sharedMaterial = material;
      if (c % 10 == 0) child.AddComponent<ParticleSystem>();
    }
  }
}

void SceneLookups2000(benchmark::State& state) {
  Log::SetEcho(false);
  Engine engine;
  Scene& scene = engine.ActiveScene();
  BuildScene(scene);
  engine.Step(1.0f / 60.0f);
  std::size_t found = 0;
  for (auto _ : state) {
    for (MeshRenderer* r : scene.Enabled<MeshRenderer>()) found += r != nullptr;
    for (Light* l : scene.Enabled<Light>()) found += l != nullptr;
    for (RenderSettings* s : scene.Enabled<RenderSettings>()) found += s != nullptr;
    for (ParticleSystem* p : scene.Enabled<ParticleSystem>()) found += p != nullptr;
    for (VirtualCamera* v : scene.Enabled<VirtualCamera>()) found += v != nullptr;
    found += Camera::AllInDrawOrder().size();
    found += Camera::Main() != nullptr;
    benchmark::DoNotOptimize(found);
  }
  state.counters["objects"] = static_cast<double>(scene.ObjectCount());
}
BENCHMARK(SceneLookups2000)->Unit(benchmark::kMicrosecond);

void Frames(benchmark::State& state, bool rendered) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  Log::SetEcho(false);
  Engine engine;
  BuildScene(engine.ActiveScene());
  RenderOptions options;
  options.hidden = true;
  options.vsync = false;
  options.headless = !rendered;
  RenderModule* renderer = InstallRenderer(engine, options);
  if (rendered && !renderer) {
    state.SkipWithError("no GL context could be made");
    return;
  }
  engine.Step(1.0f / 60.0f);
  for (auto _ : state) {
    engine.Step(1.0f / 60.0f);
    if (renderer) renderer->WaitForGpu();
  }
  state.counters["objects"] = static_cast<double>(engine.ActiveScene().ObjectCount());
}

void HeadlessFrame2000(benchmark::State& state) {
  Frames(state, false);
}
void RenderedFrame2000(benchmark::State& state) {
  Frames(state, true);
}
BENCHMARK(HeadlessFrame2000)->Unit(benchmark::kMicrosecond);
BENCHMARK(RenderedFrame2000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace duckrail

BENCHMARK_MAIN();
