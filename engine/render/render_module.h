// The renderer: the window, the GL context and the drawing of every frame.
//
// InstallRenderer opens a window (portrait 540×960 by default, resizable, vsync) with a GL 3.3
// core context (or GLES 3.0), and adds a RenderModule to the engine. Each frame's render phase
// draws the active scene's enabled cameras in depth order (the sky, the shadowed opaque
// meshes in one instanced draw per mesh kind, the particles in one draw), then the UI quads of
// the overlay painters, and presents. Headless runs install nothing: components, camera maths,
// particles and the camera driver work the same without a renderer.
//
// The renderer does not read window events: the input source pumps SDL's event queue (window
// size changes are picked up from the drawable size each frame).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/engine.h"

struct SDL_Window;

namespace duckrail {

class UiDrawList;

/// Which flavour of OpenGL the context uses.
enum class GraphicsApi {
  /// Desktop GL 3.3 core, falling back to GLES 3.0.
  Auto,
  /// Desktop GL 3.3 core only.
  DesktopGl,
  /// GLES 3.0 only (what phones have).
  Gles,
};

/// How the window and the renderer are set up.
struct RenderOptions {
  /// No window and no GL at all: InstallRenderer only sets the screen size.
  bool headless = false;
  int width = 540;
  int height = 960;
  std::string title = "Duckrail";
  bool resizable = true;
  bool vsync = true;
  /// Keeps the window hidden (screenshots and benchmarks).
  bool hidden = false;
  GraphicsApi api = GraphicsApi::Auto;
  /// Side of the square shadow map in texels (0 turns shadows off).
  int shadowMapSize = 1024;
  /// A window wider than width:height shows the picture at that shape, centred between
  /// black bars (the screen size is then the picture's, and input is offset to match).
  bool letterbox = false;
  /// The window's icon: `iconSize`² RGBA pixels, top row first (none when empty).
  std::vector<std::uint8_t> iconRgba;
  int iconSize = 0;
};

/// What the last drawn frame cost.
struct RenderStats {
  int drawCalls = 0;
  int cameras = 0;
  /// Mesh instances drawn (all cameras, the shadow pass included).
  int meshInstances = 0;
  int particles = 0;
  int uiQuads = 0;
};

/// RGBA pixels read back from the screen, top row first.
struct Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;

  /// The pixel at (x, y) in screen pixels, y up from the bottom row (as Camera::WorldToScreen).
  glm::u8vec4 At(int x, int y) const;
};

/// Fills the UI draw list of a frame; `screenSize` is the drawable size in pixels.
using OverlayPainter = std::function<void(UiDrawList& list, glm::ivec2 screenSize)>;

/// The engine module that owns the window and draws every frame.
class RenderModule final : public EngineModule {
 public:
  /// Opens the window and the GL context; null (with `error` set) when that fails.
  static std::unique_ptr<RenderModule> Create(const RenderOptions& options, std::string& error);
  /// Starts opening the window and the GL context on a worker thread and returns at once, so
  /// that the content and the first scenes load meanwhile. Until the window is there, frames
  /// with no camera go undrawn and the first one with a camera waits for it; every call that
  /// needs the window waits too. Nothing else may call SDL's video, event or GL functions
  /// while it is Opening (the window's input source waits for it).
  static std::unique_ptr<RenderModule> CreateInBackground(const RenderOptions& options);
  enum class WindowState { Opening, Open, Failed };
  /// Where opening the window stands; never waits (a window made by Create is Open).
  WindowState State();
  /// Waits for the window; false with `error` set when it could not be opened.
  bool Ready(std::string& error);
  ~RenderModule() override;
  RenderModule(const RenderModule&) = delete;
  RenderModule& operator=(const RenderModule&) = delete;

  /// Draws and presents in the render phase (unless drawing on request).
  void RunPhase(FramePhase phase, float dt) override;
  /// While on, the render phase draws and presents nothing: a frame is drawn only when asked
  /// (RenderFrame, ReadScreen, CaptureScreenshot). Runs that look at a few frames of a long
  /// play skip drawing the others; what a drawn frame shows does not depend on the frames
  /// before it being drawn.
  void SetDrawOnRequest(bool on);

  /// Draws the active scene of the current engine as it stands, without presenting.
  void RenderFrame();
  /// Draws the current state and returns the pixels.
  Image ReadScreen();
  /// Draws the current state and writes it as a PNG file; false (and a log line) on failure.
  bool CaptureScreenshot(const std::string& path);

  /// Blocks until the GPU has finished every command given so far (benchmarks).
  void WaitForGpu();

  /// Adds a painter called every frame after the 3D cameras; returns its id.
  int AddOverlayPainter(OverlayPainter painter);
  /// Removes a painter by id; unknown ids are ignored.
  void RemoveOverlayPainter(int id);

  /// The counts of the last drawn frame.
  const RenderStats& LastFrameStats() const;
  /// The window's drawable size in pixels.
  glm::ivec2 DrawableSize() const;
  /// The SDL window (for the input source and the platform layer).
  SDL_Window* Window() const;
  /// True when the context is GLES rather than desktop GL.
  bool IsGles() const;
  /// The context's version and renderer strings, for logs.
  std::string Description() const;

  /// The refresh rate of the window's display in Hz (0 when unknown).
  int RefreshRate() const;
  /// Turns waiting for the display's refresh on swaps on or off.
  void SetVsync(bool on);
  /// The time between the last two presents in seconds (0 before the second).
  float LastSwapInterval() const;
  /// True once a presented frame has shown a scene through a camera.
  bool SceneShown() const;
  /// Switches between the window and full screen (the desktop's resolution).
  void ToggleFullscreen();
  bool IsFullscreen() const;

 private:
  struct Impl;
  explicit RenderModule(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

/// Opens the window and adds the renderer to `engine`; returns it, or null when headless or
/// when no GL context could be made (logged). Either way the screen size is set.
RenderModule* InstallRenderer(Engine& engine, const RenderOptions& options = {});
/// Adds a renderer made by RenderModule::CreateInBackground to `engine`; returns it.
RenderModule* InstallRenderer(Engine& engine, std::unique_ptr<RenderModule> opening);

}  // namespace duckrail
