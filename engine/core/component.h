// Components: the parts attached to a scene object (renderers, colliders, behaviours...).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>

#include "engine/core/object.h"

namespace duckrail {

class Behaviour;
class SceneObject;
class Transform;
struct TypeInfo;

/// The per-frame hooks of a behaviour type, as bits: a pass skips the types that keep the empty
/// hook of `Behaviour`.
enum BehaviourHook : std::uint8_t {
  kFixedStepHook = 1,
  kUpdateHook = 2,
  kLateUpdateHook = 4,
  kEveryHook = 7,
};

/// The hooks type T defines itself or takes from a base between it and `Behaviour`. A hook that
/// cannot be named from outside counts as defined.
template <typename T>
constexpr std::uint8_t HooksOf() {
  std::uint8_t hooks = kEveryHook;
  if constexpr (requires { &T::OnFixedStep; }) {
    if constexpr (std::is_same_v<decltype(&T::OnFixedStep), void (Behaviour::*)()>) {
      hooks = static_cast<std::uint8_t>(hooks & ~kFixedStepHook);
    }
  }
  if constexpr (requires { &T::OnUpdate; }) {
    if constexpr (std::is_same_v<decltype(&T::OnUpdate), void (Behaviour::*)()>) {
      hooks = static_cast<std::uint8_t>(hooks & ~kUpdateHook);
    }
  }
  if constexpr (requires { &T::OnLateUpdate; }) {
    if constexpr (std::is_same_v<decltype(&T::OnLateUpdate), void (Behaviour::*)()>) {
      hooks = static_cast<std::uint8_t>(hooks & ~kLateUpdateHook);
    }
  }
  return hooks;
}

/// One byte per component type: its address tells the types apart without a look at their names.
template <typename T>
inline constexpr char kComponentTypeKey = 0;

/// A part of a scene object. The object owns it; it is freed when destroyed.
class Component : public Object {
 public:
  Component() = default;
  ~Component() override = default;

  /// The object this component is attached to.
  SceneObject& Owner() const { return *owner_; }
  /// The owner's transform.
  Transform& GetTransform() const;

  /// The component's own switch.
  bool Enabled() const { return enabled_; }
  /// Switches the component on or off; OnEnable/OnDisable follow when the effective state changes.
  void SetEnabled(bool enabled);
  /// Enabled and its object active in the hierarchy.
  bool IsActiveAndEnabled() const;

  /// Order of this type among behaviours of other types (lower runs first).
  virtual int ExecutionOrder() const { return 0; }

  /// Runs once after creation and field setup (while the object is active).
  virtual void OnCreate() {}
  /// Runs each time the component becomes enabled and active.
  virtual void OnEnable() {}
  /// Runs each time the component stops being enabled and active.
  virtual void OnDisable() {}
  /// Runs once before the component is freed (only when it was created).
  virtual void OnDestroy() {}

  /// The registered type info, or null for an unregistered type.
  const TypeInfo* GetTypeInfo() const;
  /// The registered type name, or "Component" for an unregistered type.
  std::string TypeName() const;

  /// True when the engine has marked this component for destruction.
  bool IsDestroying() const { return destroying_; }
  /// True for a Behaviour (the scene's walks tell them apart without a cast).
  bool IsBehaviour() const { return behaviour_; }
  /// The per-frame hooks its type defines (`HooksOf`), every hook when the type was not known
  /// where it was made.
  std::uint8_t Hooks() const { return hooks_; }
  void SetHooks(std::uint8_t hooks) { hooks_ = hooks; }
  /// `kComponentTypeKey` of the type it was made as by `Make`, or null when made another way.
  const void* MadeAs() const { return madeAs_; }

  /// Makes a component of type T that knows its hooks and the type it was made as.
  template <typename T, typename... Args>
  static std::unique_ptr<T> Make(Args&&... args) {
    auto component = std::make_unique<T>(std::forward<Args>(args)...);
    component->SetHooks(HooksOf<T>());
    component->madeAs_ = &kComponentTypeKey<T>;
    return component;
  }

 private:
  friend class SceneObject;
  friend class Scene;
  friend class Behaviour;
  SceneObject* owner_ = nullptr;
  bool enabled_ = true;
  bool created_ = false;
  bool enabledNotified_ = false;
  bool destroying_ = false;
  bool listed_ = false;  // in the scene's per-type lists
  bool behaviour_ = false;
  std::uint8_t hooks_ = kEveryHook;
  const void* madeAs_ = nullptr;
  mutable const TypeInfo* typeInfo_ = nullptr;
  mutable bool typeInfoLooked_ = false;
};

/// `dynamic_cast<T*>` for components, quicker for one made by `Component::Make`: its own type
/// needs no cast, and another type is never a final T.
template <typename T>
T* ComponentCast(Component* c) {
  static_assert(!std::is_const_v<T>);
  if (!c) return nullptr;
  if (c->MadeAs() == &kComponentTypeKey<T>) return static_cast<T*>(c);
  if constexpr (std::is_final_v<T>) {
    if (c->MadeAs()) return nullptr;
  }
  return dynamic_cast<T*>(c);
}
template <typename T>
const T* ComponentCast(const Component* c) {
  return ComponentCast<T>(const_cast<Component*>(c));
}

}  // namespace duckrail
