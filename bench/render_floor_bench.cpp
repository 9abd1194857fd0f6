// The renderer against its floor, side by side in one run: a level played by the perfect bot
// and drawn offscreen at 540×960, and a minimal program that draws the same triangles in two
// passes (a depth-only pass into a 1024² shadow map, then one lit pass with one shadow lookup
// per pixel), on the same GL context.
//
// Frame cost is CPU time across every thread of the process (software GL runs the pixels on
// worker threads): for the game, a drawn frame's cost less the same frame played undrawn (the
// same seeded run played a second time). Counters: renderer_ms and floor_ms per frame, and
// their ratio. Run from the repository top.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <ctime>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "bench/level_session.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/render/camera.h"
#include "engine/render/lighting.h"
#include "engine/render/mesh_data.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_module.h"

namespace duckrail {
namespace {

// Compares the engine's renderer with a bare two-pass drawing of the same view, both in process
// CPU time. PlayedSeconds plays a level to a given moment and times a fixed number of frames,
// drawn or undrawn; the benchmark subtracts the undrawn run to leave the cost of drawing. After
// the drawn run, Floor copies the visible and shadow-casting geometry out of the final scene and
// redraws it as often in the session's GL context. Floor must therefore be built and destroyed
// while that session is alive.
constexpr int kFrames = 120;
// Shared by the depth texture's storage and the shadow pass viewport, which have to match for the
// pass to cover the whole map.
constexpr int kShadowSize = 1024;

// Adds up the CPU time of all threads, so the result can grow faster than wall time, while time
// spent asleep adds nothing. Only differences between two calls are meaningful.
double ProcessSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Floor bakes positions and normals into world space, so there is no model matrix here.
const char* const kFloorVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec3 aColor;
uniform mat4 uViewProj;
uniform mat4 uLightViewProj;
out vec3 vNormal;
out vec3 vColor;
out vec4 vLightPos;
void main() {
  vNormal = aNormal;
  vColor = aColor;
  vLightPos = uLightViewProj * vec4(aPosition, 1.0);
  gl_Position = uViewProj * vec4(aPosition, 1.0);
}
)";
// Light clip space runs from -1 to 1 and is mapped to the 0 to 1 range of the shadow map. The
// 0.0005 bias keeps surfaces from shadowing themselves; over the 160-unit depth range of the light
// box it equals 0.08 units. Brightness is 0.4 in shadow and up to 1.0 in light: a lit surface with
// a dot product of 0.5 gets 0.7.
const char* const kFloorFragment = R"(#version 330 core
in vec3 vNormal;
in vec3 vColor;
in vec4 vLightPos;
uniform vec3 uLightDir;
uniform sampler2DShadow uShadowMap;
layout(location = 0) out vec4 fragColor;
void main() {
  vec3 p = vLightPos.xyz / vLightPos.w * 0.5 + 0.5;
  float lit = texture(uShadowMap, vec3(p.xy, p.z - 0.0005));
  float direct = max(dot(normalize(vNormal), -uLightDir), 0.0) * lit;
  fragColor = vec4(vColor * (0.4 + 0.6 * direct), 1.0);
}
)";
const char* const kDepthVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
uniform mat4 uLightViewProj;
void main() { gl_Position = uLightViewProj * vec4(aPosition, 1.0); }
)";
// Nothing to compute: depth is written by the fixed part of the pipeline, and the target has no
// colour attachment.
const char* const kDepthFragment = R"(#version 330 core
void main() {}
)";

GLuint Program(const char* vs, const char* fs) {
  const GLuint program = glCreateProgram();
  for (auto [type, source] : {std::pair{GL_VERTEX_SHADER, vs}, std::pair{GL_FRAGMENT_SHADER, fs}}) {
    const GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    glAttachShader(program, shader);
    // An attached shader is only marked for deletion, so it lives on until the program is deleted
    // and needs no handle of its own.
    glDeleteShader(shader);
  }
  glLinkProgram(program);
  return program;
}

