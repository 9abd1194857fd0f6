/*
 * Forwards the engine's calls to the `Impl` that holds the window, the GL context and the frame
 * state. A module is made either with its window already open or with a worker thread still
 * opening it, so calls that need the window go through `Join` first and fall back to a neutral
 * result when opening failed. Calls that only touch flags, painters or counters skip that wait. In
 * the render phase a frame is drawn, presented and timed, in that order, while RenderFrame draws
 * without presenting.
 */
#include "engine/render/render_module.h"

// The renderer's face to the engine; its parts live beside it (render_context, render_instancing,
// render_shadows, render_passes, render_ui, render_screenshot).

#include <epoxy/gl.h>

#include <algorithm>
#include <atomic>

#include "engine/core/log.h"
#include "engine/media/sdl_library.h"
#include "engine/render/render_local.h"
#include "engine/render/screen.h"

namespace duckrail {

using namespace render_detail;

// Rows are stored top first while y counts up from the bottom, so the row is flipped: in a 10 by 4
// image, (3, 0) is pixel 33, at byte 132. Positions outside the image give transparent black.
glm::u8vec4 Image::At(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return glm::u8vec4(0);
  const std::size_t i = (static_cast<std::size_t>(height - 1 - y) * width + x) * 4;
  return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
}

RenderModule::RenderModule(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defined here because the unique_ptr can only delete `Impl` where its type is complete.
RenderModule::~RenderModule() = default;

std::unique_ptr<RenderModule> RenderModule::Create(const RenderOptions& options,
                                                   std::string& error) {
  auto impl = std::make_unique<Impl>();
  impl->options = options;
  if (!impl->Open(error)) return nullptr;
  for (const std::string& line : impl->warnings) Log::Warning(line);
  impl->warnings.clear();
  // The constructor is private, so make_unique could not call it.
  return std::unique_ptr<RenderModule>(new RenderModule(std::move(impl)));
}

std::unique_ptr<RenderModule> RenderModule::CreateInBackground(const RenderOptions& options) {
  auto impl = std::make_unique<Impl>();
  impl->options = options;
  impl->OpenInBackground();
  return std::unique_ptr<RenderModule>(new RenderModule(std::move(impl)));
}

// While the worker runs, only the atomic flag is checked, and `Join` is left until the flag is
// set, which keeps this call from blocking. The acquire load makes the worker's results visible
// along with the flag.
RenderModule::WindowState RenderModule::State() {
  if (!impl_->joined && !impl_->opened.load(std::memory_order_acquire)) return WindowState::Opening;
  return impl_->Join() ? WindowState::Open : WindowState::Failed;
}

bool RenderModule::Ready(std::string& error) {
  if (impl_->Join()) return true;
  error = impl_->openError;
  return false;
}

void RenderModule::RunPhase(FramePhase phase, float /*dt*/) {
  if (phase != FramePhase::Render || impl_->drawOnRequest) return;
  if (!impl_->ReadyToDraw()) return;
  impl_->DrawFrame();
  Sdl().SDL_GL_SwapWindow(impl_->window);
  const Uint64 now = Sdl().SDL_GetPerformanceCounter();
  const auto frequency = static_cast<float>(Sdl().SDL_GetPerformanceFrequency());
  if (impl_->lastPresent != 0) {
    // Subtracting the integer counters before converting keeps the precision a float would lose on
    // large counts. The first present has nothing to compare with and leaves the interval at 0.
    impl_->lastInterval = static_cast<float>(now - impl_->lastPresent) / frequency;
  }
  impl_->lastPresent = now;
  if (impl_->drewScene && !impl_->sceneShown) {
    // The moment the player first sees the game; the start-up timing script waits for it.
    impl_->sceneShown = true;
    Engine* engine = Engine::CurrentOrNull();
    Log::Info("renderer: first frame of \"{}\" shown", engine ? engine->ActiveScene().Name() : "");
  }
}

void RenderModule::SetDrawOnRequest(bool on) {
  impl_->drawOnRequest = on;
}

void RenderModule::RenderFrame() {
  if (impl_->Join()) impl_->DrawFrame();
}

void RenderModule::WaitForGpu() {
  if (impl_->Join()) glFinish();
}

// Ids count up and are not reused, so removing with an old id cannot hit a newer painter.
int RenderModule::AddOverlayPainter(OverlayPainter painter) {
  const int id = impl_->nextPainterId++;
  impl_->painters.emplace_back(id, std::move(painter));
  return id;
}

void RenderModule::RemoveOverlayPainter(int id) {
  std::erase_if(impl_->painters, [id](const auto& p) { return p.first == id; });
}

const RenderStats& RenderModule::LastFrameStats() const {
  return impl_->stats;
}

glm::ivec2 RenderModule::DrawableSize() const {
  int w = 0;
  int h = 0;
  if (impl_->Join()) Sdl().SDL_GL_GetDrawableSize(impl_->window, &w, &h);
  return {w, h};
}

SDL_Window* RenderModule::Window() const {
  impl_->Join();
  return impl_->window;
}
bool RenderModule::IsGles() const {
  impl_->Join();
  return impl_->gles;
}
std::string RenderModule::Description() const {
  impl_->Join();
  return impl_->description;
}

int RenderModule::RefreshRate() const {
  if (!impl_->Join()) return 0;
  SDL_DisplayMode mode;
  const int display = Sdl().SDL_GetWindowDisplayIndex(impl_->window);
  if (display < 0 || Sdl().SDL_GetCurrentDisplayMode(display, &mode) != 0) return 0;
  return std::max(0, mode.refresh_rate);
}

// Until the worker has been joined the wish is only stored, as 0 or 1 in place of the -1 that
// means none. Afterwards the context is made current first, because SDL applies the swap interval
// to the current context.
void RenderModule::SetVsync(bool on) {
  if (!impl_->joined) {
    // Said when the window is there, without waiting for it now.
    impl_->wantedSwapInterval = on ? 1 : 0;
    return;
  }
  if (!impl_->openOk) return;
  Sdl().SDL_GL_MakeCurrent(impl_->window, impl_->context);
  Sdl().SDL_GL_SetSwapInterval(on ? 1 : 0);
}

float RenderModule::LastSwapInterval() const {
  return impl_->lastInterval;
}

bool RenderModule::SceneShown() const {
  return impl_->sceneShown;
}

void RenderModule::ToggleFullscreen() {
  if (!impl_->Join()) return;
  // The state is asked of SDL each time, not remembered, so a failed switch leaves nothing to
  // undo.
  const bool full = !IsFullscreen();
  if (Sdl().SDL_SetWindowFullscreen(impl_->window, full ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
    Log::Warning("renderer: full screen could not be {}: {}", full ? "entered" : "left",
                 Sdl().SDL_GetError());
    return;
  }
  Log::Info("renderer: {}", full ? "full screen" : "windowed");
}

bool RenderModule::IsFullscreen() const {
  if (!impl_->Join()) return false;
  // The desktop flag includes SDL's plain full-screen bit, so either kind of full screen counts.
  return (Sdl().SDL_GetWindowFlags(impl_->window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
}

RenderModule* InstallRenderer(Engine& engine, std::unique_ptr<RenderModule> opening) {
  // Taken before the move empties `opening`; the engine owns the module from then on.
  RenderModule* raw = opening.get();
  engine.AddModule(std::move(opening));
  return raw;
}

RenderModule* InstallRenderer(Engine& engine, const RenderOptions& options) {
  // Set before anything can return, so headless runs and failed openings have a screen size too.
  Screen::SetSize(options.width, options.height);
  if (options.headless) return nullptr;
  std::string error;
  auto module = RenderModule::Create(options, error);
  if (!module) {
    Log::Error("renderer: {}", error);
    return nullptr;
  }
  Log::Info("renderer: {}", module->Description());
  RenderModule* raw = module.get();
  engine.AddModule(std::move(module));
  return raw;
}

}  // namespace duckrail
