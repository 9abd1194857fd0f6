/*
 * Builds the triangles of the primitive shapes and keeps one shared mesh per distinct shape,
 * flatness and segment count in the current run. Flat-sided shapes are put together from faces;
 * round ones are rings swept about the y axis, closed with caps where needed, and can then be
 * split into separately lit triangles. Triangles are wound so that cross(b - a, c - a) points the
 * same way as the normals. GetPrimitiveMesh first brings its arguments to one form, then builds on
 * the first request only.
 */
#include "engine/render/mesh_data.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <map>
#include <memory>
#include <tuple>

#include <glm/gtc/constants.hpp>

#include "engine/core/run_state.h"

namespace duckrail {
namespace {

constexpr int kDefaultSegments = 16;

struct NamedShape {
  PrimitiveShape shape;
  std::string_view name;
};
constexpr std::array<NamedShape, 7> kShapes{{{PrimitiveShape::Box, "Box"},
                                             {PrimitiveShape::Sphere, "Sphere"},
                                             {PrimitiveShape::Capsule, "Capsule"},
                                             {PrimitiveShape::Cylinder, "Cylinder"},
                                             {PrimitiveShape::Cone, "Cone"},
                                             {PrimitiveShape::Plane, "Plane"},
                                             {PrimitiveShape::Quad, "Quad"}}};

bool IsRound(PrimitiveShape shape) {
  return shape == PrimitiveShape::Sphere || shape == PrimitiveShape::Capsule ||
         shape == PrimitiveShape::Cylinder || shape == PrimitiveShape::Cone;
}

// Mesh under construction.
struct Builder {
  MeshData mesh;

