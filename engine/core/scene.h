// The scene: owns the objects of the running level, finds them, destroys them at the end of
// the frame, keeps the behaviours in update order and holds the per-scene systems (physics,
// tweens, animators).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/scene_object.h"

namespace duckrail {

class Engine;

/// The phases of a frame that systems and modules take part in.
enum class FramePhase { Input, FixedStep, Tweens, Animation, Render };

/// A per-scene service (physics world, tween runner...) created with each scene.
class SceneSystem {
 public:
  virtual ~SceneSystem() = default;
  /// Runs in the phases of the frame: FixedStep once per fixed step after OnFixedStep.
  virtual void RunPhase(FramePhase /*phase*/, float /*dt*/) {}
  /// Called just before an object is freed (after its components' OnDestroy).
  virtual void ObjectFreed(SceneObject& /*object*/) {}
};

/// The enabled components of one type in a scene, read as `T*`.
template <typename T>
class EnabledList {
 public:
  class Iterator {
   public:
    explicit Iterator(std::vector<Component*>::const_iterator at) : at_(at) {}
    T* operator*() const { return static_cast<T*>(*at_); }
    Iterator& operator++() {
      ++at_;
      return *this;
    }
    bool operator!=(const Iterator& other) const { return at_ != other.at_; }

   private:
    std::vector<Component*>::const_iterator at_;
  };
  explicit EnabledList(const std::vector<Component*>& items) : items_(&items) {}
  Iterator begin() const { return Iterator(items_->begin()); }
  Iterator end() const { return Iterator(items_->end()); }
  std::size_t size() const { return items_->size(); }
  bool empty() const { return items_->empty(); }
  T* operator[](std::size_t i) const { return static_cast<T*>((*items_)[i]); }

 private:
  const std::vector<Component*>* items_;
};

/// The running scene and everything in it.
class Scene {
 public:
  Scene(Engine& engine, int buildIndex, std::string name);
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  int BuildIndex() const { return buildIndex_; }
  const std::string& Name() const { return name_; }
  Engine& GetEngine() const { return *engine_; }

  /// A new active object with no components, at the root or under `parent`.
  SceneObject& CreateObject(std::string name, Transform* parent = nullptr);
  /// Runs OnCreate (and OnEnable) of every component in the subtree not yet created, in
  /// hierarchy order; components of inactive objects wait for activation.
  void RunCreation(SceneObject& root);

  /// Marks for destruction at the end of the frame (children too).
  void Destroy(SceneObject& object);
  void Destroy(Component& component);
  /// Destroys at once.
  void DestroyImmediate(SceneObject& object);
  void DestroyImmediate(Component& component);
  /// Frees what was marked (the end of the frame).
  void FlushDestroys();

  /// Root objects in order.
  const std::vector<Transform*>& Roots() const { return rootTransforms_; }
  /// Calls `fn(SceneObject&)` for every object in hierarchy order (depth first).
  template <typename Fn>
  void ForEachObject(Fn&& fn) const {
    for (Transform* root : rootTransforms_) ForEachBelow(*root, fn);
  }
  /// The first active, enabled component of type T in hierarchy order, or null.
  template <typename T>
  T* FindFirst() const {
    T* found = nullptr;
    VisitActive([&](SceneObject& o) {
      for (const auto& c : o.Components()) {
        if (auto* t = dynamic_cast<T*>(c.get()); t && c->Enabled() && !c->IsDestroying()) {
          found = t;
          return false;
        }
      }
      return true;
    });
    return found;
  }
  /// Every active component of type T in hierarchy order.
  template <typename T>
  std::vector<T*> FindAll() const {
    std::vector<T*> out;
    VisitActive([&](SceneObject& o) {
      for (const auto& c : o.Components()) {
        if (auto* t = dynamic_cast<T*>(c.get()); t && !c->IsDestroying()) out.push_back(t);
      }
      return true;
    });
    return out;
  }
  /// Every enabled component of type T on an active object, not marked for destruction, in
  /// the order they became enabled. The scene keeps these lists as components are enabled and
  /// disabled, so per-frame code reads them instead of walking the tree; the first call for a
  /// type fills its list from the tree once.
  template <typename T>
  EnabledList<T> Enabled() {
    return EnabledList<T>(ListOf(std::type_index(typeid(T)),
                                 [](Component& c) { return dynamic_cast<T*>(&c) != nullptr; }));
  }
  /// The first active object named `name` in hierarchy order (a '/' path is followed from a
  /// root), or null.
  SceneObject* FindByName(std::string_view name) const;
  std::size_t ObjectCount() const { return objects_.size(); }

