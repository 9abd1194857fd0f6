// The inside of the renderer: GL objects, programs and per-frame draw data shared by the
// render module's .cpp files (window and context, instancing, shadows, passes, UI, screenshots).
// Only the render module's .cpp files include this header.
#pragma once

#include "engine/render/gl.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <span>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

#include "engine/media/sdl_library.h"
#include "engine/render/camera.h"
#include "engine/render/canvas_draw.h"
#include "engine/render/lighting.h"
#include "engine/render/mesh_data.h"
#include "engine/render/render_module.h"
#include "engine/render/shaders_local.h"

namespace duckrail {
namespace render_detail {

using render_detail::kUiTextureSlots;
// Floats per mesh instance: model matrix, normal matrix columns, colour, emission + unlit.
constexpr int kInstanceFloats = 16 + 12 + 4 + 4;
// Instances one draw holds at most.
constexpr int kMaxInstanceBatch = 128;
// Floats per vertex of a mesh's copies: position, normal, the copy's number.
constexpr int kCopyVertexFloats = 3 + 3 + 1;
// Vertices of all the copies of one mesh at most (their indices fit in 16 bits).
constexpr int kCopyVertexBudget = 65536;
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

// A mesh on the GPU as `copies` copies of itself, each vertex carrying its copy's number, so
// that one draw shows that many instances: software GL (SwiftShader, llvmpipe) pays for every
// instance of an instanced draw nearly as for a draw of its own, and for a batch's copies only
// as for their triangles.
struct GpuMesh {
  GLuint vao = 0;
  GLuint vbo = 0;
  GLuint ibo = 0;
  GLsizei indexCount = 0;  // of one copy
  GLenum indexType = GL_UNSIGNED_INT;
  int copies = 0;
};

// One draw of a run of instances of one mesh: where its instances start in the frame's
// instance data (in floats, at the block alignment) and how many it shows.
struct MeshBatch {
  const GpuMesh* gpu;
  std::size_t first;  // in the list drawn
  std::size_t count;
  std::size_t offset;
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
  /// Faceted in the shader (the flag rides in the instance data for the vertex layout).
  bool Faceted() const { return instance[19] > 0.5f; }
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

inline std::array<Plane, 6> FrustumPlanes(const glm::mat4& m) {
  const glm::mat4 t = glm::transpose(m);
  std::array<Plane, 6> planes = {t[3] + t[0], t[3] - t[0], t[3] + t[1],
                                 t[3] - t[1], t[3] + t[2], t[3] - t[2]};
  for (Plane& p : planes) p /= glm::length(glm::vec3(p));
  return planes;
}

inline bool SphereVisible(const std::array<Plane, 6>& planes, const glm::vec3& c, float r) {
  for (const Plane& p : planes) {
    if (glm::dot(glm::vec3(p), c) + p.w < -r) return false;
  }
  return true;
}

/// The colour without its alpha.
inline glm::vec3 Rgb(const glm::vec4& c) {
  return glm::vec3(c);
}

}  // namespace render_detail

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

  using MeshProgram = render_detail::MeshProgram;
  using ShadowProgram = render_detail::ShadowProgram;
  using SkyProgram = render_detail::SkyProgram;
  using ParticleProgram = render_detail::ParticleProgram;
  using UiProgram = render_detail::UiProgram;
  using GpuMesh = render_detail::GpuMesh;
  using GpuTexture = render_detail::GpuTexture;
  using DrawItem = render_detail::DrawItem;
  using FrameLighting = render_detail::FrameLighting;

  MeshProgram meshProgram;
  MeshProgram facetedProgram;  // the same, each pixel faceted
  ShadowProgram shadowProgram;
  SkyProgram skyProgram;
  ParticleProgram particleProgram;
  UiProgram uiProgram;

  GLuint instanceBuffer = 0;
  // Instances one draw holds (the copies of a mesh at most) and the bytes of their block.
  int instanceBatch = 1;
  GLsizeiptr instanceBlockBytes = 0;
  GLint uniformAlignment = 256;
  GLuint particleBuffer = 0;
  GLuint particleIndices = 0;
  std::size_t particleIndexCapacity = 0;  // particles the index buffer holds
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
  // What the map was last drawn from: the light's view, the rectangle, each caster's mesh and
  // model matrix (empty: not drawn yet).
  std::vector<float> shadowKey;
  std::vector<float> nextShadowKey;
  GLsync frameFence = nullptr;

  std::unordered_map<int, GpuMesh> meshes;
  std::unordered_map<TextureId, GpuTexture> textures;
  std::uint64_t textureStoreVersion = 0;

  std::vector<std::pair<int, OverlayPainter>> painters;
  int nextPainterId = 1;
  UiDrawList uiList;
  RenderStats stats;
  bool drawOnRequest = false;  // the render phase draws nothing (SetDrawOnRequest)
  bool drewScene = false;      // this frame drew through a camera
  bool sceneShown = false;     // a frame with a scene in it has been presented
  Uint64 lastPresent = 0;      // the performance counter after the last present
  float lastInterval = 0.0f;   // seconds between the last two presents

  // Per-frame scratch space, kept to avoid allocations.
  std::vector<DrawItem> items;
  std::vector<const DrawItem*> visible;
  std::vector<float> instanceData;
  std::vector<render_detail::MeshBatch> batches;
  std::vector<float> copyVertices;
  std::vector<std::uint8_t> copyIndices;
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

  /// The mesh on the GPU with `wanted` copies where the batch and the vertex budget allow.
  GpuMesh& Mesh(const MeshData& mesh, std::size_t wanted);
  GLuint Texture(TextureId id);
  void CollectItems(Scene& scene);
  FrameLighting CollectLighting(Scene& scene);
  glm::mat4 ShadowPass(const Camera& camera, const FrameLighting& lighting, float& texelWorld);
  void DrawCamera(const Camera& camera, const FrameLighting& lighting, const glm::mat4& lightVp,
                  float texelWorld, Scene& scene);
  void DrawInstances(std::span<const DrawItem* const> list, bool shadowPass);
  /// Sets the camera pass's uniforms of one mesh program.
  void SetMeshUniforms(const MeshProgram& program, const FrameLighting& lighting,
                       const glm::mat4& viewProj, const glm::mat4& lightVp, const glm::vec3& eye,
                       float texelWorld);
  void DrawParticles(const Camera& camera, const FrameLighting& lighting, Scene& scene);
  void DrawUi(glm::ivec2 size);
  void DrawCall() { ++stats.drawCalls; }
};

}  // namespace duckrail