  // Equal positions are not merged, so faces meeting at an edge can each keep their own normal.
  std::uint32_t Vertex(const glm::vec3& p, const glm::vec3& n) {
    mesh.positions.push_back(p);
    mesh.normals.push_back(n);
    return static_cast<std::uint32_t>(mesh.positions.size() - 1);
  }
  // Adds the triangle unless it has no area (the rings at a pole or a tip).
  void Triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    const glm::vec3& pa = mesh.positions[a];
    const glm::vec3 cross = glm::cross(mesh.positions[b] - pa, mesh.positions[c] - pa);
    // The cross product's length is twice the area. Its square is compared with a small limit, not
    // 0, because a pole's radius may come out as a rounding error. Real triangles stay well above
    // it: at 128 segments those at a sphere's pole still give about 9e-10.
    if (glm::dot(cross, cross) < 1e-12f) return;
    mesh.indices.insert(mesh.indices.end(), {a, b, c});
  }
  // A flat rectangle: centre, half axes u and v with cross(u, v) along the face normal.
  void Face(const glm::vec3& centre, const glm::vec3& u, const glm::vec3& v) {
    // The order a, b, c gives cross(2u, 2u + 2v), so the winding agrees with n; swapping u and v
    // turns the face round.
    const glm::vec3 n = glm::normalize(glm::cross(u, v));
    const std::uint32_t a = Vertex(centre - u - v, n);
    const std::uint32_t b = Vertex(centre + u - v, n);
    const std::uint32_t c = Vertex(centre + u + v, n);
    const std::uint32_t d = Vertex(centre - u + v, n);
    Triangle(a, b, c);
    Triangle(a, c, d);
  }
};

// A ring of a surface of revolution about y: radius, height and the normal in the (r, y) plane.
struct Ring {
  float radius;
  float y;
  glm::vec2 normal;
};

glm::vec3 Around(float radius, float y, float angle) {
  // Angle 0 is +z and a quarter turn is +x.
  return {radius * std::sin(angle), y, radius * std::cos(angle)};
}

// Side surface through rings listed from bottom to top.
void Revolve(Builder& b, const std::vector<Ring>& rings, int segments) {
  const float step = glm::two_pi<float>() / static_cast<float>(segments);
  std::vector<std::uint32_t> previous;
  // The bottom to top order matters: reversed rings would turn the triangles inwards while the
  // normals stay outwards.
  for (std::size_t r = 0; r < rings.size(); ++r) {
    const Ring& ring = rings[r];
    std::vector<std::uint32_t> current;
    for (int j = 0; j <= segments; ++j) {
      // The last column repeats the first, and the modulo gives it angle 0 exactly, so the seam
      // closes without a rounding gap.
      const float angle = step * static_cast<float>(j % segments);
      const glm::vec3 n =
          glm::normalize(Around(ring.normal.x, 0.0f, angle) + glm::vec3(0.0f, ring.normal.y, 0.0f));
      current.push_back(b.Vertex(Around(ring.radius, ring.y, angle), n));
    }
    if (r > 0) {
      for (int j = 0; j < segments; ++j) {
        // At a bottom pole previous[j] and previous[j + 1] coincide and Triangle drops this one;
        // at a top pole or a cone's tip it drops the second.
        b.Triangle(previous[j], previous[j + 1], current[j]);
        b.Triangle(previous[j + 1], current[j + 1], current[j]);
      }
    }
    previous = std::move(current);
  }
}

// A flat disc at height y facing up (+y) or down.
void Cap(Builder& b, float radius, float y, bool up, int segments) {
  const float step = glm::two_pi<float>() / static_cast<float>(segments);
  const glm::vec3 n(0.0f, up ? 1.0f : -1.0f, 0.0f);
  // The cap has its own rim vertices with a vertical normal, so the edge to the side stays sharp
  // in the lighting.
  const std::uint32_t centre = b.Vertex({0.0f, y, 0.0f}, n);
  std::vector<std::uint32_t> ring;
  for (int j = 0; j <= segments; ++j) {
    ring.push_back(b.Vertex(Around(radius, y, step * static_cast<float>(j % segments)), n));
  }
  for (int j = 0; j < segments; ++j) {
    if (up) {
      b.Triangle(centre, ring[j], ring[j + 1]);
    } else {
      b.Triangle(centre, ring[j + 1], ring[j]);
    }
  }
}

// Rings of a half sphere of `radius` centred at height `centreY`, from angle a0 to a1
// (radians of latitude, -pi/2 = bottom pole).
void HemisphereRings(std::vector<Ring>& rings, float radius, float centreY, float a0, float a1,
                     int steps) {
  for (int k = 0; k <= steps; ++k) {
    // Both ends are included: 4 steps from -pi/2 to 0 give five rings, 22.5 degrees apart.
    const float lat = a0 + (a1 - a0) * static_cast<float>(k) / static_cast<float>(steps);
    rings.push_back(
        {radius * std::cos(lat), centreY + radius * std::sin(lat), {std::cos(lat), std::sin(lat)}});
  }
}

MeshData MakeFlat(const MeshData& smooth) {
  MeshData flat;
  flat.name = smooth.name;
  flat.positions.reserve(smooth.indices.size());
  flat.normals.reserve(smooth.indices.size());
  flat.indices.reserve(smooth.indices.size());
  for (std::size_t t = 0; t + 2 < smooth.indices.size(); t += 3) {
    const glm::vec3& a = smooth.positions[smooth.indices[t]];
    const glm::vec3& b = smooth.positions[smooth.indices[t + 1]];
    const glm::vec3& c = smooth.positions[smooth.indices[t + 2]];
    // Triangle has already dropped those without area, so there is a length to divide by.
    const glm::vec3 n = glm::normalize(glm::cross(b - a, c - a));
    for (const glm::vec3* p : {&a, &b, &c}) {
      flat.positions.push_back(*p);
      flat.normals.push_back(n);
      // The index is taken before the push, when it equals the place of the position just added.
      flat.indices.push_back(static_cast<std::uint32_t>(flat.indices.size()));
    }
  }
  return flat;
}

void ComputeBounds(MeshData& mesh) {
  if (mesh.positions.empty()) return;
  mesh.boundsMin = mesh.boundsMax = mesh.positions.front();
  for (const glm::vec3& p : mesh.positions) {
    mesh.boundsMin = glm::min(mesh.boundsMin, p);
    mesh.boundsMax = glm::max(mesh.boundsMax, p);
  }
  const glm::vec3 c = mesh.Center();
  float r2 = 0.0f;
  for (const glm::vec3& p : mesh.positions) r2 = std::max(r2, glm::dot(p - c, p - c));
  mesh.boundingRadius = std::sqrt(r2);
}

struct MeshCache {
  // The unique_ptr owns the mesh; `list` points to the same objects in the order they were first
  // asked for.
  std::map<std::tuple<PrimitiveShape, bool, int>, std::unique_ptr<MeshData>> meshes;
  std::vector<const MeshData*> list;
};

MeshCache& Cache() {
  return RunState::Current().Get<MeshCache>();
}

}  // namespace

std::optional<PrimitiveShape> ParsePrimitiveShape(std::string_view name) {
  for (const NamedShape& s : kShapes) {
    if (s.name == name) return s.shape;
  }
  return std::nullopt;
}

std::string_view PrimitiveShapeName(PrimitiveShape shape) {
  for (const NamedShape& s : kShapes) {
    if (s.shape == shape) return s.name;
  }
  return "Box";
}