  /// Behaviours in update order: by type order, then hierarchy order.
  const std::vector<Behaviour*>& UpdateOrder();
  void MarkOrderDirty() { orderDirty_ = true; }
  /// Runs OnStart of every enabled, active behaviour created before `frame` that has not
  /// started yet, in update order.
  void RunStarts(std::int64_t frame);
  /// Frees every object (with their OnDisable/OnDestroy); the scene stays usable.
  void TearDown();

  void AddSystem(std::unique_ptr<SceneSystem> system);
  template <typename T>
  T* GetSystem() const {
    for (const auto& s : systems_) {
      if (auto* t = dynamic_cast<T*>(s.get())) return t;
    }
    return nullptr;
  }
  const std::vector<std::unique_ptr<SceneSystem>>& Systems() const { return systems_; }

  /// Fills `tops` with the transforms set since the last call that lie at or above a watched
  /// one (Transform::Watch), leaving out any below another listed one: whatever may have moved
  /// is at or below a transform in `tops`. In the order they were first set.
  void TakeMoved(std::vector<Transform*>& tops);

  /// Takes over kept objects (roots with their subtrees) from the previous scene.
  void AdoptKept(std::vector<std::unique_ptr<SceneObject>> objects);
  /// Hands over the kept root objects and their subtrees.
  std::vector<std::unique_ptr<SceneObject>> ReleaseKeptObjects();

 private:
  friend class Transform;
  friend class SceneObject;
  friend class Component;
  void ListMoved(Transform& t) {
    t.movedSlot_ = static_cast<int>(moved_.size());
    moved_.push_back(&t);
  }
  void UnlistMoved(Transform& t) {
    if (t.movedSlot_ >= 0) moved_[static_cast<std::size_t>(t.movedSlot_)] = nullptr;
    t.movedSlot_ = -1;
  }
  // `fn(SceneObject&)` for each active object not marked for destruction, in hierarchy order,
  // until it returns false.
  template <typename Fn>
  void VisitActive(Fn&& fn) const {
    for (Transform* root : rootTransforms_) {
      if (!VisitActiveBelow(*root, fn)) return;
    }
  }
  template <typename Fn>
  static void ForEachBelow(Transform& t, Fn& fn) {
    fn(t.Owner());
    for (Transform* child : t.Children()) ForEachBelow(*child, fn);
  }
  template <typename Fn>
  static bool VisitActiveBelow(Transform& t, Fn& fn) {
    SceneObject& o = t.Owner();
    if (!o.activeSelf_ || o.destroying_) return true;
    if (!fn(o)) return false;
    for (Transform* child : t.Children()) {
      if (!VisitActiveBelow(*child, fn)) return false;
    }
    return true;
  }
  void MarkDestroying(SceneObject& object);
  // Adds the behaviours of the subtree to orderKeys_ in hierarchy order.
  void CollectBehaviours(Transform& t);
  void FreeObject(SceneObject& object);
  void DestroyComponentNow(Component& component);
  void Enable(Component& component);
  void Disable(Component& component);

  // The per-type lists of enabled components.
  struct TypedList {
    std::type_index type;
    bool (*matches)(Component&);
    std::vector<Component*> items;
  };
  const std::vector<Component*>& ListOf(std::type_index type, bool (*matches)(Component&));
  const std::vector<TypedList*>& ListsFor(Component& component);
  void List(Component& component);
  void Unlist(Component& component);
  void UnlistSubtree(SceneObject& object);

  Engine* engine_;
  int buildIndex_;
  std::string name_;
  std::vector<std::unique_ptr<SceneObject>> objects_;
  std::vector<Transform*> rootTransforms_;
  std::vector<Transform*> moved_;  // set since TakeMoved, at or above a watched transform
  std::vector<ObjectId> pendingDestroyObjects_;
  std::vector<ObjectId> pendingDestroyComponents_;
  std::vector<Behaviour*> updateOrder_;
  std::vector<std::pair<int, Behaviour*>> orderKeys_;  // kept for its storage
  bool orderDirty_ = true;
  std::vector<std::unique_ptr<SceneSystem>> systems_;
  bool tearingDown_ = false;
  std::vector<std::unique_ptr<TypedList>> typedLists_;
  // The lists each concrete component type belongs to, found once per type.
  std::unordered_map<std::type_index, std::vector<TypedList*>> listsByType_;
};

/// The active scene of the running engine.
Scene& ActiveScene();
/// Marks an object for destruction at the end of the frame.
void Destroy(SceneObject& object);
void Destroy(Component& component);
void DestroyImmediate(SceneObject& object);
void DestroyImmediate(Component& component);
/// A new object in the active scene.
SceneObject& CreateObject(std::string name, Transform* parent = nullptr);
/// The first active, enabled T in the active scene.
template <typename T>
T* FindFirst() {
  return ActiveScene().template FindFirst<T>();
}
/// The first active object with this name in the active scene.
SceneObject* FindByName(std::string_view name);

}  // namespace duckrail
