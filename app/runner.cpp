#include "app/runner.h"

#include <csignal>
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
#include "engine/platform/analytics.h"
#include "engine/platform/social_client.h"
#include "engine/render/camera.h"
#include "engine/render/register.h"
#include "engine/render/render_module.h"
#include "engine/storage/data_dir.h"
#include "engine/storage/prefs.h"
#include "engine/tween/tween.h"
#include "engine/ui/canvas.h"
#include "engine/ui/register.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_module.h"
#include "engine/ui/ui_rect.h"
#include "game/register.h"
#include "game/services/orvanta_settings.h"

namespace duckrail {
namespace {

// The window's input while the window opens alongside the loading: SDL's events may be read
// only once the window is there, so frames before it have no input (nobody can give any).
class WindowInput final : public InputSource {
 public:
  explicit WindowInput(RenderModule& renderer) : renderer_(renderer) {}

  void Poll(std::vector<InputEvent>& events) override {
    if (!sdl_) {
      if (renderer_.State() != RenderModule::WindowState::Open) return;
      sdl_ = std::make_unique<SdlInputSource>();
    }
    sdl_->Poll(events);
  }

 private:
  RenderModule& renderer_;
  std::unique_ptr<SdlInputSource> sdl_;
};

RenderOptions WindowOptions(const RunnerOptions& options) {
  RenderOptions render;
  render.width = options.width;
  render.height = options.height;
  render.hidden = options.offscreen;
  render.vsync = !options.offscreen;
  render.letterbox = true;
  render.iconSize = 64;
  render.iconRgba = GameIcon(render.iconSize);
  return render;
}

// A hang-up (the terminal closed) or a quit from the keyboard (Ctrl+\\) asks the game to end as
// an interrupt does: the frame loop finishes its frame and the run ends with its closing lines.
volatile std::sig_atomic_t endAsked = 0;

extern "C" void AskToEnd(int) {
  endAsked = 1;
}

void EndCleanlyOnHangUp() {
  struct sigaction action {};
  action.sa_handler = AskToEnd;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int signal : {SIGHUP, SIGQUIT}) sigaction(signal, &action, nullptr);
}

}  // namespace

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
  // The run's saves and services are the engine's to the end: it goes first, with its run.
  engine_.reset();
}

bool Runner::Start(std::string& error) {
  const bool wantsRenderer = options_.window || options_.offscreen;
  // First of all, so that the driver loads while everything below runs.
  std::unique_ptr<RenderModule> opening;
  if (wantsRenderer && options_.openWindowAlongside) {
    opening = RenderModule::CreateInBackground(WindowOptions(options_));
  }
  RegisterAllTypes();
  // A fresh run: everything set below belongs to this engine.
  engine_.reset();
  engine_ = std::make_unique<Engine>();
  if (options_.seed) Random::Seed(*options_.seed);

  // Saves in memory with a data directory named (the bot's sessions) still keep their events
  // and read the deployment's settings there.
  const bool noDataDir = options_.inMemoryPrefs && options_.dataDir.empty();
  const std::filesystem::path dataDir =
      noDataDir ? std::filesystem::path() : ResolveDataDir(options_.dataDir);
  prefs_ = options_.inMemoryPrefs ? Prefs::OpenInMemory() : Prefs::OpenInDataDir(dataDir);
  Prefs::SetCurrent(prefs_.get());
  // The publisher services' stand-ins: events in analytics.sqlite beside the saves, and a
  // fresh social client for this run.
  analytics_ = noDataDir || options_.inMemoryAnalytics
                   ? Analytics::OpenInMemory()
                   : Analytics::OpenInDataDir(dataDir, options_.analyticsFile);
  OrvantaSettings::SetDataDirectory(dataDir.string());
  Analytics::SetCurrent(analytics_.get());
  social_ = std::make_unique<SocialClient>();
  SocialClient::SetCurrent(social_.get());

  Screen::SetSize(options_.width, options_.height);

  RenderModule* renderer = nullptr;
  if (opening) {
    renderer = InstallRenderer(*engine_, std::move(opening));
    windowPending_ = true;
  } else if (wantsRenderer) {
    renderer = InstallRenderer(*engine_, WindowOptions(options_));
    if (!renderer) {
      error = "no window could be opened (see the line above); try --headless";
      return false;
    }
  }
  renderer_ = renderer;
  windowed_ = renderer != nullptr && !options_.offscreen;
  if (windowed_) EndCleanlyOnHangUp();
  // Windowed play reads SDL's events; headless runs and screenshots read a script.
  if (options_.inputSource) {
    input_ = &InstallInput(*engine_, options_.inputSource());
  } else if (windowed_ && windowPending_) {
    input_ = &InstallInput(*engine_, std::make_unique<WindowInput>(*renderer));
  } else if (windowed_) {
    input_ = &InstallInput(*engine_, std::make_unique<SdlInputSource>());
  } else {
    input_ = &InstallInput(*engine_, std::make_unique<ScriptedInputSource>());
  }
  InstallUi(*engine_);
  AudioOptions audio;
  audio.disabled = !windowed_;
  audio.mixWithoutDevice = !windowed_ && options_.mixSound;
  // The sound library and device open after the first frame is on screen, not before it.
  audio.deferred = windowed_;
  AudioModule& sound = InstallAudio(*engine_, audio);
  if (audio.deferred) waitingSound_ = &sound;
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

void Runner::Step(float frameTime) {
  if (endAsked != 0) engine_->RequestQuit();
  engine_->Step(frameTime);
  if (windowPending_ && renderer_->State() != RenderModule::WindowState::Opening) {
    windowPending_ = false;
    std::string why;
    if (!renderer_->Ready(why)) {
      Log::Error("cannot start: no window could be opened (see the line above); try --headless");
      failed_ = true;
      waitingSound_ = nullptr;
      engine_->RequestQuit();
    }
  }
  if (waitingSound_ && renderer_->SceneShown()) {
    waitingSound_->OpenDevice();
    waitingSound_ = nullptr;
  }
}

void Runner::StepFrames(int frames, float frameTime) {
  for (int i = 0; i < frames && !engine_->QuitRequested(); ++i) Step(frameTime);
}

bool Runner::WindowOpen() const {
  return windowed_ && !engine_->QuitRequested();
}

void Runner::ShowError(const std::string& message) {
  engine_->ResetScene(-1, "Error");
  Scene& scene = engine_->ActiveScene();
  Camera& camera = scene.CreateObject("Error Camera").AddComponent<Camera>();
  camera.clearFlags = CameraClear::SolidColor;
  camera.backgroundColor = glm::vec4(0.12f, 0.12f, 0.14f, 1.0f);
  SceneObject& canvas = scene.CreateObject("Error Canvas");
  canvas.AddComponent<UiRect>();
  canvas.AddComponent<Canvas>();
  SceneObject& label = scene.CreateObject("Error Text", &canvas.GetTransform());
  UiRect& rect = label.AddComponent<UiRect>();
  rect.anchorMin = glm::vec2(0.0f);
  rect.anchorMax = glm::vec2(1.0f);
  rect.sizeDelta = glm::vec2(-120.0f);
  Text& text = label.AddComponent<Text>();
  text.richText = false;
  text.fontSize = 44.0f;
  // Fault lines hold long paths without spaces: break them after a slash so they fit.
  std::string shown;
  std::size_t column = 0;
  for (char c : Shorten(message, 600)) {
    shown += c;
    column = c == ' ' || c == '\n' ? 0 : column + 1;
    if (c == '/' && column >= 30) {
      shown += '\n';
      column = 0;
    }
  }
  text.text = "The game cannot go on.\n\n" + shown;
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
