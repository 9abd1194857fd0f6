// The scene: owns the objects of the running level, finds them, destroys them at the end of
// the frame, keeps the behaviours in update order and holds the per-scene systems (physics,
// tweens, animators).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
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
  /// Calls `fn` for every object in hierarchy order (depth first).
  void ForEachObject(const std::function<void(SceneObject&)>& fn) const;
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

  /// Takes over kept objects (roots with their subtrees) from the previous scene.
  void AdoptKept(std::vector<std::unique_ptr<SceneObject>> objects);
  /// Hands over the kept root objects and their subtrees.
  std::vector<std::unique_ptr<SceneObject>> ReleaseKeptObjects();

 private:
  friend class Transform;
  friend class SceneObject;
  friend class Component;
  void VisitActive(const std::function<bool(SceneObject&)>& fn) const;
  void MarkDestroying(SceneObject& object);
  void FreeObject(SceneObject& object);
  void DestroyComponentNow(Component& component);
  void Enable(Component& component);
  void Disable(Component& component);

  Engine* engine_;
  int buildIndex_;
  std::string name_;
  std::vector<std::unique_ptr<SceneObject>> objects_;
  std::vector<Transform*> rootTransforms_;
  std::vector<ObjectId> pendingDestroyObjects_;
  std::vector<ObjectId> pendingDestroyComponents_;
  std::vector<Behaviour*> updateOrder_;
  bool orderDirty_ = true;
  std::vector<std::unique_ptr<SceneSystem>> systems_;
  bool tearingDown_ = false;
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
