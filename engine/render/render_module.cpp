#include "engine/render/render_module.h"

#include <epoxy/gl.h>
#include <stb_image_write.h>
#include "engine/media/sdl_library.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <span>
#include <system_error>
#include <thread>
#include <unordered_map>

#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/render/camera.h"
#include "engine/render/canvas_draw.h"
#include "engine/render/lighting.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particles.h"
#include "engine/render/screen.h"
#include "engine/render/shaders_local.h"
#include "engine/render/texture_store_local.h"

namespace duckrail {
namespace {

using render_detail::TextureRecord;

using render_detail::kUiTextureSlots;
// Floats per mesh instance: model matrix, normal matrix columns, colour, emission + unlit.
constexpr int kInstanceFloats = 16 + 12 + 4 + 4;
// Segments around the round meshes drawn into the shadow map.
constexpr int kShadowSegments = 8;
// Floats per particle: position + size, colour, rotation + look + padding.
constexpr int kParticleFloats = 12;
// Floats per UI vertex: position, uv, colour, texture slot.
constexpr int kUiFloats = 9;

// Shader programs and their uniforms.
struct MeshProgram {
  GLuint id = 0;
  GLint viewProj, lightViewProj, cameraPos, normalOffset, lightDir, lightColor, ambientSky,
      ambientGround, shadowMap, shadowStrength, shadowBias, shadowExtent, fogColor, fog;
};
struct ShadowProgram {
  GLuint id = 0;
  GLint lightViewProj;
};
struct SkyProgram {
  GLuint id = 0;
  GLint invViewProj, top, horizon, bottom;
};
struct ParticleProgram {
  GLuint id = 0;
  GLint viewProj, right, up, cameraPos, fogColor, fog;
};
struct UiProgram {
  GLuint id = 0;
  GLint screen;
};

struct GpuMesh {
  GLuint vao = 0;
  GLuint vbo = 0;
  GLuint ibo = 0;
  GLsizei indexCount = 0;
};

struct GpuTexture {
  GLuint name = 0;
  std::uint64_t version = 0;
};

// One renderer's draw data for this frame.
struct DrawItem {
  std::array<float, kInstanceFloats> instance;
  const MeshData* mesh;
  // A coarser stand-in for the shadow map: vertex work is what llvmpipe pays most for.
  const MeshData* shadowMesh;
  glm::vec3 center;
  float radius;
  int layer;
  bool castShadows;
  bool transparent;
};

// The look of the world this frame.
struct FrameLighting {
  bool hasLight = false;
  glm::vec3 direction{0.0f, -1.0f, 0.0f};
  glm::vec3 color{0.0f};
  bool shadows = false;
  float shadowStrength = 0.0f;
  Environment settings;
};

using Plane = glm::vec4;

std::array<Plane, 6> FrustumPlanes(const glm::mat4& m) {
  const glm::mat4 t = glm::transpose(m);
  std::array<Plane, 6> planes = {t[3] + t[0], t[3] - t[0], t[3] + t[1],
                                 t[3] - t[1], t[3] + t[2], t[3] - t[2]};
  for (Plane& p : planes) p /= glm::length(glm::vec3(p));
  return planes;
}

bool SphereVisible(const std::array<Plane, 6>& planes, const glm::vec3& c, float r) {
  for (const Plane& p : planes) {
    if (glm::dot(glm::vec3(p), c) + p.w < -r) return false;
  }
  return true;
}

GLuint Compile(GLenum type, const char* prelude, const char* body, std::string& error) {
  const GLuint shader = glCreateShader(type);
  const char* sources[] = {prelude, body};
  glShaderSource(shader, 2, sources, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    glGetShaderInfoLog(shader, sizeof(log), nullptr, log);
    error = std::string(type == GL_VERTEX_SHADER ? "vertex" : "fragment") +
            " shader failed to compile: " + log;
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

GLuint Link(const char* prelude, const char* vertex, const char* fragment, std::string& error) {
  const GLuint vs = Compile(GL_VERTEX_SHADER, prelude, vertex, error);
  if (!vs) return 0;
  const GLuint fs = Compile(GL_FRAGMENT_SHADER, prelude, fragment, error);
  if (!fs) {
    glDeleteShader(vs);
    return 0;
  }
  const GLuint program = glCreateProgram();
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  glLinkProgram(program);
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    glGetProgramInfoLog(program, sizeof(log), nullptr, log);
    error = std::string("shader program failed to link: ") + log;
    glDeleteProgram(program);
    return 0;
  }
  return program;
}

glm::vec3 Rgb(const glm::vec4& c) {
  return glm::vec3(c);
}

bool IsRound(PrimitiveShape shape) {
  return shape != PrimitiveShape::Box && shape != PrimitiveShape::Plane &&
         shape != PrimitiveShape::Quad;
}

}  // namespace

glm::u8vec4 Image::At(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return glm::u8vec4(0);
  const std::size_t i = (static_cast<std::size_t>(height - 1 - y) * width + x) * 4;
  return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
}

struct RenderModule::Impl {
  RenderOptions options;
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  bool videoStarted = false;
  bool gles = false;
  std::string description;
  // Lines that opening the window has to say; the thread that opens it does not log.
  std::vector<std::string> warnings;

  // A window opened in the background: the worker owns everything above until `opened`, and
  // the thread that joins it takes the context over.
  std::thread opener;
  std::atomic<bool> opened{true};
  bool joined = true;
  bool openOk = true;
  std::string openError;
  int wantedSwapInterval = -1;  // asked for before the window was there

  MeshProgram meshProgram;
  ShadowProgram shadowProgram;
  SkyProgram skyProgram;
  ParticleProgram particleProgram;
  UiProgram uiProgram;

  GLuint instanceBuffer = 0;
  GLuint particleBuffer = 0;
  GLuint particleVao = 0;
  GLuint uiVao = 0;
  GLuint uiVbo = 0;
  GLuint uiIbo = 0;
  GLuint emptyVao = 0;
  GLuint whiteTexture = 0;
  GLuint shadowFbo = 0;
  GLuint shadowTexture = 0;
  int shadowSize = 0;
  glm::ivec2 shadowRect{0};  // the part of the map this frame's shadow pass drew
  GLsync frameFence = nullptr;