// Tests a bounding sphere against the six clip planes. The test is conservative: a sphere near a
// corner may pass though it lies outside, but one that touches the volume is not rejected.
bool InFrustum(const glm::mat4& viewProj, const glm::vec3& centre, float radius) {
  // Transposing makes the matrix rows available as columns; clip space demands -w <= x <= w, so
  // row 3 plus or minus another row gives a plane whose positive side is inside.
  const glm::mat4 t = glm::transpose(viewProj);
  const glm::vec4 planes[6] = {t[3] + t[0], t[3] - t[0], t[3] + t[1],
                               t[3] - t[1], t[3] + t[2], t[3] - t[2]};
  for (const glm::vec4& p : planes) {
    // The planes are not normalised, so the radius is scaled by the normal's length instead. With
    // an identity matrix the left plane is x + 1 >= 0: a sphere of radius 1 at x = -3 gives -2 <
    // -1 and is dropped, one at x = -1.5 gives -0.5 and is kept.
    if (glm::dot(glm::vec3(p), centre) + p.w < -radius * glm::length(glm::vec3(p))) return false;
  }
  return true;
}

/// The triangles of the scene's renderers that each pass can see, as they stand, in world space
/// (shared vertices, one index buffer per pass), and the two passes that draw them.
class Floor {
 public:
  // Needs a current GL context and a scene with a main camera. The matrices and geometry are taken
  // once, so later movement in the scene does not reach Draw.
  explicit Floor(Scene& scene) {
    const Camera& camera = *Camera::Main();
    viewProj_ = camera.ViewProjection();
    // Only the first enabled light counts; without one the default direction, straight down,
    // remains.
    for (Light* light : scene.Enabled<Light>()) {
      lightDir_ = glm::normalize(light->GetTransform().Forward());
      break;
    }
    // An orthographic box around the view up to the shadow distance, as seen from the sun.
    const glm::vec3 eye = camera.GetTransform().Position();
    const glm::vec3 centre = eye + camera.GetTransform().Forward() * 25.0f;
    // The centre lies 60 units in front of the light's eye, leaving 100 of the 160 units of depth
    // behind it. Z serves as the up vector because it must not be parallel to the light, and
    // lights here point mostly down.
    const glm::mat4 view = glm::lookAt(centre - lightDir_ * 60.0f, centre, glm::vec3(0, 0, 1));
    lightViewProj_ = glm::ortho(-30.0f, 30.0f, -30.0f, 30.0f, 0.0f, 160.0f) * view;

    std::vector<float> vertices;
    std::vector<std::uint32_t> lit;
    std::vector<std::uint32_t> cast;
    for (MeshRenderer* r : scene.Enabled<MeshRenderer>()) {
      // The false is passed whatever the renderer's own flatShading says.
      const MeshData& mesh = *GetPrimitiveMesh(r->mesh, false, r->segments);
      const glm::mat4 model = r->GetTransform().LocalToWorld();
      const glm::vec3 c = glm::vec3(model * glm::vec4(mesh.Center(), 1.0f));
      // The longest column of the model matrix is the largest axis scale, so the sphere still
      // encloses the mesh under uneven scaling: a scale of (4, 1, 10) multiplies the radius by 10.
      const float radius = mesh.boundingRadius * std::max({glm::length(glm::vec3(model[0])),
                                                           glm::length(glm::vec3(model[1])),
                                                           glm::length(glm::vec3(model[2]))});
      const bool seen = InFrustum(viewProj_, c, radius);
      // Casters are tested against the light's box rather than the view, since an object outside
      // the picture can still throw a shadow into it.
      const bool casts = r->castShadows && InFrustum(lightViewProj_, c, radius);
      if (!seen && !casts) continue;
      // Nine floats make a vertex, so 216 floats already stored mean that this mesh's index 0
      // becomes 24. It has to be read before the mesh's own vertices are appended.
      const auto base = static_cast<std::uint32_t>(vertices.size() / 9);
      // The inverse transpose keeps normals perpendicular to their surface under uneven scaling.
      const glm::mat3 normal = glm::transpose(glm::inverse(glm::mat3(model)));
      const glm::vec3 color = glm::vec3(r->EffectiveColor());
      for (std::size_t i = 0; i < mesh.positions.size(); ++i) {
        const glm::vec3 p = glm::vec3(model * glm::vec4(mesh.positions[i], 1.0f));
        const glm::vec3 n = glm::normalize(normal * mesh.normals[i]);
        vertices.insert(vertices.end(), {p.x, p.y, p.z, n.x, n.y, n.z, color.r, color.g, color.b});
      }
      for (std::uint32_t i : mesh.indices) {
        // Both passes index the same vertices, so a mesh that is seen and also casts is stored
        // once.
        if (seen) lit.push_back(base + i);
        if (casts) cast.push_back(base + i);
      }
      if (seen) triangles_ += mesh.TriangleCount();
    }
    litCount_ = static_cast<GLsizei>(lit.size());
    castCount_ = static_cast<GLsizei>(cast.size());
    glGenVertexArrays(1, &vao_);
    glGenBuffers(3, buffers_);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, buffers_[0]);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(float)),
                 vertices.data(), GL_STATIC_DRAW);
    for (int a = 0; a < 3; ++a) {
      glEnableVertexAttribArray(a);
      // Records the buffer bound at this moment in the vertex array. Position, normal and colour
      // start at bytes 0, 12 and 24 of a 36-byte vertex.
      glVertexAttribPointer(a, 3, GL_FLOAT, GL_FALSE, 9 * sizeof(float),
                            reinterpret_cast<void*>(a * 3 * sizeof(float)));
    }
    glBindVertexArray(0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers_[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(lit.size() * 4), lit.data(),
                 GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers_[2]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(cast.size() * 4), cast.data(),
                 GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glGenTextures(1, &shadowMap_);
    glBindTexture(GL_TEXTURE_2D, shadowMap_);
    // The null pointer only reserves storage; the first pass of Draw fills it.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, kShadowSize, kShadowSize, 0,
                 GL_DEPTH_COMPONENT, GL_FLOAT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Makes a lookup return the result of a depth comparison instead of the depth, as
    // sampler2DShadow requires; the linear filter can blend neighbouring results.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glGenFramebuffers(1, &fbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowMap_, 0);
    glDrawBuffer(GL_NONE);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    lit_ = Program(kFloorVertex, kFloorFragment);
    depth_ = Program(kDepthVertex, kDepthFragment);
  }
  // Needs the GL context that created the objects, which is why PlayedSeconds resets the floor
  // before its session ends.
  ~Floor() {
    glDeleteProgram(lit_);
    glDeleteProgram(depth_);
    glDeleteFramebuffers(1, &fbo_);
    glDeleteTextures(1, &shadowMap_);
    glDeleteBuffers(3, buffers_);
    glDeleteVertexArrays(1, &vao_);
  }
  /// Triangles of the lit pass.
  int Triangles() const { return triangles_; }

  // Sets the state it relies on itself, because the engine's renderer shares the context and may
  // have left other values. The depth pass comes first, since the lit pass samples its result.
  void Draw(glm::ivec2 size) {
    glDisable(GL_BLEND);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    // Must precede the clears: a depth clear writes nothing while the depth mask is off.
    glDepthMask(GL_TRUE);
    glBindVertexArray(vao_);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glViewport(0, 0, kShadowSize, kShadowSize);
    glClear(GL_DEPTH_BUFFER_BIT);
    glUseProgram(depth_);
    glUniformMatrix4fv(glGetUniformLocation(depth_, "uLightViewProj"), 1, GL_FALSE,
                       glm::value_ptr(lightViewProj_));
    // The element buffer binding belongs to the bound vertex array, so each pass selects its own
    // index list after binding it.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers_[2]);
    glDrawElements(GL_TRIANGLES, castCount_, GL_UNSIGNED_INT, nullptr);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, size.x, size.y);
    glClearColor(0.6f, 0.8f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glUseProgram(lit_);
    glUniformMatrix4fv(glGetUniformLocation(lit_, "uViewProj"), 1, GL_FALSE,
                       glm::value_ptr(viewProj_));
    glUniformMatrix4fv(glGetUniformLocation(lit_, "uLightViewProj"), 1, GL_FALSE,
                       glm::value_ptr(lightViewProj_));
    glUniform3fv(glGetUniformLocation(lit_, "uLightDir"), 1, glm::value_ptr(lightDir_));
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, shadowMap_);
    glUniform1i(glGetUniformLocation(lit_, "uShadowMap"), 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers_[1]);
    glDrawElements(GL_TRIANGLES, litCount_, GL_UNSIGNED_INT, nullptr);
    glBindVertexArray(0);
    // Blocks until the pixels are done, so that their cost falls inside the caller's timing.
    glFinish();
  }

 private:
  GLuint vao_ = 0, fbo_ = 0, shadowMap_ = 0, lit_ = 0, depth_ = 0;
  // In order: vertices, indices of the lit pass, indices of the shadow pass.
  GLuint buffers_[3] = {};
  GLsizei litCount_ = 0, castCount_ = 0;
  int triangles_ = 0;
  glm::mat4 viewProj_{1.0f}, lightViewProj_{1.0f};
  glm::vec3 lightDir_{0.0f, -1.0f, 0.0f};
};

