// Components: the parts attached to a scene object (renderers, colliders, behaviours...).
#pragma once

#include <string>

#include "engine/core/object.h"

namespace duckrail {

class SceneObject;
class Transform;
struct TypeInfo;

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
  mutable const TypeInfo* typeInfo_ = nullptr;
  mutable bool typeInfoLooked_ = false;
};

}  // namespace duckrail