  std::unordered_map<int, GpuMesh> meshes;
  std::unordered_map<TextureId, GpuTexture> textures;
  std::uint64_t textureStoreVersion = 0;

  std::vector<std::pair<int, OverlayPainter>> painters;
  int nextPainterId = 1;
  UiDrawList uiList;
  RenderStats stats;
  bool drewScene = false;     // this frame drew through a camera
  bool sceneShown = false;    // a frame with a scene in it has been presented
  Uint64 lastPresent = 0;     // the performance counter after the last present
  float lastInterval = 0.0f;  // seconds between the last two presents

  // Per-frame scratch space, kept to avoid allocations.
  std::vector<DrawItem> items;
  std::vector<const DrawItem*> visible;
  std::vector<float> instanceData;
  std::vector<float> particleData;
  struct Sorted {
    float depth;
    std::size_t offset;
  };
  std::vector<Sorted> particleOrder;
  std::vector<float> particleScratch;
  std::vector<float> uiVertices;
  std::vector<std::uint32_t> uiIndices;

  ~Impl();
  bool Open(std::string& error);
  bool TryContext(bool es, int major, int minor, Uint32 flags, std::string& failures);
  void OpenInBackground();
  bool Join();
  bool ReadyToDraw();
  void PaintOverlay(glm::ivec2 size);
  bool MakePrograms(std::string& error);
  void MakeBuffers();
  void DrawFrame();
  void ThrottleFrames();

  GpuMesh& Mesh(const MeshData& mesh);
  GLuint Texture(TextureId id);
  void CollectItems(Scene& scene);
  FrameLighting CollectLighting(Scene& scene);
  glm::mat4 ShadowPass(const Camera& camera, const FrameLighting& lighting, float& texelWorld);
  void DrawCamera(const Camera& camera, const FrameLighting& lighting, const glm::mat4& lightVp,
                  float texelWorld, Scene& scene);
  void DrawInstances(std::span<const DrawItem* const> list, bool shadowPass);
  void DrawParticles(const Camera& camera, const FrameLighting& lighting, Scene& scene);
  void DrawUi(glm::ivec2 size);
  void DrawCall() { ++stats.drawCalls; }
};

RenderModule::Impl::~Impl() {
  if (opener.joinable()) opener.join();
  if (context) {
    Sdl().SDL_GL_MakeCurrent(window, context);
    for (auto& [key, m] : meshes) {
      glDeleteVertexArrays(1, &m.vao);
      glDeleteBuffers(1, &m.vbo);
      glDeleteBuffers(1, &m.ibo);
    }
    for (auto& [id, t] : textures) glDeleteTextures(1, &t.name);
    for (GLuint p :
         {meshProgram.id, shadowProgram.id, skyProgram.id, particleProgram.id, uiProgram.id}) {
      if (p) glDeleteProgram(p);
    }
    for (GLuint b : {instanceBuffer, particleBuffer, uiVbo, uiIbo}) glDeleteBuffers(1, &b);
    for (GLuint v : {particleVao, uiVao, emptyVao}) glDeleteVertexArrays(1, &v);
    glDeleteTextures(1, &whiteTexture);
    if (shadowTexture) glDeleteTextures(1, &shadowTexture);
    if (shadowFbo) glDeleteFramebuffers(1, &shadowFbo);
    if (frameFence) glDeleteSync(frameFence);
    Sdl().SDL_GL_DeleteContext(context);
  }
  if (window) Sdl().SDL_DestroyWindow(window);
  if (videoStarted) Sdl().SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// A window with a context of this kind; false (the reason added to `failures`) when not.
bool RenderModule::Impl::TryContext(bool es, int major, int minor, Uint32 flags,
                                    std::string& failures) {
  Sdl().SDL_GL_ResetAttributes();
  Sdl().SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK,
                            es ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
  Sdl().SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, major);
  Sdl().SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, minor);
  Sdl().SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  Sdl().SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  Sdl().SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  Sdl().SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  Sdl().SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  window = Sdl().SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED,
                                  SDL_WINDOWPOS_CENTERED, options.width, options.height, flags);
  if (!window) {
    failures += std::string(" window: ") + Sdl().SDL_GetError() + ";";
    return false;
  }
  context = Sdl().SDL_GL_CreateContext(window);
  if (context) {
    gles = es;
    return true;
  }
  failures += std::string(es ? " GLES 3.0: " : " GL 3.3 core: ") + Sdl().SDL_GetError() + ";";
  Sdl().SDL_DestroyWindow(window);
  window = nullptr;
  return false;
}

