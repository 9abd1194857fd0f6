// The position, rotation and scale of a scene object in its parent's space, and its children.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/object.h"
#include "engine/core/run_state.h"

namespace duckrail {

class SceneObject;

/// Which space a rotation or translation is given in.
enum class Space { Self, World };

/// Every scene object has exactly one transform; it lives and dies with its object.
class Transform final : public Object {
 public:
  explicit Transform(SceneObject& owner) : owner_(&owner) { Touch(); }

  /// The object this transform belongs to.
  SceneObject& Owner() const { return *owner_; }

  const glm::vec3& LocalPosition() const { return localPosition_; }
  const glm::quat& LocalRotation() const { return localRotation_; }
  const glm::vec3& LocalScale() const { return localScale_; }
  void SetLocalPosition(const glm::vec3& p) {
    localPosition_ = p;
    Touch();
  }
  void SetLocalRotation(const glm::quat& r) {
    localRotation_ = glm::normalize(r);
    Touch();
  }
  void SetLocalScale(const glm::vec3& s) {
    localScale_ = s;
    Touch();
  }
  /// Local Euler angles in degrees, each in [0, 360).
  glm::vec3 LocalEulerAngles() const;
  void SetLocalEulerAngles(const glm::vec3& degrees);

  /// World-space position.
  glm::vec3 Position() const;
  void SetPosition(const glm::vec3& p);
  /// World-space rotation.
  glm::quat Rotation() const;
  void SetRotation(const glm::quat& r);
  /// World Euler angles in degrees, each in [0, 360).
  glm::vec3 EulerAngles() const;
  void SetEulerAngles(const glm::vec3& degrees);
  /// Sets world position and rotation together.
  void SetPositionAndRotation(const glm::vec3& p, const glm::quat& r);
  /// World scale, ignoring any shear from rotated parents.
  glm::vec3 LossyScale() const;

  /// The world direction of local +z.
  glm::vec3 Forward() const;
  /// The world direction of local +y.
  glm::vec3 Up() const;
  /// The world direction of local +x.
  glm::vec3 Right() const;

  /// Local-to-world matrix.
  glm::mat4 LocalToWorld() const;
  glm::mat4 WorldToLocal() const;
  glm::vec3 TransformPoint(const glm::vec3& p) const;
  glm::vec3 InverseTransformPoint(const glm::vec3& p) const;
  glm::vec3 TransformDirection(const glm::vec3& d) const;
  glm::vec3 InverseTransformDirection(const glm::vec3& d) const;

  /// Moves by `delta` in the given space.
  void Translate(const glm::vec3& delta, Space space = Space::Self);
  /// Rotates by Euler angles in degrees, in the given space.
  void Rotate(const glm::vec3& eulerDegrees, Space space = Space::Self);
  /// Rotates by `degrees` about `axis` in the given space.
  void Rotate(const glm::vec3& axis, float degrees, Space space = Space::Self);
  /// Turns so that +z points at `target` with +y as close to `worldUp` as possible.
  void LookAt(const glm::vec3& target, const glm::vec3& worldUp = glm::vec3(0, 1, 0));

  /// The parent transform, or null at the root of the scene.
  Transform* Parent() const { return parent_; }
  /// Re-parents (null = scene root); keeps the world pose when `keepWorld`.
  void SetParent(Transform* parent, bool keepWorld = true);
  /// The topmost ancestor (this when at the root).
  Transform& Root();
  int ChildCount() const { return static_cast<int>(children_.size()); }
  /// The child at `index`, or null when out of range.
  Transform* GetChild(int index) const;
  const std::vector<Transform*>& Children() const { return children_; }
  /// Position among the parent's children (or among the scene roots).
  int GetSiblingIndex() const;
  void SetSiblingIndex(int index);
  void SetAsFirstSibling() { SetSiblingIndex(0); }
  void SetAsLastSibling();
  /// A descendant by name, or by a path of names separated by '/'; null when absent.
  Transform* Find(std::string_view path) const;
  /// True when `ancestor` is this transform or one of its ancestors.
  bool IsChildOf(const Transform& ancestor) const;

  /// The engine-wide change counter: it moves on whenever any transform's local pose or parent
  /// is set. Systems that mirror transforms (physics) read it to find what moved since.
  static std::uint64_t ChangeCounter() { return RunState::Current().transformChanges; }
  /// The engine-wide counter of parent changes.
  static std::uint64_t ParentChangeCounter() { return RunState::Current().parentChanges; }
  /// True when this transform or an ancestor was set after ChangeCounter() read `stamp`; with
  /// `above`, only the ancestors below it count (it is left out itself).
  bool ChangedSince(std::uint64_t stamp, const Transform* above = nullptr) const {
    for (const Transform* t = this; t && t != above; t = t->parent_) {
      if (t->changeStamp_ > stamp) return true;
    }
    return false;
  }

  /// A system that mirrors this transform elsewhere (physics) watches it: from then on its
  /// scene lists every transform set at or above a watched one (Scene::TakeMoved), so that the
  /// system visits what moved instead of all it mirrors. Calls are counted; `delta` is +1 to
  /// watch, -1 to stop.
  void Watch(int delta);
  /// Watched by some system itself.
  bool Watched() const { return watchers_ > 0; }
  /// This transform or one below it is watched.
  bool WatchedBelow() const { return watchedBelow_ > 0; }
  /// A number the watching system keeps here to find its own record of this transform
  /// quickly; it must check that the number is its own (another system may have set it).
  int WatchTag() const { return watchTag_; }
  void SetWatchTag(int tag) { watchTag_ = tag; }

 private:
  friend class SceneObject;
  friend class Scene;
  std::vector<Transform*>& SiblingList();
  void Touch() {
    changeStamp_ = ++RunState::Current().transformChanges;
    if (watchedBelow_ > 0 && movedSlot_ < 0) ListMoved();
  }
  void ListMoved();
  /// Adds `count` to the watched counts of this transform and its ancestors.
  void CountWatched(int count);

  SceneObject* owner_;
  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;
  glm::vec3 localPosition_{0.0f};
  glm::quat localRotation_{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 localScale_{1.0f};
  std::uint64_t changeStamp_ = 0;
  int watchers_ = 0;      // systems watching this transform
  int watchedBelow_ = 0;  // watchers of this transform and its descendants
  int movedSlot_ = -1;    // its place in the scene's list of moved transforms
  int watchTag_ = -1;
};

}  // namespace duckrail
