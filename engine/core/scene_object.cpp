/*
 * Attaches components to scene objects and carries activity changes down the tree. A change takes
 * two passes: the subtree's cached activity flags are refreshed first, then components are told,
 * parent before child, so a callback reads settled flags wherever it looks. Attaching a behaviour
 * also raises the counts on its object and ancestors.
 */
#include "engine/core/scene_object.h"

#include <algorithm>

#include "engine/core/behaviour.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"

namespace duckrail {

SceneObject::SceneObject(Scene& scene, std::string name)
    : scene_(&scene), name_(std::move(name)), transform_(*this) {}

SceneObject::~SceneObject() = default;

void SceneObject::SetLayer(int layer) {
  if (layer < 0 || layer > 31) {
    Log::Warning("object \"{}\": layer {} is outside 0-31; kept {}", name_, layer, layer_);
    return;
  }
  layer_ = layer;
}

void SceneObject::RefreshActiveInHierarchy() {
  const Transform* parent = transform_.Parent();
  const bool now = activeSelf_ && (!parent || parent->Owner().activeInHierarchy_);
  // With the same result here, no descendant's flag can change either, so the walk stops.
  if (now == activeInHierarchy_) return;
  activeInHierarchy_ = now;
  for (Transform* child : transform_.children_) child->Owner().RefreshActiveInHierarchy();
}

void SceneObject::CountBehaviours(int count) {
  for (Transform* t = &transform_; t; t = t->parent_) t->Owner().behavioursBelow_ += count;
}

void SceneObject::SetActive(bool active) {
  if (activeSelf_ == active) return;
  const bool was = ActiveInHierarchy();
  activeSelf_ = active;
  RefreshActiveInHierarchy();
  // Toggling the flag under an inactive parent changes nothing effective, so no component is told.
  if (was != ActiveInHierarchy()) ActivationChanged(!was);
}

void SceneObject::KeepAcrossScenes() {
  if (transform_.Parent()) transform_.SetParent(nullptr, true);
  keepAcrossScenes_ = true;
}

Component& SceneObject::AttachComponent(std::unique_ptr<Component> component, bool notify) {
  Component& c = *component;
  c.owner_ = this;
  Behaviour* b = AsBehaviour(&c);
  if (b) b->createdFrame_ = scene_->GetEngine().GetClock().frame;
  components_.push_back(std::move(component));
  if (b) {
    CountBehaviours(1);
    scene_->MarkOrderDirty();
  }
  if (notify && ActiveInHierarchy()) {
    // Set before OnCreate, so an activation change raised inside it does not run it a second time.
    c.created_ = true;
    c.OnCreate();
    // OnCreate may have disabled or destroyed the component, so both flags are read after it.
    if (c.enabled_ && !c.destroying_) scene_->Enable(c);
  }
  return c;
}

void SceneObject::ActivationChanged(bool nowActive) {
  // Components added by these callbacks handle their own notification.
  for (std::size_t i = 0; i < components_.size(); ++i) {
    Component& c = *components_[i];
    if (c.destroying_) continue;
    if (nowActive) {
      if (!c.created_) {
        c.created_ = true;
        c.OnCreate();
      }
      if (c.enabled_) scene_->Enable(c);
    } else {
      scene_->Disable(c);
      if (Behaviour* b = AsBehaviour(&c)) b->StopAllRoutines();
    }
  }
  // A copy, since callbacks may reparent children and so change the live list.
  const std::vector<Transform*> children = transform_.Children();
  for (Transform* child : children) {
    if (child->Owner().activeSelf_) child->Owner().ActivationChanged(nowActive);
  }
}

}  // namespace duckrail