bool RenderModule::Impl::Open(std::string& error) {
  if (!LoadSdl(error)) return false;
  // On X11, EGL makes the context sooner than GLX (no search through GLX's visuals, no probing
  // context first) and draws the same frames. SDL picks X11's GL functions as its video
  // starts, so this is said first; SDL_VIDEO_X11_FORCE_EGL=0 in the environment keeps GLX, and
  // GLX is the fallback when EGL gives no context.
  const bool egl =
      Sdl().SDL_SetHintWithPriority(SDL_HINT_VIDEO_X11_FORCE_EGL, "1", SDL_HINT_DEFAULT);
  if (Sdl().SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    error = std::string("SDL video failed to start: ") + Sdl().SDL_GetError();
    return false;
  }
  videoStarted = true;

  struct Attempt {
    bool gles;
    int major;
    int minor;
  };
  std::vector<Attempt> attempts;
  if (options.api != GraphicsApi::Gles) attempts.push_back({false, 3, 3});
  if (options.api != GraphicsApi::DesktopGl) attempts.push_back({true, 3, 0});

  Uint32 flags = SDL_WINDOW_OPENGL;
  if (options.resizable) flags |= SDL_WINDOW_RESIZABLE;
  if (options.hidden) flags |= SDL_WINDOW_HIDDEN;
  std::string failures;
  const auto tryContexts = [&] {
    for (const Attempt& a : attempts) {
      if (TryContext(a.gles, a.major, a.minor, flags, failures)) return true;
    }
    return false;
  };
  const char* driver = Sdl().SDL_GetCurrentVideoDriver();
  const bool x11 = driver != nullptr && std::strcmp(driver, "x11") == 0;
  if (!tryContexts() && egl && x11) {
    Sdl().SDL_ResetHint(SDL_HINT_VIDEO_X11_FORCE_EGL);
    Sdl().SDL_QuitSubSystem(SDL_INIT_VIDEO);
    videoStarted = Sdl().SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    failures += " (through EGL; then through GLX:)";
    if (videoStarted) tryContexts();
  }
  if (!context) {
    error = "no GL context could be made:" + failures;
    return false;
  }
  Sdl().SDL_GL_MakeCurrent(window, context);
  Sdl().SDL_GL_SetSwapInterval(options.vsync ? 1 : 0);
  if (options.iconSize > 0 &&
      options.iconRgba.size() ==
          static_cast<std::size_t>(options.iconSize) * options.iconSize * 4) {
    SDL_Surface* icon = Sdl().SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<std::uint8_t*>(options.iconRgba.data()), options.iconSize, options.iconSize, 32,
        options.iconSize * 4, SDL_PIXELFORMAT_RGBA32);
    if (icon) {
      Sdl().SDL_SetWindowIcon(window, icon);
      Sdl().SDL_FreeSurface(icon);
    }
  }
  description = std::string(reinterpret_cast<const char*>(glGetString(GL_VERSION))) + " on " +
                reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  if (!MakePrograms(error)) return false;
  MakeBuffers();
  return true;
}

bool RenderModule::Impl::MakePrograms(std::string& error) {
  using namespace render_detail;
  const char* prelude = gles ? kEsPrelude : kDesktopPrelude;

  GLuint p = Link(prelude, kMeshVertex, kMeshFragment, error);
  if (!p) return false;
  meshProgram.id = p;
  const auto u = [&](const char* name) { return glGetUniformLocation(p, name); };
  meshProgram.viewProj = u("uViewProj");
  meshProgram.lightViewProj = u("uLightViewProj");
  meshProgram.cameraPos = u("uCameraPos");
  meshProgram.normalOffset = u("uNormalOffset");
  meshProgram.lightDir = u("uLightDir");
  meshProgram.lightColor = u("uLightColor");
  meshProgram.ambientSky = u("uAmbientSky");
  meshProgram.ambientGround = u("uAmbientGround");
  meshProgram.shadowMap = u("uShadowMap");
  meshProgram.shadowStrength = u("uShadowStrength");
  meshProgram.shadowBias = u("uShadowBias");
  meshProgram.shadowExtent = u("uShadowExtent");
  meshProgram.fogColor = u("uFogColor");
  meshProgram.fog = u("uFog");

  p = Link(prelude, kShadowVertex, kShadowFragment, error);
  if (!p) return false;
  shadowProgram.id = p;
  shadowProgram.lightViewProj = u("uLightViewProj");

  p = Link(prelude, kSkyVertex, kSkyFragment, error);
  if (!p) return false;
  skyProgram.id = p;
  skyProgram.invViewProj = u("uInvViewProj");
  skyProgram.top = u("uSkyTop");
  skyProgram.horizon = u("uSkyHorizon");
  skyProgram.bottom = u("uSkyBottom");

  p = Link(prelude, kParticleVertex, kParticleFragment, error);
  if (!p) return false;
  particleProgram.id = p;
  particleProgram.viewProj = u("uViewProj");
  particleProgram.right = u("uRight");
  particleProgram.up = u("uUp");
  particleProgram.cameraPos = u("uCameraPos");
  particleProgram.fogColor = u("uFogColor");
  particleProgram.fog = u("uFog");

  p = Link(prelude, kUiVertex, UiFragment(), error);
  if (!p) return false;
  uiProgram.id = p;
  uiProgram.screen = u("uScreen");
  glUseProgram(p);
  for (int i = 0; i < kUiTextureSlots; ++i) {
    const std::string name = "uTex" + std::to_string(i);
    glUniform1i(glGetUniformLocation(p, name.c_str()), i);
  }
  glUseProgram(0);
  return true;
}

