// Colliders: the shapes of rigid bodies and of static scenery, and triggers.
//
// Sizes are in the object's local space and follow its scale. A collider belongs to the
// nearest RigidBody on its object or an ancestor; with none it is static and follows its
// transform when that moves. A trigger takes no part in contacts or queries: it reports the
// colliders that start to overlap it through OnTriggerEnter.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/component.h"

namespace duckrail {

class PhysicsWorld;
class RigidBody;
class SceneObject;
struct PhysicsWorldImpl;

/// The kinds of collider shape.
enum class ColliderShape { Box, Sphere, Capsule, ConvexHull };

/// The axis a capsule's length runs along, in its object's local space.
enum class CapsuleDirection { X = 0, Y = 1, Z = 2 };

/// Base of every collider.
class Collider : public Component {
 public:
  ~Collider() override;

  /// The kind of shape.
  virtual ColliderShape Shape() const = 0;

  /// True for a trigger (reports overlaps, never blocks or is hit by casts).
  bool IsTrigger() const { return isTrigger_; }
  void SetIsTrigger(bool trigger);

  /// The body this collider belongs to, or null when it is static.
  RigidBody* AttachedRigidBody() const;
  /// The object a cast that hits this collider reports: its body's object, else its own.
  SceneObject& HitObject() const;

  void OnEnable() override;
  void OnDisable() override;

 protected:
  Collider() = default;
  /// Tells the world that the shape's size changed.
  void ShapeChanged();

 private:
  friend struct PhysicsWorldImpl;
  bool isTrigger_ = false;
  PhysicsWorld* world_ = nullptr;
  int slot_ = -1;
};

/// A box.
class BoxCollider final : public Collider {
 public:
  ColliderShape Shape() const override { return ColliderShape::Box; }
  /// Full edge lengths in local space (default 1, 1, 1).
  glm::vec3 Size() const { return size_; }
  void SetSize(const glm::vec3& size);
  /// The box's centre in local space (default 0, 0, 0).
  glm::vec3 Center() const { return center_; }
  void SetCenter(const glm::vec3& center);

 private:
  glm::vec3 size_{1.0f};
  glm::vec3 center_{0.0f};
};

/// A sphere (scaled by the largest axis of the object's scale).
class SphereCollider final : public Collider {
 public:
  ColliderShape Shape() const override { return ColliderShape::Sphere; }
  /// Radius in local space (default 0.5).
  float Radius() const { return radius_; }
  void SetRadius(float radius);
  glm::vec3 Center() const { return center_; }
  void SetCenter(const glm::vec3& center);

 private:
  float radius_ = 0.5f;
  glm::vec3 center_{0.0f};
};

/// A capsule: a cylinder with round ends along one local axis.
class CapsuleCollider final : public Collider {
 public:
  ColliderShape Shape() const override { return ColliderShape::Capsule; }
  /// Radius of the round ends (default 0.5).
  float Radius() const { return radius_; }
  void SetRadius(float radius);
  /// Full length, ends included (default 2; never shorter than the diameter).
  float Height() const { return height_; }
  void SetHeight(float height);
  /// The axis of the length (default Y).
  CapsuleDirection Direction() const { return direction_; }
  void SetDirection(CapsuleDirection direction);
  glm::vec3 Center() const { return center_; }
  void SetCenter(const glm::vec3& center);

 private:
  float radius_ = 0.5f;
  float height_ = 2.0f;
  CapsuleDirection direction_ = CapsuleDirection::Y;
  glm::vec3 center_{0.0f};
};

/// A convex hull: of explicit points, of a built-in primitive shape by name, or of the
/// object's mesh (through the hull source the renderer installs).
class MeshCollider final : public Collider {
 public:
  /// Gives the points of an object's mesh, or none. Installed by the module that owns meshes.
  using HullSource = std::function<std::vector<glm::vec3>(const SceneObject&)>;

  ColliderShape Shape() const override { return ColliderShape::ConvexHull; }
  /// Only convex hulls are supported: a concave mesh collider is built as its hull.
  bool Convex() const { return convex_; }
  void SetConvex(bool convex);
  /// Hull points in local space; when empty the primitive or the mesh gives them.
  const std::vector<glm::vec3>& Points() const { return points_; }
  void SetPoints(std::vector<glm::vec3> points);
  /// A built-in shape whose hull to use: "Box", "Sphere", "Capsule", "Cylinder" or "Cone"
  /// (unit sizes, as the renderer's primitive meshes); empty for none.
  const std::string& Primitive() const { return primitive_; }
  void SetPrimitive(std::string primitive);

  /// The points this collider's hull is made of now (local space); empty when it has none,
  /// with the reason in `why` when given. It logs nothing: a collider may be asked before its
  /// primitive or points are set. The world warns when it builds a shape without a hull.
  std::vector<glm::vec3> HullPoints(std::string* why = nullptr) const;
  /// The hull points of a primitive by name, or none for an unknown name.
  static std::vector<glm::vec3> PrimitiveHull(const std::string& primitive);
  /// Installs (or, with an empty function, removes) the source of mesh hull points.
  static void SetHullSource(HullSource source);

 private:
  bool convex_ = true;
  std::vector<glm::vec3> points_;
  std::string primitive_;
};

}  // namespace duckrail
