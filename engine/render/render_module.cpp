#include "engine/render/render_module.h"

#include "engine/core/log.h"
#include "engine/render/canvas_draw.h"
#include "engine/render/screen.h"

namespace duckrail {

struct RenderModule::Impl {
  RenderStats stats;
};

glm::u8vec4 Image::At(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return glm::u8vec4(0);
  const std::size_t i = (static_cast<std::size_t>(height - 1 - y) * width + x) * 4;
  return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
}

std::unique_ptr<RenderModule> RenderModule::Create(const RenderOptions&, std::string& error) {
  error = "the GL renderer is not built yet";
  return nullptr;
}

RenderModule::RenderModule(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
RenderModule::~RenderModule() = default;
void RenderModule::RunPhase(FramePhase, float) {}
void RenderModule::RenderFrame() {}
Image RenderModule::ReadScreen() {
  return {};
}
bool RenderModule::CaptureScreenshot(const std::string&) {
  return false;
}
int RenderModule::AddOverlayPainter(OverlayPainter) {
  return 0;
}
void RenderModule::RemoveOverlayPainter(int) {}
const RenderStats& RenderModule::LastFrameStats() const {
  return impl_->stats;
}
glm::ivec2 RenderModule::DrawableSize() const {
  return Screen::Size();
}
SDL_Window* RenderModule::Window() const {
  return nullptr;
}
bool RenderModule::IsGles() const {
  return false;
}
std::string RenderModule::Description() const {
  return {};
}

RenderModule* InstallRenderer(Engine& engine, const RenderOptions& options) {
  Screen::SetSize(options.width, options.height);
  if (options.headless) return nullptr;
  std::string error;
  auto module = RenderModule::Create(options, error);
  if (!module) {
    Log::Error("renderer: {}", error);
    return nullptr;
  }
  RenderModule* raw = module.get();
  engine.AddModule(std::move(module));
  return raw;
}

}  // namespace duckrail