void RenderModule::Impl::MakeBuffers() {
  glGenBuffers(1, &instanceBuffer);
  glGenBuffers(1, &particleBuffer);
  glGenVertexArrays(1, &particleVao);
  glBindVertexArray(particleVao);
  glBindBuffer(GL_ARRAY_BUFFER, particleBuffer);
  for (int i = 0; i < 3; ++i) {
    glEnableVertexAttribArray(i);
    glVertexAttribPointer(
        i, 4, GL_FLOAT, GL_FALSE, kParticleFloats * sizeof(float),
        reinterpret_cast<void*>(static_cast<std::uintptr_t>(i * 4 * sizeof(float))));
    glVertexAttribDivisor(i, 1);
  }

  glGenVertexArrays(1, &uiVao);
  glGenBuffers(1, &uiVbo);
  glGenBuffers(1, &uiIbo);
  glBindVertexArray(uiVao);
  glBindBuffer(GL_ARRAY_BUFFER, uiVbo);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, uiIbo);
  const GLsizei stride = kUiFloats * sizeof(float);
  const int sizes[4] = {2, 2, 4, 1};
  std::uintptr_t offset = 0;
  for (int i = 0; i < 4; ++i) {
    glEnableVertexAttribArray(i);
    glVertexAttribPointer(i, sizes[i], GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offset));
    offset += sizes[i] * sizeof(float);
  }

  glGenVertexArrays(1, &emptyVao);
  glBindVertexArray(0);

  const std::uint8_t white[4] = {255, 255, 255, 255};
  glGenTextures(1, &whiteTexture);
  glBindTexture(GL_TEXTURE_2D, whiteTexture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

  shadowSize = std::max(0, options.shadowMapSize);
  if (shadowSize > 0) {
    glGenTextures(1, &shadowTexture);
    glBindTexture(GL_TEXTURE_2D, shadowTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, shadowSize, shadowSize, 0,
                 GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glGenFramebuffers(1, &shadowFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTexture, 0);
    const GLenum none = GL_NONE;
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
      warnings.emplace_back("renderer: the shadow map framebuffer is incomplete; shadows are off");
      shadowSize = 0;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
  }
  glBindTexture(GL_TEXTURE_2D, 0);
}

void RenderModule::Impl::OpenInBackground() {
  opened = false;
  joined = false;
  const auto open = [this] {
    openOk = Open(openError);
    // The context goes to whichever thread draws; it can be current on one thread only.
    if (context) Sdl().SDL_GL_MakeCurrent(window, nullptr);
    opened.store(true, std::memory_order_release);
  };
  try {
    opener = std::thread(open);
  } catch (const std::system_error&) {
    open();  // no thread to be had: opened in place, only later
  }
}

bool RenderModule::Impl::Join() {
  if (joined) return openOk;
  if (opener.joinable()) opener.join();
  joined = true;
  for (const std::string& line : warnings) Log::Warning(line);
  warnings.clear();
  if (!openOk) {
    Log::Error("renderer: {}", openError);
    return false;
  }
  Sdl().SDL_GL_MakeCurrent(window, context);
  if (wantedSwapInterval >= 0) Sdl().SDL_GL_SetSwapInterval(wantedSwapInterval);
  Log::Info("renderer: {}", description);
  return true;
}

bool RenderModule::Impl::ReadyToDraw() {
  if (joined) return openOk;
  if (!opened.load(std::memory_order_acquire)) {
    // Frames with nothing to show (no camera yet) go undrawn while the window opens. A frame
    // that shows a scene waits for it, having made its overlay's text rasters meanwhile (they
    // need no GL), so that drawing it later finds them made.
    if (Camera::AllInDrawOrder().empty()) return false;
    PaintOverlay(Screen::Size());
  }
  return Join();
}

void RenderModule::Impl::PaintOverlay(glm::ivec2 size) {
  uiList.Clear();
  for (auto& [id, painter] : painters) painter(uiList, size);
}

GpuMesh& RenderModule::Impl::Mesh(const MeshData& mesh) {
  GpuMesh& gpu = meshes[mesh.key];
  if (gpu.vao) return gpu;
  std::vector<float> vertices;
  vertices.reserve(mesh.positions.size() * 6);
  for (std::size_t i = 0; i < mesh.positions.size(); ++i) {
    const glm::vec3& p = mesh.positions[i];
    const glm::vec3& n = mesh.normals[i];
    vertices.insert(vertices.end(), {p.x, p.y, p.z, n.x, n.y, n.z});
  }
  glGenVertexArrays(1, &gpu.vao);
  glGenBuffers(1, &gpu.vbo);
  glGenBuffers(1, &gpu.ibo);
  glBindVertexArray(gpu.vao);
  glBindBuffer(GL_ARRAY_BUFFER, gpu.vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(float)),
               vertices.data(), GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float),
                        reinterpret_cast<void*>(3 * sizeof(float)));
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gpu.ibo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER,
               static_cast<GLsizeiptr>(mesh.indices.size() * sizeof(std::uint32_t)),
               mesh.indices.data(), GL_STATIC_DRAW);
  for (int i = 2; i <= 10; ++i) {
    glEnableVertexAttribArray(i);
    glVertexAttribDivisor(i, 1);
  }
  glBindVertexArray(0);
  gpu.indexCount = static_cast<GLsizei>(mesh.indices.size());
  return gpu;
}

GLuint RenderModule::Impl::Texture(TextureId id) {
  if (id == kWhiteTexture) return whiteTexture;
  const TextureRecord* record = render_detail::FindTexture(id);
  if (record == nullptr) return whiteTexture;
  GpuTexture& gpu = textures[id];
  if (gpu.name != 0 && gpu.version == record->version) return gpu.name;
  if (gpu.name == 0) glGenTextures(1, &gpu.name);
  glBindTexture(GL_TEXTURE_2D, gpu.name);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, record->width, record->height, 0, GL_RGBA,
               GL_UNSIGNED_BYTE, record->pixels.data());
  const GLint filter = record->filter == TextureFilter::Nearest ? GL_NEAREST : GL_LINEAR;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  gpu.version = record->version;
  return gpu.name;
}

void RenderModule::Impl::CollectItems(Scene& scene) {
  items.clear();
  for (MeshRenderer* r : scene.Enabled<MeshRenderer>()) {
    // Round meshes drawn faceted use the shared-vertex mesh and take their normals per
    // triangle in the fragment shader: a third of the vertices, and one batch with the smooth.
    const bool facetedInShader = r->flatShading && IsRound(r->mesh);
    const MeshData& mesh =
        facetedInShader ? *GetPrimitiveMesh(r->mesh, false, r->segments) : r->Mesh();
    const glm::mat4 model = r->GetTransform().LocalToWorld();
    const glm::mat3 normal = glm::inverseTranspose(glm::mat3(model));
    const glm::vec4 color = r->EffectiveColor();
    const glm::vec4 emission = r->EffectiveEmission();
    DrawItem& item = items.emplace_back();
    float* f = item.instance.data();
    std::memcpy(f, glm::value_ptr(model), 16 * sizeof(float));
    for (int c = 0; c < 3; ++c) {
      f[16 + c * 4 + 0] = normal[c].x;
      f[16 + c * 4 + 1] = normal[c].y;
      f[16 + c * 4 + 2] = normal[c].z;
      f[16 + c * 4 + 3] = 0.0f;
    }
    f[19] = facetedInShader ? 1.0f : 0.0f;
    f[28] = color.r;
    f[29] = color.g;
    f[30] = color.b;
    f[31] = color.a;
    f[32] = emission.r;
    f[33] = emission.g;
    f[34] = emission.b;
    f[35] = r->IsUnlit() ? 1.0f : 0.0f;
    item.mesh = &mesh;
    item.shadowMesh = IsRound(r->mesh) ? GetPrimitiveMesh(r->mesh, false, kShadowSegments) : &mesh;
    item.center = glm::vec3(model * glm::vec4(mesh.Center(), 1.0f));
    const float scale =
        std::max({glm::length(glm::vec3(model[0])), glm::length(glm::vec3(model[1])),
                  glm::length(glm::vec3(model[2]))});
    item.radius = mesh.boundingRadius * scale;
    item.layer = r->Owner().Layer();
    item.castShadows = r->castShadows;
    item.transparent = color.a < 0.999f;
  }
}

