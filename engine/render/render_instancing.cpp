// Instancing: the scene's mesh renderers become draw items, and each mesh kind is drawn in
// one instanced call.

#include "engine/render/gl.h"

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

// A shape added to the enum counts as round unless it is excluded here, and is then faceted in the
// shader and given the coarse shadow mesh.
bool IsRound(PrimitiveShape shape) {
  return shape != PrimitiveShape::Box && shape != PrimitiveShape::Plane &&
         shape != PrimitiveShape::Quad;
}

}  // namespace

// Returns the cached GPU mesh, building it when it is missing or holds too few copies. The number
// of copies only grows, so batches already cut from a smaller build stay valid. The cache goes by
// `mesh.key`: changed vertices under the same key do not by themselves cause an upload.
GpuMesh& RenderModule::Impl::Mesh(const MeshData& mesh, std::size_t wanted) {
  GpuMesh& gpu = meshes[mesh.key];
  const auto vertices = static_cast<int>(mesh.positions.size());
  // A power of two at or above the copies wanted, so that a run that grows a little does not
  // make the mesh again; within the batch and a budget of vertices (16-bit indices).
  int copies = 1;
  while (static_cast<std::size_t>(copies) < wanted && copies < instanceBatch) copies *= 2;
  // With 1000 vertices, a batch of 128 and 100 wanted, the loop gives 128 and the budget cuts it
  // to 65536 / 1000 = 65, so the caller draws 65 and then 35. A mesh over the budget still gets
  // one copy.
  copies =
      std::min({copies, instanceBatch, std::max(1, kCopyVertexBudget / std::max(1, vertices))});
  if (gpu.vao && gpu.copies >= copies) return gpu;

  copyVertices.clear();
  copyVertices.reserve(static_cast<std::size_t>(vertices) * copies * kCopyVertexFloats);
  for (int k = 0; k < copies; ++k) {
    for (int i = 0; i < vertices; ++i) {
      const glm::vec3& p = mesh.positions[i];
      const glm::vec3& n = mesh.normals[i];
      copyVertices.insert(copyVertices.end(),
                          {p.x, p.y, p.z, n.x, n.y, n.z, static_cast<float>(k)});
    }
  }
  // The highest index is vertices * copies - 1, so 65536 vertices still fit in 16 bits; only a
  // single copy of a larger mesh takes 32.
  const bool shortIndices = static_cast<long>(vertices) * copies <= 65536;
  const std::size_t indexBytes = shortIndices ? sizeof(std::uint16_t) : sizeof(std::uint32_t);
  copyIndices.resize(mesh.indices.size() * copies * indexBytes);
  std::size_t at = 0;
  for (int k = 0; k < copies; ++k) {
    // Shifts the indices to the copy's own vertices: with 24 vertices, index 5 of copy 2 becomes
    // 53.
    const auto base = static_cast<std::uint32_t>(k * vertices);
    for (const std::uint32_t index : mesh.indices) {
      if (shortIndices) {
        const auto i = static_cast<std::uint16_t>(index + base);
        std::memcpy(copyIndices.data() + at, &i, sizeof(i));
      } else {
        const std::uint32_t i = index + base;
        std::memcpy(copyIndices.data() + at, &i, sizeof(i));
      }
      at += indexBytes;
    }
  }

  if (!gpu.vao) {
    glGenVertexArrays(1, &gpu.vao);
    glGenBuffers(1, &gpu.vbo);
    glGenBuffers(1, &gpu.ibo);
  }
  // The vertex array records the attribute pointers and the index buffer binding, so it is bound
  // before both and released at the end, or a later index buffer binding would change this mesh.
  glBindVertexArray(gpu.vao);
  glBindBuffer(GL_ARRAY_BUFFER, gpu.vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(copyVertices.size() * sizeof(float)),
               copyVertices.data(), GL_STATIC_DRAW);
  const GLsizei stride = kCopyVertexFloats * sizeof(float);
  const int sizes[3] = {3, 3, 1};
  std::uintptr_t offset = 0;
  for (int a = 0; a < 3; ++a) {
    glEnableVertexAttribArray(a);
    glVertexAttribPointer(a, sizes[a], GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offset));
    offset += sizes[a] * sizeof(float);
  }
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gpu.ibo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(copyIndices.size()),
               copyIndices.data(), GL_STATIC_DRAW);
  glBindVertexArray(0);
  gpu.indexCount = static_cast<GLsizei>(mesh.indices.size());
  gpu.indexType = shortIndices ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT;
  gpu.copies = copies;
  return gpu;
}

// Uploads a texture on first use and again when its record's version changes; unknown ids fall
// back to white. A cached texture is returned without being bound, so callers must bind the name
// themselves.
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
  // No mipmaps are uploaded, and GL's default minifying filter needs them: without this line the
  // texture would be incomplete.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  gpu.version = record->version;
  return gpu.name;
}

