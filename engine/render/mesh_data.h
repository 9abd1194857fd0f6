// The built-in meshes: box, sphere, capsule, cylinder, cone, plane and quad, generated once
// and shared. Plain vertex data with no GL, so physics can build convex hulls from it.
//
// Sizes (object space, centred on the origin unless said):
//   Box       1 × 1 × 1.
//   Sphere    diameter 1.
//   Capsule   height 2 along y, radius 0.5.
//   Cylinder  height 2 along y, radius 0.5, capped.
//   Cone      height 1 along y (base at y = -0.5, tip at y = +0.5), base radius 0.5.
//   Plane     10 × 10 in the x-z plane, facing +y.
//   Quad      1 × 1 in the x-y plane, facing -z (towards a camera looking along +z).
// Triangles wind so that cross(b - a, c - a) points out of the surface.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

namespace duckrail {

/// The kinds of built-in mesh.
enum class PrimitiveShape { Box, Sphere, Capsule, Cylinder, Cone, Plane, Quad };

/// Triangle mesh data in object space.
struct MeshData {
  /// The mesh's name ("Sphere", "Sphere (flat)", "Sphere 24"...).
  std::string name;
  std::vector<glm::vec3> positions;
  std::vector<glm::vec3> normals;
  /// Three indices per triangle.
  std::vector<std::uint32_t> indices;
  glm::vec3 boundsMin{0.0f};
  glm::vec3 boundsMax{0.0f};
  /// A small number unique to each shared mesh (0 for meshes built outside the cache).
  int key = 0;

  /// The centre of the bounding box.
  glm::vec3 Center() const { return (boundsMin + boundsMax) * 0.5f; }
  /// The radius of the sphere around Center() that holds every vertex.
  float boundingRadius = 0.0f;
  int TriangleCount() const { return static_cast<int>(indices.size() / 3); }
};

/// The shape with this name ("Box", "Sphere", ... ; case-sensitive), or none.
std::optional<PrimitiveShape> ParsePrimitiveShape(std::string_view name);
/// The name of a shape.
std::string_view PrimitiveShapeName(PrimitiveShape shape);

/// Builds a fresh mesh. `flat` gives every triangle its own normal (the low-poly look);
/// `segments` sets the count around round shapes (0 = the default, 16; clamped to [3, 128]).
/// Box, plane and quad are always flat and ignore `segments`.
MeshData BuildPrimitiveMesh(PrimitiveShape shape, bool flat = false, int segments = 0);

/// The shared mesh of a shape, built on first use and kept for the whole run.
const MeshData* GetPrimitiveMesh(PrimitiveShape shape, bool flat = false, int segments = 0);
/// The shared mesh of a shape named as in ParsePrimitiveShape, or null for an unknown name.
const MeshData* GetPrimitiveMesh(std::string_view name, bool flat = false, int segments = 0);

/// Every shared mesh built so far (the renderer uploads them as they appear).
const std::vector<const MeshData*>& SharedMeshes();

}  // namespace duckrail