FrameLighting RenderModule::Impl::CollectLighting(Scene& scene) {
  FrameLighting l;
  for (Light* light : scene.Enabled<Light>()) {
    l.hasLight = true;
    l.direction = glm::normalize(light->GetTransform().Forward());
    l.color = Rgb(light->color) * light->intensity;
    l.shadows = light->shadows && shadowSize > 0;
    l.shadowStrength = l.shadows ? std::clamp(light->shadowStrength, 0.0f, 1.0f) : 0.0f;
    break;
  }
  if (const auto settings = scene.Enabled<RenderSettings>(); !settings.empty()) {
    l.settings = settings[0]->ToEnvironment();
  }
  return l;
}

void RenderModule::Impl::DrawInstances(std::span<const DrawItem* const> list, bool shadowPass) {
  if (list.empty()) return;
  instanceData.resize(list.size() * kInstanceFloats);
  for (std::size_t i = 0; i < list.size(); ++i) {
    std::memcpy(instanceData.data() + i * kInstanceFloats, list[i]->instance.data(),
                kInstanceFloats * sizeof(float));
  }
  glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceData.size() * sizeof(float)),
               instanceData.data(), GL_STREAM_DRAW);
  const GLsizei stride = kInstanceFloats * sizeof(float);
  std::size_t start = 0;
  while (start < list.size()) {
    std::size_t end = start + 1;
    const auto meshOf = [shadowPass](const DrawItem* item) {
      return shadowPass ? item->shadowMesh : item->mesh;
    };
    while (end < list.size() && meshOf(list[end]) == meshOf(list[start]) &&
           list[end]->transparent == list[start]->transparent) {
      ++end;
    }
    const bool transparent = list[start]->transparent && !shadowPass;
    if (transparent) {
      glEnable(GL_BLEND);
      glDepthMask(GL_FALSE);
    }
    GpuMesh& gpu = Mesh(*meshOf(list[start]));
    glBindVertexArray(gpu.vao);
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
    for (int a = 0; a < 9; ++a) {
      const std::uintptr_t offset = (start * kInstanceFloats + a * 4) * sizeof(float);
      glVertexAttribPointer(2 + a, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offset));
    }
    glDrawElementsInstanced(GL_TRIANGLES, gpu.indexCount, GL_UNSIGNED_INT, nullptr,
                            static_cast<GLsizei>(end - start));
    DrawCall();
    stats.meshInstances += static_cast<int>(end - start);
    if (transparent) {
      glDisable(GL_BLEND);
      glDepthMask(GL_TRUE);
    }
    start = end;
  }
  glBindVertexArray(0);
}

glm::mat4 RenderModule::Impl::ShadowPass(const Camera& camera, const FrameLighting& lighting,
                                         float& texelWorld) {
  // A sphere around the part of the camera's view that shadows reach.
  const Transform& t = camera.GetTransform();
  const float reach = std::clamp(lighting.settings.shadowDistance, camera.nearClipPlane + 0.1f,
                                 camera.farClipPlane);
  std::array<glm::vec3, 8> corners;
  const float aspect = camera.Aspect();
  for (int i = 0; i < 8; ++i) {
    const float d = (i & 4) ? reach : camera.nearClipPlane;
    float hy = camera.orthographic ? camera.orthographicSize
                                   : std::tan(glm::radians(camera.fieldOfView) * 0.5f) * d;
    float hx = hy * aspect;
    corners[i] = t.Position() + t.Rotation() * glm::vec3((i & 1) ? hx : -hx, (i & 2) ? hy : -hy, d);
  }
  glm::vec3 centre(0.0f);
  for (const glm::vec3& c : corners) centre += c / 8.0f;
  float radius = 0.0f;
  for (const glm::vec3& c : corners) radius = std::max(radius, glm::length(c - centre));
  radius = std::ceil(radius);

  const glm::vec3 dir = lighting.direction;
  const glm::vec3 up = std::abs(dir.y) > 0.99f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
  const glm::mat4 lightView = glm::lookAt(glm::vec3(0.0f), dir, up);
  const glm::vec3 c = glm::vec3(lightView * glm::vec4(centre, 1.0f));
  // The texel size of a map whose square holds the sphere; the map is drawn only over the
  // rectangle that the view's corners cover as the light sees them (a narrow portrait view
  // leaves most of the square empty), snapped to whole texels so that shadows do not crawl as
  // the camera moves.
  texelWorld = 2.0f * radius / static_cast<float>(shadowSize);
  glm::vec2 low(std::numeric_limits<float>::max());
  glm::vec2 high(std::numeric_limits<float>::lowest());
  for (const glm::vec3& corner : corners) {
    const glm::vec2 p(lightView * glm::vec4(corner, 1.0f));
    low = glm::min(low, p);
    high = glm::max(high, p);
  }
  low = glm::floor(low / texelWorld) * texelWorld;
  const glm::ivec2 texels = glm::clamp(glm::ivec2(glm::ceil((high - low) / texelWorld)) + 1,
                                       glm::ivec2(1), glm::ivec2(shadowSize));
  shadowRect = texels;
  const glm::vec2 top = low + glm::vec2(texels) * texelWorld;
  const float behind = 60.0f;  // casters between the light and the view still cast
  const glm::mat4 proj =
      glm::ortho(low.x, top.x, low.y, top.y, -c.z - radius - behind, -c.z + radius);
  const glm::mat4 lightVp = proj * lightView;

  const auto planes = FrustumPlanes(lightVp);
  visible.clear();
  for (const DrawItem& item : items) {
    if (item.castShadows && !item.transparent && camera.cullingMask.Contains(item.layer) &&
        SphereVisible(planes, item.center, item.radius)) {
      visible.push_back(&item);
    }
  }
  std::sort(visible.begin(), visible.end(), [](const DrawItem* a, const DrawItem* b) {
    return a->shadowMesh->key < b->shadowMesh->key;
  });

  glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
  glViewport(0, 0, shadowRect.x, shadowRect.y);
  glScissor(0, 0, shadowRect.x, shadowRect.y);
  glEnable(GL_SCISSOR_TEST);
  glDepthMask(GL_TRUE);
  glClear(GL_DEPTH_BUFFER_BIT);
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(1.5f, 3.0f);
  glUseProgram(shadowProgram.id);
  glUniformMatrix4fv(shadowProgram.lightViewProj, 1, GL_FALSE, glm::value_ptr(lightVp));
  DrawInstances(visible, true);
  glDisable(GL_POLYGON_OFFSET_FILL);
  glEnable(GL_CULL_FACE);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  return lightVp;
}

