/*
 * Resolves what a renderer draws: colour and emission, taken from the property block first and the
 * material second, and the mesh, taken from the shared primitive meshes. GetMaterial copies a
 * material before handing it out for changes, and SetSharedMaterial ends that ownership, so the
 * next GetMaterial copies again.
 */
#include "engine/render/mesh_renderer.h"

namespace duckrail {

Material& MeshRenderer::GetMaterial() {
  if (!ownsMaterial_) {
    sharedMaterial =
        sharedMaterial ? std::make_shared<Material>(*sharedMaterial) : std::make_shared<Material>();
    ownsMaterial_ = true;
  }
  return *sharedMaterial;
}

void MeshRenderer::SetSharedMaterial(std::shared_ptr<Material> material) {
  sharedMaterial = std::move(material);
  ownsMaterial_ = false;
}

void MeshRenderer::SetPropertyBlock(const MaterialPropertyBlock& block) {
  block_ = block;
}

void MeshRenderer::GetPropertyBlock(MaterialPropertyBlock& block) const {
  block = block_;
}

glm::vec4 MeshRenderer::EffectiveColor() const {
  if (block_.HasColor(kColorProperty)) return block_.GetColor(kColorProperty);
  return sharedMaterial ? sharedMaterial->GetColor(kColorProperty) : glm::vec4(1.0f);
}

glm::vec4 MeshRenderer::EffectiveEmission() const {
  if (block_.HasColor(kEmissionProperty)) return block_.GetColor(kEmissionProperty);
  return sharedMaterial ? sharedMaterial->GetColor(kEmissionProperty) : glm::vec4(0.0f);
}

const MeshData& MeshRenderer::Mesh() const {
  // The three fields are public and change without a setter, so each call compares them with the
  // values the pointer was fetched for.
  if (meshCache_ == nullptr || cachedShape_ != mesh || cachedFlat_ != flatShading ||
      cachedSegments_ != segments) {
    meshCache_ = GetPrimitiveMesh(mesh, flatShading, segments);
    cachedShape_ = mesh;
    cachedFlat_ = flatShading;
    cachedSegments_ = segments;
  }
  return *meshCache_;
}

}  // namespace duckrail
