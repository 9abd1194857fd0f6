/*
 * Checks the geometry of the built-in shapes: their size, the way their triangles and normals
 * face, and the sharing of finished meshes. One table gives the expected bounds, and a single loop
 * walks each triangle of each shape in both shadings. The shared meshes are compared by address,
 * since the same request has to return the same object.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/mesh_data.h"

namespace duckrail::test {
namespace {

// The expected corners of a shape at scale one, before any object transform.
struct ShapeRow {
  PrimitiveShape shape;
  glm::vec3 boundsMin;
  glm::vec3 boundsMax;
};

// Capsule and cylinder are 2 tall and 1 wide, the plane is 10 by 10 with no height, and the quad
// has no depth.
const ShapeRow kShapes[] = {
    {PrimitiveShape::Box, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
    {PrimitiveShape::Sphere, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
    {PrimitiveShape::Capsule, {-0.5f, -1.0f, -0.5f}, {0.5f, 1.0f, 0.5f}},
    {PrimitiveShape::Cylinder, {-0.5f, -1.0f, -0.5f}, {0.5f, 1.0f, 0.5f}},
    {PrimitiveShape::Cone, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
    {PrimitiveShape::Plane, {-5.0f, 0.0f, -5.0f}, {5.0f, 0.0f, 5.0f}},
    {PrimitiveShape::Quad, {-0.5f, -0.5f, 0.0f}, {0.5f, 0.5f, 0.0f}},
};

void ExpectNear(const glm::vec3& a, const glm::vec3& b, float eps, const std::string& what) {
  EXPECT_NEAR(a.x, b.x, eps) << what;
  EXPECT_NEAR(a.y, b.y, eps) << what;
  EXPECT_NEAR(a.z, b.z, eps) << what;
}

TEST(MeshDataTest, EveryShapeHasItsSizeAndOutwardFacingTriangles) {
  for (const ShapeRow& row : kShapes) {
    for (bool flat : {false, true}) {
      const MeshData mesh = BuildPrimitiveMesh(row.shape, flat);
      const std::string what = mesh.name + (flat ? " flat" : " smooth");
      // These three checks stop the test at once, because the loop below reads three indices at a
      // time and a normal for each position.
      ASSERT_FALSE(mesh.indices.empty()) << what;
      ASSERT_EQ(mesh.positions.size(), mesh.normals.size()) << what;
      ASSERT_EQ(mesh.indices.size() % 3, 0u) << what;
      // Round shapes are polygons inscribed in their circles: the bounds reach the documented
      // size along the axes the vertices sit on.
      ExpectNear(mesh.boundsMin, row.boundsMin, 1e-4f, what);
      ExpectNear(mesh.boundsMax, row.boundsMax, 1e-4f, what);
      for (std::size_t t = 0; t < mesh.indices.size(); t += 3) {
        const glm::vec3& a = mesh.positions[mesh.indices[t]];
        const glm::vec3& b = mesh.positions[mesh.indices[t + 1]];
        const glm::vec3& c = mesh.positions[mesh.indices[t + 2]];
        // The cross product of two edges points to the side from which the corners' order defines
        // the front, and its length is twice the triangle's area.
        const glm::vec3 face = glm::cross(b - a, c - a);
        // A triangle without area has a zero cross product, so the facing checks would mean
        // nothing and normalising it would divide by zero.
        ASSERT_GT(glm::length(face), 1e-7f) << what << ": a triangle without area";
        // Every shape is convex (or flat): faces point away from the centre, and so do the
        // vertex normals.
        const glm::vec3 centroid = (a + b + c) / 3.0f;
        // For a solid, outward is from the mesh centre to the triangle's centre: on a box's top
        // face that is upwards. In a flat shape that vector lies in the surface and its dot
        // product with the face would be 0, so the plane and quad get a given direction instead,
        // up and towards -z.
        const glm::vec3 outward = row.shape == PrimitiveShape::Plane  ? glm::vec3(0, 1, 0)
                                  : row.shape == PrimitiveShape::Quad ? glm::vec3(0, 0, -1)
                                                                      : centroid - mesh.Center();
        EXPECT_GT(glm::dot(face, outward), 0.0f) << what << " triangle " << t / 3;
        for (std::size_t k = 0; k < 3; ++k) {
          const glm::vec3& n = mesh.normals[mesh.indices[t + k]];
          EXPECT_NEAR(glm::length(n), 1.0f, 1e-4f) << what;
          EXPECT_GT(glm::dot(n, face), 0.0f) << what << " normal against its face";
          // With flat shading each corner carries the normal of its own face, so faces at an angle
          // to each other cannot share a vertex.
          if (flat) ExpectNear(n, glm::normalize(face), 1e-4f, what + " flat normal");
        }
      }
    }
  }
}

TEST(MeshDataTest, SmoothSphereNormalsPointFromTheCentreAndSegmentsAddDetail) {
  const MeshData sphere = BuildPrimitiveMesh(PrimitiveShape::Sphere);
  for (std::size_t i = 0; i < sphere.positions.size(); ++i) {
    EXPECT_NEAR(glm::length(sphere.positions[i]), 0.5f, 1e-5f);
    // The sphere is centred on the origin, so the direction to a vertex is also its normal.
    ExpectNear(sphere.normals[i], glm::normalize(sphere.positions[i]), 1e-4f, "sphere normal");
  }
  // Segment counts of 8 and 32 lie on either side of the one used when none is given, so the
  // triangle counts must rise in that order.
  const MeshData coarse = BuildPrimitiveMesh(PrimitiveShape::Sphere, false, 8);
  const MeshData fine = BuildPrimitiveMesh(PrimitiveShape::Sphere, false, 32);
  EXPECT_LT(coarse.TriangleCount(), sphere.TriangleCount());
  EXPECT_LT(sphere.TriangleCount(), fine.TriangleCount());
  EXPECT_NEAR(sphere.boundingRadius, 0.5f, 1e-4f);
}

TEST(MeshDataTest, SharedMeshesAreBuiltOnceAndFoundByName) {
  const MeshData* a = GetPrimitiveMesh("Capsule");
  ASSERT_NE(a, nullptr);
  // Lookup by name and by enum value lead to the same mesh object.
  EXPECT_EQ(a, GetPrimitiveMesh(PrimitiveShape::Capsule));
  EXPECT_EQ(a, GetPrimitiveMesh(PrimitiveShape::Capsule, false, 16));  // the default count
  const MeshData* flat = GetPrimitiveMesh(PrimitiveShape::Capsule, true);
  EXPECT_NE(a, flat);
  // The key differs as well as the address, so anything that files meshes by key keeps the two
  // shadings apart.
  EXPECT_NE(a->key, flat->key);
  // Shapes that are always flat ignore the shading switch and the segment count.
  EXPECT_EQ(GetPrimitiveMesh(PrimitiveShape::Box), GetPrimitiveMesh(PrimitiveShape::Box, true, 9));
  EXPECT_EQ(GetPrimitiveMesh("Teapot"), nullptr);
  EXPECT_EQ(GetPrimitiveMesh("box"), nullptr);
  EXPECT_EQ(PrimitiveShapeName(*ParsePrimitiveShape("Cone")), "Cone");
}

}  // namespace
}  // namespace duckrail::test