void RenderModule::Impl::DrawCamera(const Camera& camera, const FrameLighting& lighting,
                                    const glm::mat4& lightVp, float texelWorld, Scene& scene) {
  const PixelRect vp = camera.PixelViewport();
  const GLint x = static_cast<GLint>(std::lround(vp.x)) + Screen::Origin().x;
  const GLint y = static_cast<GLint>(std::lround(vp.y)) + Screen::Origin().y;
  const GLsizei w = static_cast<GLsizei>(std::lround(vp.width));
  const GLsizei h = static_cast<GLsizei>(std::lround(vp.height));
  if (w <= 0 || h <= 0) return;
  ++stats.cameras;
  glViewport(x, y, w, h);
  glScissor(x, y, w, h);
  glEnable(GL_SCISSOR_TEST);
  glDepthMask(GL_TRUE);
  const Environment& s = lighting.settings;
  const glm::mat4 viewProj = camera.ViewProjection();
  switch (camera.clearFlags) {
    case CameraClear::Skybox:
      // The sky is drawn after the opaque meshes, only where they left the far depth.
      glClear(GL_DEPTH_BUFFER_BIT);
      break;
    case CameraClear::SolidColor:
      glClearColor(camera.backgroundColor.r, camera.backgroundColor.g, camera.backgroundColor.b,
                   1.0f);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      break;
    case CameraClear::Depth:
      glClear(GL_DEPTH_BUFFER_BIT);
      break;
    case CameraClear::Nothing:
      break;
  }
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);

  const auto planes = FrustumPlanes(viewProj);
  visible.clear();
  for (const DrawItem& item : items) {
    if (camera.cullingMask.Contains(item.layer) &&
        SphereVisible(planes, item.center, item.radius)) {
      visible.push_back(&item);
    }
  }
  const glm::vec3 eye = camera.GetTransform().Position();
  std::sort(visible.begin(), visible.end(), [&](const DrawItem* a, const DrawItem* b) {
    if (a->transparent != b->transparent) return b->transparent;
    return a->mesh->key < b->mesh->key;
  });

  glUseProgram(meshProgram.id);
  glUniformMatrix4fv(meshProgram.viewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
  glUniformMatrix4fv(meshProgram.lightViewProj, 1, GL_FALSE, glm::value_ptr(lightVp));
  glUniform3fv(meshProgram.cameraPos, 1, glm::value_ptr(eye));
  glUniform1f(meshProgram.normalOffset, texelWorld * 1.5f);
  glUniform3fv(meshProgram.lightDir, 1, glm::value_ptr(lighting.direction));
  glUniform3fv(meshProgram.lightColor, 1, glm::value_ptr(lighting.color));
  glUniform3fv(meshProgram.ambientSky, 1, glm::value_ptr(Rgb(s.ambientSkyColor)));
  glUniform3fv(meshProgram.ambientGround, 1, glm::value_ptr(Rgb(s.ambientGroundColor)));
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, shadowTexture);
  glUniform1i(meshProgram.shadowMap, 0);
  glUniform1f(meshProgram.shadowStrength, lighting.shadows ? lighting.shadowStrength : 0.0f);
  glUniform1f(meshProgram.shadowBias, 0.0005f);
  const glm::vec2 extent =
      shadowSize > 0 ? glm::vec2(shadowRect) / static_cast<float>(shadowSize) : glm::vec2(0.0f);
  glUniform2f(meshProgram.shadowExtent, extent.x, extent.y);
  const float fogSpan = std::max(s.fogEnd - s.fogStart, 1e-3f);
  glUniform3fv(meshProgram.fogColor, 1, glm::value_ptr(Rgb(s.fogColor)));
  glUniform3f(meshProgram.fog, s.fogStart, 1.0f / fogSpan, s.fog ? 1.0f : 0.0f);
  const auto firstTransparent = std::find_if(
      visible.begin(), visible.end(), [](const DrawItem* item) { return item->transparent; });
  const std::span<const DrawItem* const> all(visible);
  const auto opaqueCount = static_cast<std::size_t>(firstTransparent - visible.begin());
  DrawInstances(all.first(opaqueCount), false);
  if (camera.clearFlags == CameraClear::Skybox) {
    glDisable(GL_CULL_FACE);
    glDepthMask(GL_FALSE);
    glUseProgram(skyProgram.id);
    glUniformMatrix4fv(skyProgram.invViewProj, 1, GL_FALSE, glm::value_ptr(glm::inverse(viewProj)));
    glUniform3fv(skyProgram.top, 1, glm::value_ptr(Rgb(s.skyTopColor)));
    glUniform3fv(skyProgram.horizon, 1, glm::value_ptr(Rgb(s.skyHorizonColor)));
    glUniform3fv(skyProgram.bottom, 1, glm::value_ptr(Rgb(s.skyBottomColor)));
    glBindVertexArray(emptyVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    DrawCall();
    glBindVertexArray(0);
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
    glUseProgram(meshProgram.id);
  }
  DrawInstances(all.subspan(opaqueCount), false);

  DrawParticles(camera, lighting, scene);
  glDisable(GL_SCISSOR_TEST);
}