MeshData BuildPrimitiveMesh(PrimitiveShape shape, bool flat, int segments) {
  // 0 or less gives 16, 1 gives 3 and 500 gives 128.
  const int n = segments <= 0 ? kDefaultSegments : std::clamp(segments, 3, 128);
  // A quarter of n makes latitude steps as wide as the segments: n = 16 gives 4 steps of 22.5
  // degrees. The minimum of 2 takes over for n below 8.
  const int half = std::max(2, n / 4);  // latitude steps of a half sphere
  Builder b;
  const glm::vec3 x(0.5f, 0, 0), y(0, 0.5f, 0), z(0, 0, 0.5f);
  switch (shape) {
    case PrimitiveShape::Box:
      b.Face(x, y, z);
      b.Face(-x, z, y);
      b.Face(y, z, x);
      b.Face(-y, x, z);
      b.Face(z, x, y);
      b.Face(-z, y, x);
      break;
    case PrimitiveShape::Plane:
      b.Face(glm::vec3(0.0f), glm::vec3(0, 0, 5), glm::vec3(5, 0, 0));
      break;
    case PrimitiveShape::Quad:
      // cross(y, x) points along -z, so the quad faces a camera that looks along +z.
      b.Face(glm::vec3(0.0f), y, x);
      break;
    case PrimitiveShape::Sphere: {
      std::vector<Ring> rings;
      HemisphereRings(rings, 0.5f, 0.0f, -glm::half_pi<float>(), glm::half_pi<float>(), 2 * half);
      Revolve(b, rings, n);
      break;
    }
    case PrimitiveShape::Capsule: {
      std::vector<Ring> rings;
      // The two halves meet at their equators, at y = -0.5 and y = 0.5; joining these equal rings
      // makes the straight side.
      HemisphereRings(rings, 0.5f, -0.5f, -glm::half_pi<float>(), 0.0f, half);
      HemisphereRings(rings, 0.5f, 0.5f, 0.0f, glm::half_pi<float>(), half);
      Revolve(b, rings, n);
      break;
    }
    case PrimitiveShape::Cylinder:
      Revolve(b, {{0.5f, -1.0f, {1, 0}}, {0.5f, 1.0f, {1, 0}}}, n);
      Cap(b, 0.5f, -1.0f, false, n);
      Cap(b, 0.5f, 1.0f, true, n);
      break;
    case PrimitiveShape::Cone: {
      // The side runs inwards by 0.5 over a height of 1, direction (-0.5, 1); (1, 0.5) is
      // perpendicular to it.
      const glm::vec2 slope = glm::normalize(glm::vec2(1.0f, 0.5f));
      Revolve(b, {{0.5f, -0.5f, slope}, {0.0f, 0.5f, slope}}, n);
      Cap(b, 0.5f, -0.5f, false, n);
      break;
    }
  }
  MeshData mesh = (flat && IsRound(shape)) ? MakeFlat(b.mesh) : std::move(b.mesh);
  mesh.name = std::string(PrimitiveShapeName(shape));
  if (IsRound(shape)) {
    if (flat) mesh.name += " (flat)";
    // Uses the clamped count: a flat sphere built with 500 segments is named "Sphere (flat) 128".
    if (segments > 0) mesh.name += " " + std::to_string(n);
  }
  ComputeBounds(mesh);
  return mesh;
}

const MeshData* GetPrimitiveMesh(PrimitiveShape shape, bool flat, int segments) {
  // Requests for the same geometry must share a key: a flat box becomes a plain one, and a sphere
  // with 16 segments becomes the default with 0.
  if (!IsRound(shape)) {
    flat = false;
    segments = 0;
  } else if (segments > 0) {
    segments = std::clamp(segments, 3, 128);
    if (segments == kDefaultSegments) segments = 0;
  } else {
    segments = 0;
  }
  MeshCache& cache = Cache();
  auto& slot = cache.meshes[{shape, flat, segments}];
  if (!slot) {
    slot = std::make_unique<MeshData>(BuildPrimitiveMesh(shape, flat, segments));
    // Unique in the process, not only in the run: a renderer kept across runs (the tests'
    // shared one) keeps the GL copy of each mesh by its key.
    static std::atomic<int> lastKey{0};
    slot->key = ++lastKey;
    cache.list.push_back(slot.get());
  }
  return slot.get();
}

const MeshData* GetPrimitiveMesh(std::string_view name, bool flat, int segments) {
  const auto shape = ParsePrimitiveShape(name);
  return shape ? GetPrimitiveMesh(*shape, flat, segments) : nullptr;
}

// The reference is to the live list, which grows when a new mesh is first requested.
const std::vector<const MeshData*>& SharedMeshes() {
  return Cache().list;
}

}  // namespace duckrail