/// A session played undrawn to the measured stretch; `frames` more frames timed, drawn or not.
double PlayedSeconds(int level, float warmUp, bool drawn, std::unique_ptr<Floor>* floor,
                     double* floorSeconds, int* triangles) {
  LevelSession session(level, BotKind::Perfect, "content", true);
  // A negative result signals failure; the caller tests for it, as a measured time cannot be below
  // zero.
  if (!session.ok) return -1.0;
  RenderModule* renderer = session.runner->GetEngine().GetModule<RenderModule>();
  if (!renderer) return -1.0;
  // The warm-up is played undrawn in both kinds of run, so only the frames after it can differ.
  renderer->SetDrawOnRequest(true);
  while (Time::Now() < warmUp && !session.AtTheEnd()) session.Frame();
  renderer->SetDrawOnRequest(!drawn);
  if (drawn) {
    session.Frame();  // the first drawn frame uploads the meshes
    renderer->WaitForGpu();
  } else {
    // Also plays one untimed frame, so that both runs time the same stretch of the game.
    session.Frame();
  }
  double spent = 0.0;
  for (int i = 0; i < kFrames; ++i) {
    const double start = ProcessSeconds();
    session.Frame();
    // The wait belongs to the timed span; otherwise pixel work on other threads could slip past
    // the second clock reading.
    if (drawn) renderer->WaitForGpu();
    spent += ProcessSeconds() - start;
  }
  // A caller that passes a floor must pass floorSeconds and triangles too, as only this pointer is
  // tested.
  if (floor) {
    *floor = std::make_unique<Floor>(session.runner->GetEngine().ActiveScene());
    const glm::ivec2 size = renderer->DrawableSize();
    (*floor)->Draw(size);
    // The Draw before this line was untimed and absorbs first-use costs, as the extra frame did
    // for the renderer.
    const double start = ProcessSeconds();
    for (int i = 0; i < kFrames; ++i) (*floor)->Draw(size);
    *floorSeconds = ProcessSeconds() - start;
    *triangles = (*floor)->Triangles();
    // The caller's pointer would outlive the session, so the GL objects are released here while
    // the renderer still exists.
    floor->reset();
  }
  return spent;
}