void RenderModule::Impl::DrawParticles(const Camera& camera, const FrameLighting& lighting,
                                       Scene& scene) {
  const Transform& ct = camera.GetTransform();
  const glm::vec3 eye = ct.Position();
  const glm::vec3 forward = ct.Forward();
  std::vector<Sorted>& order = particleOrder;
  std::vector<float>& unsorted = particleScratch;
  order.clear();
  unsorted.clear();
  for (ParticleSystem* system : scene.Enabled<ParticleSystem>()) {
    if (!camera.cullingMask.Contains(system->Owner().Layer())) continue;
    const float look = system->look == ParticleLook::Disc ? 1.0f : 0.0f;
    for (const Particle& p : system->Particles()) {
      const glm::vec3 pos = system->WorldPosition(p);
      const glm::vec4 color = system->CurrentColor(p);
      order.push_back({glm::dot(pos - eye, forward), unsorted.size()});
      unsorted.insert(unsorted.end(),
                      {pos.x, pos.y, pos.z, system->CurrentSize(p), color.r, color.g, color.b,
                       color.a, glm::radians(p.rotation), look, 0.0f, 0.0f});
    }
  }
  if (order.empty()) return;
  std::sort(order.begin(), order.end(),
            [](const Sorted& a, const Sorted& b) { return a.depth > b.depth; });
  particleData.resize(order.size() * kParticleFloats);
  for (std::size_t i = 0; i < order.size(); ++i) {
    std::memcpy(particleData.data() + i * kParticleFloats, unsorted.data() + order[i].offset,
                kParticleFloats * sizeof(float));
  }
  glBindBuffer(GL_ARRAY_BUFFER, particleBuffer);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(particleData.size() * sizeof(float)),
               particleData.data(), GL_STREAM_DRAW);
  glUseProgram(particleProgram.id);
  glUniformMatrix4fv(particleProgram.viewProj, 1, GL_FALSE,
                     glm::value_ptr(camera.ViewProjection()));
  glUniform3fv(particleProgram.right, 1, glm::value_ptr(ct.Right()));
  glUniform3fv(particleProgram.up, 1, glm::value_ptr(ct.Up()));
  glUniform3fv(particleProgram.cameraPos, 1, glm::value_ptr(eye));
  const Environment& s = lighting.settings;
  glUniform3fv(particleProgram.fogColor, 1, glm::value_ptr(Rgb(s.fogColor)));
  glUniform3f(particleProgram.fog, s.fogStart, 1.0f / std::max(s.fogEnd - s.fogStart, 1e-3f),
              s.fog ? 1.0f : 0.0f);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glDepthMask(GL_FALSE);
  glBindVertexArray(particleVao);
  glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, static_cast<GLsizei>(order.size()));
  DrawCall();
  stats.particles += static_cast<int>(order.size());
  glBindVertexArray(0);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  glEnable(GL_CULL_FACE);
}

void RenderModule::Impl::DrawUi(glm::ivec2 size) {
  PaintOverlay(size);
  const auto& quads = uiList.Quads();
  if (quads.empty()) return;
  stats.uiQuads = static_cast<int>(quads.size());

  glViewport(Screen::Origin().x, Screen::Origin().y, size.x, size.y);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glUseProgram(uiProgram.id);
  glUniform2f(uiProgram.screen, static_cast<float>(size.x), static_cast<float>(size.y));
  glBindVertexArray(uiVao);

  std::size_t start = 0;
  while (start < quads.size()) {
    // Gather quads while at most kUiTextureSlots different textures are in use.
    std::array<TextureId, kUiTextureSlots> slots{};
    int used = 0;
    uiVertices.clear();
    uiIndices.clear();
    std::size_t end = start;
    for (; end < quads.size(); ++end) {
      const UiQuad& q = quads[end];
      int slot = -1;
      for (int i = 0; i < used; ++i) {
        if (slots[i] == q.texture) slot = i;
      }
      if (slot < 0) {
        if (used == kUiTextureSlots) break;
        slots[used] = q.texture;
        slot = used++;
      }
      const auto base = static_cast<std::uint32_t>(uiVertices.size() / kUiFloats);
      for (int c = 0; c < 4; ++c) {
        uiVertices.insert(uiVertices.end(),
                          {q.corners[c].x, q.corners[c].y, q.uvs[c].x, q.uvs[c].y, q.color.r,
                           q.color.g, q.color.b, q.color.a, static_cast<float>(slot)});
      }
      uiIndices.insert(uiIndices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
    for (int i = 0; i < used; ++i) {
      glActiveTexture(GL_TEXTURE0 + i);
      glBindTexture(GL_TEXTURE_2D, Texture(slots[i]));
    }
    glBindBuffer(GL_ARRAY_BUFFER, uiVbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(uiVertices.size() * sizeof(float)),
                 uiVertices.data(), GL_STREAM_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(uiIndices.size() * sizeof(std::uint32_t)),
                 uiIndices.data(), GL_STREAM_DRAW);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(uiIndices.size()), GL_UNSIGNED_INT, nullptr);
    DrawCall();
    start = end;
  }
  glBindVertexArray(0);
  glActiveTexture(GL_TEXTURE0);
  glDisable(GL_BLEND);
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_CULL_FACE);
}

