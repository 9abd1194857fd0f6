// Scene objects: a name, a tag, a layer, an active flag, a transform and components.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/core/transform.h"

namespace duckrail {

class Scene;

/// An object in a scene. The scene owns it; it owns its components.
class SceneObject final : public Object {
 public:
  SceneObject(Scene& scene, std::string name);
  ~SceneObject() override;

  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  const std::string& Tag() const { return tag_; }
  void SetTag(std::string tag) { tag_ = std::move(tag); }
  bool CompareTag(std::string_view tag) const { return tag_ == tag; }
  /// Layer 0 to 31.
  int Layer() const { return layer_; }
  void SetLayer(int layer);

  /// The object's own active flag.
  bool ActiveSelf() const { return activeSelf_; }
  /// Active when this object and all its ancestors are (kept as flags and parents change).
  bool ActiveInHierarchy() const { return activeInHierarchy_; }
  /// Sets the own active flag; components get OnEnable/OnDisable as their state changes.
  void SetActive(bool active);

  Transform& GetTransform() { return transform_; }
  const Transform& GetTransform() const { return transform_; }
  Scene& GetScene() const { return *scene_; }

  /// Keeps this (root) object alive when another scene loads.
  void KeepAcrossScenes();
  bool IsKeptAcrossScenes() const { return keepAcrossScenes_; }
  /// True when the engine has marked this object for destruction.
  bool IsDestroying() const { return destroying_; }

  /// Adds a component built here; it gets OnCreate (and OnEnable) at once when active.
  template <typename T, typename... Args>
  T& AddComponent(Args&&... args) {
    auto component = Component::Make<T>(std::forward<Args>(args)...);
    T& ref = *component;
    AttachComponent(std::move(component), true);
    return ref;
  }
  /// Attaches a component; `notify` runs its OnCreate/OnEnable now (else the loader does).
  Component& AttachComponent(std::unique_ptr<Component> component, bool notify);

  /// The first component of type T, or null.
  template <typename T>
  T* GetComponent() const {
    for (const auto& c : components_) {
      if (auto* t = ComponentCast<std::remove_const_t<T>>(c.get()); t && !c->IsDestroying()) {
        return t;
      }
    }
    return nullptr;
  }
  /// Every component of type T on this object.
  template <typename T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    for (const auto& c : components_) {
      if (auto* t = ComponentCast<std::remove_const_t<T>>(c.get()); t && !c->IsDestroying()) {
        out.push_back(t);
      }
    }
    return out;
  }
  /// The first T on this object or a descendant, depth first (inactive ones when asked).
  template <typename T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    if (!includeInactive && !ActiveInHierarchy()) return nullptr;
    if (T* t = GetComponent<T>()) return t;
    for (Transform* child : transform_.Children()) {
      if (T* t = child->Owner().GetComponentInChildren<T>(includeInactive)) return t;
    }
    return nullptr;
  }
  /// Every T on this object and its descendants, depth first.
  template <typename T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
    std::vector<T*> out;
    CollectInChildren<T>(out, includeInactive);
    return out;
  }
  /// The first T on the descendant that `path` names (as Transform::Find), or null.
  template <typename T>
  T* FindComponent(std::string_view path) const {
    Transform* child = transform_.Find(path);
    return child ? child->Owner().GetComponent<T>() : nullptr;
  }
  /// The first T on this object or an ancestor.
  template <typename T>
  T* GetComponentInParent() const {
    for (const Transform* t = &transform_; t; t = t->Parent()) {
      if (T* c = t->Owner().GetComponent<T>()) return c;
    }
    return nullptr;
  }

  const std::vector<std::unique_ptr<Component>>& Components() const { return components_; }

 private:
  friend class Scene;
  friend class Transform;
  template <typename T>
  void CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
    if (!includeInactive && !ActiveInHierarchy()) return;
    for (T* t : GetComponents<T>()) out.push_back(t);
    for (Transform* child : transform_.Children()) {
      child->Owner().CollectInChildren<T>(out, includeInactive);
    }
  }
  /// Tells the subtree that its effective activity changed.
  void ActivationChanged(bool nowActive);
  /// Brings the subtree's ActiveInHierarchy up to date after its own flag or its parent changed,
  /// before anything in it is told.
  void RefreshActiveInHierarchy();
  /// Adds `count` behaviours to this object's and its ancestors' counts.
  void CountBehaviours(int count);

  Scene* scene_;
  std::string name_;
  std::string tag_ = "Untagged";
  int layer_ = 0;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = true;  // activeSelf_ of this object and all its ancestors
  int behavioursBelow_ = 0;        // behaviours on this object and its descendants
  bool keepAcrossScenes_ = false;
  bool destroying_ = false;
  std::size_t slot_ = 0;  // index in the scene's object list
  Transform transform_;
  std::vector<std::unique_ptr<Component>> components_;
};

}  // namespace duckrail
