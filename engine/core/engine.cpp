/*
 * Drives the game frame by frame and owns the active scene, the clock, the routines, the delayed
 * calls and the modules. Step advances the clock, then runs input, fixed steps, starts, updates,
 * calls, routines, tweens, animation, late updates and rendering in that order. Scene changes
 * requested during a frame wait until its end, when SwitchTo replaces the scene. A per-thread
 * pointer names the current engine, and entry points that run game code set it for their duration.
 */
#include "engine/core/engine.h"

#include <algorithm>
#include <cmath>

#include "engine/core/assert.h"
#include "engine/core/log.h"

namespace duckrail {
namespace {

thread_local Engine* gCurrent = nullptr;

// This engine and its run, current for a call from outside (a test stepping an older engine).
class Using {
 public:
  // `saved_` takes the old pointer before the body overwrites it, so nested uses restore in
  // reverse order.
  explicit Using(Engine& engine) : run_(engine.Run()), saved_(gCurrent) { gCurrent = &engine; }
  ~Using() { gCurrent = saved_; }
  Using(const Using&) = delete;
  Using& operator=(const Using&) = delete;

 private:
  RunState::Use run_;
  Engine* saved_;
};

}  // namespace

Engine::Engine(EngineConfig config) {
  previous_ = gCurrent;
  gCurrent = this;
  clock_.fixedStep = config.fixedStep;
  clock_.maxFrameTime = config.maxFrameTime;
  // No factory is registered yet, so this first scene starts without systems;
  // AddSceneSystemFactory adds them to it later.
  scene_ = MakeScene(-1, "Empty");
  // Each run reports its missing references afresh.
  ForgetRequiredReports();
}

Engine::~Engine() {
  {
    // The teardown runs with this engine current, so hooks that call Engine::Current() reach the
    // engine being destroyed. The scene goes first, while routines, calls and modules still exist.
    const Using current(*this);
    if (scene_) scene_->TearDown();
    scene_.reset();
    routines_.Clear();
    calls_.Clear();
    modules_.clear();
  }
  // This must follow the block above: the destructor of `current` writes gCurrent again and could
  // put this engine back.
  LeaveChain(gCurrent, *this, &Engine::previous_);
}

Engine& Engine::Current() {
  DUCKRAIL_ASSERT(gCurrent != nullptr);
  return *gCurrent;
}

Engine* Engine::CurrentOrNull() {
  return gCurrent;
}

std::unique_ptr<Scene> Engine::MakeScene(int buildIndex, std::string name) {
  auto scene = std::make_unique<Scene>(*this, buildIndex, std::move(name));
  for (auto& factory : systemFactories_) {
    if (auto system = factory(*scene)) scene->AddSystem(std::move(system));
  }
  return scene;
}

void Engine::AddModule(std::unique_ptr<EngineModule> module) {
  modules_.push_back(std::move(module));
}

void Engine::AddSceneSystemFactory(std::function<std::unique_ptr<SceneSystem>(Scene&)> factory) {
  // The active scene gets its system at once, and scenes made later get theirs in MakeScene. A
  // factory may return null to add nothing.
  if (auto system = factory(*scene_)) scene_->AddSystem(std::move(system));
  systemFactories_.push_back(std::move(factory));
}

void Engine::SetSceneProvider(SceneProvider provider, int sceneCount,
                              std::vector<std::string> sceneNames) {
  provider_ = std::move(provider);
  sceneCount_ = sceneCount;
  sceneNames_ = std::move(sceneNames);
}

std::string Engine::SceneName(int buildIndex) const {
  if (buildIndex < 0 || static_cast<std::size_t>(buildIndex) >= sceneNames_.size()) return {};
  return sceneNames_[static_cast<std::size_t>(buildIndex)];
}

void Engine::LoadScene(int buildIndex) {
  // Only the index is stored, so a second request in the same frame replaces the first.
  pendingScene_ = buildIndex;
}

bool Engine::LoadSceneNow(int buildIndex) {
  const Using current(*this);
  auto refuse = [&](const std::string& line) {
    loadFailure_ = line;
    Log::Error(line);
    return false;
  };
  if (!provider_) {
    return refuse(fmt::format("cannot load scene {}: no scene list is loaded", buildIndex));
  }
  if (buildIndex < 0 || buildIndex >= sceneCount_) {
    return refuse(fmt::format("cannot load scene {}: the build list has scenes 0 to {}", buildIndex,
                              sceneCount_ - 1));
  }
  std::string error;
  std::unique_ptr<SceneSource> source = provider_(buildIndex, error);
  // The source is obtained before the old scene is touched, so a refused load leaves the current
  // scene running.
  if (!source) return refuse(fmt::format("cannot load scene {}: {}", buildIndex, error));
  loadFailure_.clear();
  return SwitchTo(std::move(source), buildIndex);
}

void Engine::ResetScene(int buildIndex, std::string name) {
  const Using current(*this);
  class EmptySource final : public SceneSource {
   public:
    explicit EmptySource(std::string n) : name_(std::move(n)) {}
    std::string Name() const override { return name_; }
    void Build(Scene&) override {}

   private:
    std::string name_;
  };
  SwitchTo(std::make_unique<EmptySource>(std::move(name)), buildIndex);
}

bool Engine::SwitchTo(std::unique_ptr<SceneSource> source, int buildIndex) {
  // Kept objects must leave the old scene before TearDown, or they would go down with it.
  std::vector<std::unique_ptr<SceneObject>> kept = scene_->ReleaseKeptObjects();
  // The old scene's objects go first (their OnDestroy still sees their own scene), then the
  // new scene is built around the kept objects.
  scene_->TearDown();
  // The new scene and its systems are made before the assignment frees the old one.
  scene_ = MakeScene(buildIndex, source->Name());
  scene_->AdoptKept(std::move(kept));
  source->Build(*scene_);
  // Modules hear of the scene only once it holds both the kept and the newly built objects.
  for (auto& m : modules_) m->SceneLoaded(*scene_);
  return true;
}

void Engine::RunBehaviours(void (Behaviour::*hook)(), std::uint8_t hookBit, bool requireStarted) {
  // The pass runs over the order as it stands now: a behaviour a hook adds waits for the next
  // pass, one a hook frees is skipped. Until some object is freed, every listed pointer is
  // live and needs no look-up by id. Types that keep the empty hook are left out.
  std::vector<PassEntry> nested;
  // A hook may start another pass while this one walks passList_. The inner pass then fills its
  // own list, since clearing the shared one would break the outer loop.
  const bool outermost = !passListInUse_;
  std::vector<PassEntry>& pass = outermost ? passList_ : nested;
  passListInUse_ = true;
  pass.clear();
  for (Behaviour* b : scene_->UpdateOrder()) {
    if (b->Hooks() & hookBit) pass.push_back({b, b->Id()});
  }
  const HandleTable& handles = RunState::Current().Handles();
  const std::uint64_t freesBefore = handles.frees;
  for (const PassEntry& entry : pass) {
    Behaviour* b = handles.frees == freesBefore
                       ? entry.behaviour
                       : static_cast<Behaviour*>(Object::Resolve(entry.id));
    // These tests are made just before each call, so a hook that disables or destroys a later
    // behaviour stops its call in this same pass.
    if (!b || b->IsDestroying() || !b->IsActiveAndEnabled()) continue;
    if (requireStarted && !b->Started()) continue;
    (b->*hook)();
  }
  if (outermost) passListInUse_ = false;
}

void Engine::Step(float frameTime) {
  const Using current(*this);
  // A NaN, infinite or negative time counts as zero, so it cannot spoil the clock sums.
  if (!std::isfinite(frameTime) || frameTime < 0.0f) frameTime = 0.0f;
  frameTime = std::min(frameTime, clock_.maxFrameTime);

  ++clock_.frame;
  clock_.unscaledDelta = frameTime;
  // Game time is scaled and real time is not: a 0.1 s frame at scale 0.5 adds 0.05 to `now` and
  // 0.1 to `realNow`.
  clock_.delta = frameTime * clock_.scale;
  clock_.now += clock_.delta;
  clock_.realNow += frameTime;
  routines_.frame = clock_.frame;
  routines_.now = clock_.now;
  routines_.realNow = clock_.realNow;

  for (auto& m : modules_) m->RunPhase(FramePhase::Input, frameTime);

  clock_.accumulator += clock_.delta;
  const double step = clock_.fixedStep;
  // With a step of 0.02, an accumulator of 0.05 runs two steps and carries 0.01 to the next frame.
  // The small tolerance lets a sum just short of a step through rounding still count, and the test
  // on `step` prevents an endless loop at zero.
  while (step > 0.0 && clock_.accumulator + 1e-7 >= step) {
    clock_.accumulator -= step;
    clock_.inFixedStep = true;
    RunBehaviours(&Behaviour::OnFixedStep, kFixedStepHook, true);
    for (auto& s : scene_->Systems()) s->RunPhase(FramePhase::FixedStep, clock_.fixedStep);
    clock_.inFixedStep = false;
  }
  // The tolerance can leave a tiny negative rest, which is dropped here.
  if (clock_.accumulator < 0.0) clock_.accumulator = 0.0;

  // Starts come after the fixed steps, and those skip unstarted behaviours, so a behaviour started
  // here gets its first OnFixedStep in a later frame.
  scene_->RunStarts(clock_.frame);
  RunBehaviours(&Behaviour::OnUpdate, kUpdateHook, true);
  calls_.Run(clock_.now);
  routines_.Run();
  for (auto& s : scene_->Systems()) s->RunPhase(FramePhase::Tweens, clock_.delta);
  for (auto& s : scene_->Systems()) s->RunPhase(FramePhase::Animation, clock_.delta);
  RunBehaviours(&Behaviour::OnLateUpdate, kLateUpdateHook, true);
  for (auto& m : modules_) m->RunPhase(FramePhase::Render, frameTime);

  scene_->FlushDestroys();
  if (pendingScene_ >= 0) {
    const int index = pendingScene_;
    // The request is cleared before loading, so a LoadScene made while the new scene is being
    // built survives for the next frame's end.
    pendingScene_ = -1;
    LoadSceneNow(index);
  }
}

void Engine::SendAppPause(bool paused) {
  const Using current(*this);
  // References are collected first because a hook may change the update order or free a behaviour;
  // a freed one then resolves to null and is skipped. Unlike the frame passes, this does not wait
  // for OnStart.
  std::vector<Ref<Behaviour>> snapshot;
  for (Behaviour* b : scene_->UpdateOrder()) snapshot.emplace_back(b);
  for (const Ref<Behaviour>& ref : snapshot) {
    if (Behaviour* b = ref.Get(); b && b->IsActiveAndEnabled()) b->OnAppPause(paused);
  }
}

void SceneManager::LoadScene(int buildIndex) {
  Engine::Current().LoadScene(buildIndex);
}

int SceneManager::ActiveSceneBuildIndex() {
  return Engine::Current().ActiveScene().BuildIndex();
}

int SceneManager::SceneCountInBuildSettings() {
  return Engine::Current().SceneCount();
}

std::string SceneManager::SceneNameInBuildSettings(int buildIndex) {
  return Engine::Current().SceneName(buildIndex);
}

}  // namespace duckrail