void RenderModule::Impl::DrawFrame() {
  Sdl().SDL_GL_MakeCurrent(window, context);
  int w = 0;
  int h = 0;
  Sdl().SDL_GL_GetDrawableSize(window, &w, &h);
  const int windowWidth = w;
  glm::ivec2 origin(0);
  if (options.letterbox && options.width > 0 && options.height > 0 &&
      static_cast<long>(w) * options.height > static_cast<long>(h) * options.width) {
    // Wider than the picture: bars left and right.
    const int inner =
        std::max(1, static_cast<int>(static_cast<long>(h) * options.width / options.height));
    origin.x = (w - inner) / 2;
    w = inner;
  }
  Screen::SetOrigin(origin.x, origin.y);
  Screen::SetSize(w, h);
  stats = {};

  // Free the GL side of textures that left the store.
  if (textureStoreVersion != render_detail::TextureStoreVersion()) {
    textureStoreVersion = render_detail::TextureStoreVersion();
    for (auto it = textures.begin(); it != textures.end();) {
      if (render_detail::FindTexture(it->first) == nullptr) {
        glDeleteTextures(1, &it->second.name);
        it = textures.erase(it);
      } else {
        ++it;
      }
    }
  }

  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, windowWidth, h);
  glDisable(GL_SCISSOR_TEST);
  glDepthMask(GL_TRUE);
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  // The view mirrors z (the world's +z forward is GL's -z), so outward faces wind clockwise.
  glFrontFace(GL_CW);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

  drewScene = false;
  if (Engine* engine = Engine::CurrentOrNull()) {
    Scene& scene = engine->ActiveScene();
    const std::vector<Camera*> cameras = Camera::AllInDrawOrder();
    drewScene = !cameras.empty();
    if (drewScene) {
      CollectItems(scene);
      const FrameLighting lighting = CollectLighting(scene);
      glm::mat4 lightVp(1.0f);
      float texelWorld = 0.0f;
      if (lighting.shadows && lighting.shadowStrength > 0.0f) {
        const Camera* main = Camera::Main();
        lightVp = ShadowPass(main ? *main : *cameras.front(), lighting, texelWorld);
      }
      for (const Camera* camera : cameras) {
        DrawCamera(*camera, lighting, lightVp, texelWorld, scene);
      }
    }
  }
  DrawUi({w, h});
  ThrottleFrames();
}

void RenderModule::Impl::ThrottleFrames() {
  // The driver may queue frames without bound when nothing presents them (an offscreen
  // surface, no shadow map that the next frame must wait for), and each queued frame keeps the
  // buffers it uploaded. Hand this frame over, then wait until the one before it is done: at
  // most one frame stays in flight, as a presenting swap chain would allow.
  GLsync done = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
  glFlush();
  if (frameFence) {
    constexpr GLuint64 kSecond = 1000000000;
    glClientWaitSync(frameFence, GL_SYNC_FLUSH_COMMANDS_BIT, kSecond);
    glDeleteSync(frameFence);
  }
  frameFence = done;
}

RenderModule::RenderModule(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
RenderModule::~RenderModule() = default;

std::unique_ptr<RenderModule> RenderModule::Create(const RenderOptions& options,
                                                   std::string& error) {
  auto impl = std::make_unique<Impl>();
  impl->options = options;
  if (!impl->Open(error)) return nullptr;
  for (const std::string& line : impl->warnings) Log::Warning(line);
  impl->warnings.clear();
  return std::unique_ptr<RenderModule>(new RenderModule(std::move(impl)));
}

std::unique_ptr<RenderModule> RenderModule::CreateInBackground(const RenderOptions& options) {
  auto impl = std::make_unique<Impl>();
  impl->options = options;
  impl->OpenInBackground();
  return std::unique_ptr<RenderModule>(new RenderModule(std::move(impl)));
}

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
  if (phase != FramePhase::Render) return;
  if (!impl_->ReadyToDraw()) return;
  impl_->DrawFrame();
  Sdl().SDL_GL_SwapWindow(impl_->window);
  const Uint64 now = Sdl().SDL_GetPerformanceCounter();
  const auto frequency = static_cast<float>(Sdl().SDL_GetPerformanceFrequency());
  if (impl_->lastPresent != 0) {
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

void RenderModule::RenderFrame() {
  if (impl_->Join()) impl_->DrawFrame();
}

void RenderModule::WaitForGpu() {
  if (impl_->Join()) glFinish();
}

Image RenderModule::ReadScreen() {
  if (!impl_->Join()) return {};
  impl_->DrawFrame();
  Image image;
  const glm::ivec2 size = Screen::Size();
  image.width = size.x;
  image.height = size.y;
  image.rgba.resize(static_cast<std::size_t>(size.x) * size.y * 4);
  std::vector<std::uint8_t> bottomUp(image.rgba.size());
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(Screen::Origin().x, Screen::Origin().y, size.x, size.y, GL_RGBA, GL_UNSIGNED_BYTE,
               bottomUp.data());
  const std::size_t row = static_cast<std::size_t>(size.x) * 4;
  for (int y = 0; y < size.y; ++y) {
    std::memcpy(image.rgba.data() + y * row, bottomUp.data() + (size.y - 1 - y) * row, row);
  }
  for (std::size_t i = 3; i < image.rgba.size(); i += 4) image.rgba[i] = 255;
  return image;
}

// Debian's stb library exports the in-memory encoder; its header declares it only inside the
// implementation.
extern "C" unsigned char* stbi_write_png_to_mem(const unsigned char* pixels, int stride_bytes,
                                                int x, int y, int n, int* out_len);

bool RenderModule::CaptureScreenshot(const std::string& path) {
  const Image image = ReadScreen();
  if (image.width <= 0 || image.height <= 0) {
    Log::Error("screenshot: could not write {}: nothing is rendered", path);
    return false;
  }
  int size = 0;
  unsigned char* png = stbi_write_png_to_mem(image.rgba.data(), image.width * 4, image.width,
                                             image.height, 4, &size);
  std::string why = "the picture could not be encoded";
  const bool written =
      png != nullptr && WriteWholeFile(path,
                                       std::string_view(reinterpret_cast<const char*>(png),
                                                        static_cast<std::size_t>(size)),
                                       why);
  std::free(png);
  if (!written) {
    Log::Error("screenshot: could not write {}: {}", path, why);
    return false;
  }
  Log::Info("screenshot: wrote {} ({}x{})", path, image.width, image.height);
  return true;
}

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
  return (Sdl().SDL_GetWindowFlags(impl_->window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
}

RenderModule* InstallRenderer(Engine& engine, std::unique_ptr<RenderModule> opening) {
  RenderModule* raw = opening.get();
  engine.AddModule(std::move(opening));
  return raw;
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
  Log::Info("renderer: {}", module->Description());
  RenderModule* raw = module.get();
  engine.AddModule(std::move(module));
  return raw;
}

}  // namespace duckrail
