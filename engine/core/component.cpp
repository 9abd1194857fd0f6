/*
 * Keeps a component's own switch in step with its scene and finds its registered type info on
 * demand.
 */
#include "engine/core/component.h"

#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/core/type_registry.h"

namespace duckrail {

Transform& Component::GetTransform() const {
  return owner_->GetTransform();
}

bool Component::IsActiveAndEnabled() const {
  return enabled_ && owner_ && owner_->ActiveInHierarchy();
}

void Component::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  // Before creation or under an inactive object only the flag changes, and the scene isn't told.
  if (!owner_ || !created_ || !owner_->ActiveInHierarchy()) return;
  Scene& scene = owner_->GetScene();
  if (enabled) {
    scene.Enable(*this);
  } else {
    scene.Disable(*this);
  }
}

const TypeInfo* Component::GetTypeInfo() const {
  if (!typeInfoLooked_) {
    typeInfo_ = TypeRegistry::Instance().Find(std::type_index(typeid(*this)));
    // Only a hit is cached, so a type registered after a failed lookup can still be found.
    typeInfoLooked_ = typeInfo_ != nullptr;
  }
  return typeInfo_;
}

std::string Component::TypeName() const {
  const TypeInfo* info = GetTypeInfo();
  return info ? info->name : "Component";
}

}  // namespace duckrail
