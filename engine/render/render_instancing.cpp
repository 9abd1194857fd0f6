// Instancing: the scene's mesh renderers become draw items, and each mesh kind is drawn in
// one instanced call.

#include <epoxy/gl.h>

#include <algorithm>
#include <cstring>
#include <span>

#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/render/canvas_draw.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_local.h"
#include "engine/render/texture_store_local.h"

namespace duckrail {

using namespace render_detail;

namespace {

bool IsRound(PrimitiveShape shape) {
  return shape != PrimitiveShape::Box && shape != PrimitiveShape::Plane &&
         shape != PrimitiveShape::Quad;
}

}  // namespace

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
    // The camera pass draws the faceted instances of a mesh with the faceted program.
    const auto sameRun = [&](const DrawItem* a, const DrawItem* b) {
      return meshOf(a) == meshOf(b) && a->transparent == b->transparent &&
             (shadowPass || a->Faceted() == b->Faceted());
    };
    while (end < list.size() && sameRun(list[end], list[start])) ++end;
    if (!shadowPass) glUseProgram(list[start]->Faceted() ? facetedProgram.id : meshProgram.id);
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

}  // namespace duckrail
