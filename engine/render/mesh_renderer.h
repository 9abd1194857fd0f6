// MeshRenderer: draws one built-in mesh on its object with a material, optionally overridden
// by a per-renderer property block.
#pragma once

#include <memory>

#include <glm/glm.hpp>

#include "engine/core/component.h"
#include "engine/render/material.h"
#include "engine/render/mesh_data.h"

namespace duckrail {

/// Draws a built-in mesh with the object's transform.
class MeshRenderer : public Component {
 public:
  /// Which built-in mesh.
  PrimitiveShape mesh = PrimitiveShape::Box;
  /// One normal per triangle (the faceted low-poly look) for round shapes.
  bool flatShading = false;
  /// Segments around round shapes (0 = the default).
  int segments = 0;
  /// Whether the mesh casts a shadow from the directional light.
  bool castShadows = true;
  /// The material as assigned; may be shared with other renderers. Null draws white.
  std::shared_ptr<Material> sharedMaterial;

  /// The renderer's own material: on first use a copy of the shared one is made for this
  /// renderer alone, so changing it changes only this renderer.
  Material& GetMaterial();
  /// Assigns a (possibly shared) material; the renderer stops owning a copy.
  void SetSharedMaterial(std::shared_ptr<Material> material);

  /// Replaces the renderer's property block (a copy is kept).
  void SetPropertyBlock(const MaterialPropertyBlock& block);
  /// Copies the renderer's property block into `block` (empty when none was set).
  void GetPropertyBlock(MaterialPropertyBlock& block) const;
  /// True when a non-empty property block is set.
  bool HasPropertyBlock() const { return !block_.IsEmpty(); }

  /// The colour drawn: the property block's "_Color" if set, else the material's.
  glm::vec4 EffectiveColor() const;
  /// The emission drawn ("_EmissionColor" of the block, else of the material).
  glm::vec4 EffectiveEmission() const;
  /// True when the material is unlit.
  bool IsUnlit() const { return sharedMaterial && sharedMaterial->unlit; }

  /// The mesh drawn (built on first use).
  const MeshData& Mesh() const;

 private:
  bool ownsMaterial_ = false;
  MaterialPropertyBlock block_;
  mutable const MeshData* meshCache_ = nullptr;
  mutable PrimitiveShape cachedShape_ = PrimitiveShape::Box;
  mutable bool cachedFlat_ = false;
  mutable int cachedSegments_ = -1;
};

}  // namespace duckrail