void BM_RendererAgainstFloor(benchmark::State& state) {
  const int level = static_cast<int>(state.range(0));
  const auto warmUp = static_cast<float>(state.range(1));
  double renderer = 0.0;
  double floorTotal = 0.0;
  int runs = 0;
  int triangles = 0;
  for (auto _ : state) {
    std::unique_ptr<Floor> floor;
    double floorSeconds = 0.0;
    const double drawn = PlayedSeconds(level, warmUp, true, &floor, &floorSeconds, &triangles);
    const double undrawn = PlayedSeconds(level, warmUp, false, nullptr, nullptr, nullptr);
    if (drawn < 0.0 || undrawn < 0.0) {
      state.SkipWithError("no GL context could be made, or the level did not load");
      return;
    }
    // With 3.0 s drawn and 0.6 s undrawn, 2.4 / 120 gives 0.02 s, or 20 ms a frame; a floor of 1.2
    // s gives 10 ms and a ratio of 2.
    renderer += (drawn - undrawn) / kFrames;
    floorTotal += floorSeconds / kFrames;
    ++runs;
    // Manual time is given in seconds; it makes the reported time the renderer's share rather than
    // the length of both playthroughs.
    state.SetIterationTime((drawn - undrawn) / kFrames);
  }
  state.counters["renderer_ms"] = 1000.0 * renderer / runs;
  state.counters["floor_ms"] = 1000.0 * floorTotal / runs;
  // Both sums cover the same runs, so the number of runs cancels out.
  state.counters["ratio"] = renderer / floorTotal;
  state.counters["triangles"] = triangles;
}

// Level and the game seconds played before the measured frames: level 1 in its first
// platforms' flight and at its boss, level 8 midway.
BENCHMARK(BM_RendererAgainstFloor)
    ->Args({1, 8})
    ->Args({1, 28})
    ->Args({8, 20})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace duckrail

BENCHMARK_MAIN();