// Rebuilds `items` from the enabled mesh renderers. Items point at mesh data rather than own it,
// so that data must outlive the frame's draws.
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
      // Each normal column takes four floats, which leaves the fourth of each free; the first of
      // these, f[19], carries the faceted flag and so is set after this loop has zeroed it.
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
    // The largest axis scale keeps the bounding sphere large enough under uneven scaling: a radius
    // of 1 scaled by (1, 2, 3) becomes 3.
    const float scale =
        std::max({glm::length(glm::vec3(model[0])), glm::length(glm::vec3(model[1])),
                  glm::length(glm::vec3(model[2]))});
    item.radius = mesh.boundingRadius * scale;
    item.layer = r->Owner().Layer();
    item.castShadows = r->castShadows;
    item.transparent = color.a < 0.999f;
  }
}

// Draws the list in its given order, merging only neighbours, so the caller should place items of
// one mesh and look side by side. The shadow pass binds no program here: the caller's must be
// current.
void RenderModule::Impl::DrawInstances(std::span<const DrawItem* const> list, bool shadowPass) {
  if (list.empty()) return;
  const auto meshOf = [shadowPass](const DrawItem* item) {
    return shadowPass ? item->shadowMesh : item->mesh;
  };
  // The camera pass draws the faceted instances of a mesh with the faceted program.
  const auto sameRun = [&](const DrawItem* a, const DrawItem* b) {
    return meshOf(a) == meshOf(b) && a->transparent == b->transparent &&
           (shadowPass || a->Faceted() == b->Faceted());
  };
  // Each run of one mesh and look becomes as few batches as its copies allow; every batch's
  // instances start at the block alignment, and a whole block can be bound at the last one.
  batches.clear();
  const std::size_t alignment = static_cast<std::size_t>(uniformAlignment) / sizeof(float);
  std::size_t floats = 0;
  for (std::size_t start = 0; start < list.size();) {
    std::size_t end = start + 1;
    while (end < list.size() && sameRun(list[end], list[start])) ++end;
    // Batches keep a pointer to this entry, which later calls to Mesh leave valid because an
    // unordered_map does not move its elements when it grows.
    const GpuMesh& gpu = Mesh(*meshOf(list[start]), end - start);
    for (std::size_t first = start; first < end;) {
      const std::size_t count = std::min(static_cast<std::size_t>(gpu.copies), end - first);
      // Rounds up to the alignment. At 256 bytes, or 64 floats, a batch of 3 instances ends at
      // float 108 and the next starts at 128.
      floats = (floats + alignment - 1) / alignment * alignment;
      batches.push_back({&gpu, first, count, floats});
      floats += count * kInstanceFloats;
      first += count;
    }
    start = end;
  }
  const std::size_t blockFloats = static_cast<std::size_t>(instanceBlockBytes) / sizeof(float);
  // Every bind covers a full block however few instances it holds. The last batch has the highest
  // offset, so room for its block is room for all of them.
  instanceData.resize(std::max(floats, batches.back().offset + blockFloats));
  for (const MeshBatch& batch : batches) {
    for (std::size_t i = 0; i < batch.count; ++i) {
      std::memcpy(instanceData.data() + batch.offset + i * kInstanceFloats,
                  list[batch.first + i]->instance.data(), kInstanceFloats * sizeof(float));
    }
  }
  glBindBuffer(GL_UNIFORM_BUFFER, instanceBuffer);
  // Giving the buffer new storage on each call leaves draws already queued from an earlier call
  // with the data they were issued with.
  glBufferData(GL_UNIFORM_BUFFER, static_cast<GLsizeiptr>(instanceData.size() * sizeof(float)),
               instanceData.data(), GL_STREAM_DRAW);

  GLuint program = 0;
  bool blending = false;
  for (const MeshBatch& batch : batches) {
    const DrawItem* head = list[batch.first];
    if (!shadowPass) {
      const GLuint wanted = head->Faceted() ? facetedProgram.id : meshProgram.id;
      if (wanted != program) glUseProgram(wanted);
      program = wanted;
    }
    const bool transparent = head->transparent && !shadowPass;
    // Assumes blending is off and depth writes are on at entry, and touches GL only when that
    // changes. Transparent instances are depth tested but write no depth, so they do not hide what
    // is drawn after them.
    if (transparent != blending) {
      if (transparent) {
        glEnable(GL_BLEND);
      } else {
        glDisable(GL_BLEND);
      }
      glDepthMask(transparent ? GL_FALSE : GL_TRUE);
      blending = transparent;
    }
    glBindVertexArray(batch.gpu->vao);
    glBindBufferRange(GL_UNIFORM_BUFFER, kInstanceBinding, instanceBuffer,
                      static_cast<GLintptr>(batch.offset * sizeof(float)), instanceBlockBytes);
    // Draws only the first `count` copies: 5 instances of a 36-index mesh take 180 indices, even
    // if 8 copies are stored.
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(batch.gpu->indexCount * batch.count),
                   batch.gpu->indexType, nullptr);
    DrawCall();
    stats.meshInstances += static_cast<int>(batch.count);
  }
  // Depth writes must come back on, since a later depth clear obeys the mask too.
  if (blending) {
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
  }
  glBindVertexArray(0);
}

}  // namespace duckrail
