#include "app/runner.h"

#include <cstdlib>

#include "app/window_play.h"
#include "engine/anim/animator.h"
#include "engine/anim/register.h"
#include "engine/audio/audio.h"
#include "engine/content/content.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/input/sdl_input_source.h"
#include "engine/path/register.h"
#include "engine/physics/physics.h"
#include "engine/physics/register.h"
#include "engine/render/register.h"
#include "engine/render/render_module.h"
#include "engine/storage/data_dir.h"
#include "engine/storage/prefs.h"
#include "engine/tween/tween.h"
#include "engine/ui/register.h"
#include "engine/ui/ui_module.h"
#include "game/register.h"

namespace duckrail {

void RegisterAllTypes() {
  static const bool registered = [] {
    RegisterPhysicsTypes();
    RegisterAnimationTypes();
    RegisterPathTypes();
    RegisterRenderTypes();
    RegisterUiTypes();
    RegisterGameTypes();
    return true;
  }();
  (void)registered;
}

Runner::Runner(RunnerOptions options) : options_(std::move(options)) {}

Runner::~Runner() {
  engine_.reset();
  if (prefs_) Prefs::SetCurrent(nullptr);
}

bool Runner::Start(std::string& error) {
  RegisterAllTypes();
  if (options_.seed) Random::Seed(*options_.seed);

  prefs_ = options_.inMemoryPrefs ? Prefs::OpenInMemory()
                                  : Prefs::OpenInDataDir(ResolveDataDir(options_.dataDir));
  Prefs::SetCurrent(prefs_.get());

  engine_ = std::make_unique<Engine>();
  Screen::SetSize(options_.width, options_.height);

  RenderModule* renderer = nullptr;
  if (options_.window || options_.offscreen) {
    RenderOptions render;
    render.width = options_.width;
    render.height = options_.height;
    render.hidden = options_.offscreen;
    render.vsync = !options_.offscreen;
    render.letterbox = true;
    render.iconSize = 64;
    render.iconRgba = GameIcon(render.iconSize);
    renderer = InstallRenderer(*engine_, render);
    if (!renderer) {
      error = "no window could be opened (see the line above); try --headless";
      return false;
    }
  }
  windowed_ = renderer != nullptr && !options_.offscreen;
  // Windowed play reads SDL's events; headless runs and screenshots read a script.
  if (windowed_) {
    input_ = &InstallInput(*engine_, std::make_unique<SdlInputSource>());
  } else {
    input_ = &InstallInput(*engine_, std::make_unique<ScriptedInputSource>());
  }
  InstallUi(*engine_);
  AudioOptions audio;
  audio.disabled = !windowed_;
  InstallAudio(*engine_, audio);
  InstallPhysics(*engine_);
  InstallTweens(*engine_);
  InstallAnimators(*engine_);

  const std::vector<std::string> materialFaults = LoadMaterialLibrary(options_.contentDir.string());
  if (!materialFaults.empty()) {
    error = materialFaults.front();
    return false;
  }
  if (!InstallContent(*engine_, options_.contentDir.string(), error)) return false;
  return true;
}

void Runner::StepFrames(int frames, float frameTime) {
  for (int i = 0; i < frames && !engine_->QuitRequested(); ++i) engine_->Step(frameTime);
}

bool Runner::WindowOpen() const {
  return windowed_ && !engine_->QuitRequested();
}

bool Runner::Screenshot(const std::filesystem::path& file, std::string& error) {
  RenderModule* renderer = engine_->GetModule<RenderModule>();
  if (!renderer) {
    error = "nothing is rendered in a headless run";
    return false;
  }
  if (!renderer->CaptureScreenshot(file.string())) {
    error = "the renderer could not write " + file.string();
    return false;
  }
  return true;
}

}  // namespace duckrail
