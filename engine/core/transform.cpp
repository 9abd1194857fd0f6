/*
 * Places transforms in the hierarchy and converts between local and world space. Position,
 * rotation and scale are stored relative to the parent; world values are worked out on each read
 * by recursing up the parents, and world setters convert to local values before calling Touch.
 * Reparenting also keeps the sibling lists, the counts on ancestors, the activity flags and the
 * scene's update order in step.
 */
#include "engine/core/transform.h"

#include <algorithm>

#include "engine/core/math.h"
#include "engine/core/scene.h"
#include "engine/core/scene_object.h"

namespace duckrail {

glm::vec3 Transform::LocalEulerAngles() const {
  return duckrail::EulerAngles(localRotation_);
}

void Transform::SetLocalEulerAngles(const glm::vec3& degrees) {
  localRotation_ = Euler(degrees);
  Touch();
}

glm::vec3 Transform::Position() const {
  return parent_ ? parent_->TransformPoint(localPosition_) : localPosition_;
}

void Transform::SetPosition(const glm::vec3& p) {
  // Undoes the parent's scale and rotation as well as its position: under an unrotated parent at x
  // = 10 with scale 2, world x = 14 is stored as 2.
  localPosition_ = parent_ ? parent_->InverseTransformPoint(p) : p;
  Touch();
}

glm::quat Transform::Rotation() const {
  return parent_ ? glm::normalize(parent_->Rotation() * localRotation_) : localRotation_;
}

void Transform::SetRotation(const glm::quat& r) {
  localRotation_ =
      parent_ ? glm::normalize(glm::inverse(parent_->Rotation()) * r) : glm::normalize(r);
  Touch();
}

glm::vec3 Transform::EulerAngles() const {
  return duckrail::EulerAngles(Rotation());
}

void Transform::SetEulerAngles(const glm::vec3& degrees) {
  SetRotation(Euler(degrees));
}

void Transform::SetPositionAndRotation(const glm::vec3& p, const glm::quat& r) {
  SetPosition(p);
  SetRotation(r);
}

glm::vec3 Transform::LossyScale() const {
  // Multiplies axis by axis and ignores rotation between levels, so under a rotated, unevenly
  // scaled parent the result is only approximate.
  return parent_ ? parent_->LossyScale() * localScale_ : localScale_;
}

glm::vec3 Transform::Forward() const {
  return Rotation() * glm::vec3(0, 0, 1);
}
glm::vec3 Transform::Up() const {
  return Rotation() * glm::vec3(0, 1, 0);
}
glm::vec3 Transform::Right() const {
  return Rotation() * glm::vec3(1, 0, 0);
}

glm::mat4 Transform::LocalToWorld() const {
  const glm::mat4 local = TRS(localPosition_, localRotation_, localScale_);
  return parent_ ? parent_->LocalToWorld() * local : local;
}

glm::mat4 Transform::WorldToLocal() const {
  return glm::inverse(LocalToWorld());
}

glm::vec3 Transform::TransformPoint(const glm::vec3& p) const {
  return glm::vec3(LocalToWorld() * glm::vec4(p, 1.0f));
}

glm::vec3 Transform::InverseTransformPoint(const glm::vec3& p) const {
  return glm::vec3(WorldToLocal() * glm::vec4(p, 1.0f));
}

glm::vec3 Transform::TransformDirection(const glm::vec3& d) const {
  return Rotation() * d;
}

glm::vec3 Transform::InverseTransformDirection(const glm::vec3& d) const {
  return glm::inverse(Rotation()) * d;
}

void Transform::Translate(const glm::vec3& delta, Space space) {
  if (space == Space::World) {
    SetPosition(Position() + delta);
  } else {
    // The delta is turned but not scaled, so one unit in Self space is one world unit.
    SetPosition(Position() + TransformDirection(delta));
  }
}

void Transform::Rotate(const glm::vec3& eulerDegrees, Space space) {
  const glm::quat q = Euler(eulerDegrees);
  if (space == Space::Self) {
    // Multiplying on the right turns about the object's own axes; the world branch multiplies on
    // the left.
    SetLocalRotation(localRotation_ * q);
  } else {
    SetRotation(q * Rotation());
  }
}

void Transform::Rotate(const glm::vec3& axis, float degrees, Space space) {
  const glm::quat q = AngleAxis(degrees, axis);
  if (space == Space::Self) {
    SetLocalRotation(localRotation_ * q);
  } else {
    SetRotation(q * Rotation());
  }
}

void Transform::LookAt(const glm::vec3& target, const glm::vec3& worldUp) {
  const glm::vec3 dir = target - Position();
  if (glm::length(dir) < 1e-7f) return;
  SetRotation(LookRotation(dir, worldUp));
}

std::vector<Transform*>& Transform::SiblingList() {
  // The result depends on parent_, so SetParent calls this once before changing the link and once
  // after.
  return parent_ ? parent_->children_ : owner_->GetScene().rootTransforms_;
}

void Transform::SetParent(Transform* parent, bool keepWorld) {
  if (parent == parent_) return;
  if (parent && parent->IsChildOf(*this)) return;  // would make a cycle
  // World pose and activity are read while the old parent is still linked.
  const glm::vec3 worldPos = Position();
  const glm::quat worldRot = Rotation();
  const glm::vec3 worldScale = LossyScale();
  const bool wasActive = owner_->ActiveInHierarchy();

  auto& oldList = SiblingList();
  oldList.erase(std::remove(oldList.begin(), oldList.end(), this), oldList.end());
  const int behaviours = owner_->behavioursBelow_;
  // The counts walk up through parent_, so the subtree's totals leave the old chain before the
  // link changes and join the new one after it. Moving a subtree with 3 behaviours takes 3 from
  // each old ancestor and adds 3 to each new one.
  if (parent_) parent_->Owner().CountBehaviours(-behaviours);
  if (parent_ && watchedBelow_ != 0) parent_->CountWatched(-watchedBelow_);
  parent_ = parent;
  if (parent_) parent_->Owner().CountBehaviours(behaviours);
  if (parent_ && watchedBelow_ != 0) parent_->CountWatched(watchedBelow_);
  SiblingList().push_back(this);
  owner_->RefreshActiveInHierarchy();
  // The local values are unchanged, but under a new parent they give a different world pose.
  Touch();
  ++RunState::Current().parentChanges;

  if (keepWorld) {
    SetPosition(worldPos);
    SetRotation(worldRot);
    const glm::vec3 parentScale = parent_ ? parent_->LossyScale() : glm::vec3(1.0f);
    // Divides the world scale by the new parent's: 6 under a parent of 2 gives 3. An axis where
    // the parent's scale is 0 takes the world value as it is.
    localScale_ = glm::vec3(parentScale.x != 0 ? worldScale.x / parentScale.x : worldScale.x,
                            parentScale.y != 0 ? worldScale.y / parentScale.y : worldScale.y,
                            parentScale.z != 0 ? worldScale.z / parentScale.z : worldScale.z);
  }
  Scene& scene = owner_->GetScene();
  scene.MarkOrderDirty();
  // Callbacks run last, once links, counts and pose are settled, since they may read or change the
  // tree.
  if (wasActive != owner_->ActiveInHierarchy()) owner_->ActivationChanged(!wasActive);
}

void Transform::Watch(int delta) {
  watchers_ += delta;
  CountWatched(delta);
}

void Transform::CountWatched(int count) {
  // Starts at this transform, so a watched one counts itself as well as adding to its ancestors.
  for (Transform* t = this; t; t = t->parent_) t->watchedBelow_ += count;
}

void Transform::ListMoved() {
  owner_->GetScene().ListMoved(*this);
}

Transform& Transform::Root() {
  Transform* t = this;
  while (t->parent_) t = t->parent_;
  return *t;
}

Transform* Transform::GetChild(int index) const {
  if (index < 0 || index >= ChildCount()) return nullptr;
  return children_[static_cast<std::size_t>(index)];
}

int Transform::GetSiblingIndex() const {
  auto& list = const_cast<Transform*>(this)->SiblingList();
  auto it = std::find(list.begin(), list.end(), this);
  return static_cast<int>(it - list.begin());
}

void Transform::SetSiblingIndex(int index) {
  auto& list = SiblingList();
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
  // Clamped after the removal, so the index refers to the list without this transform: moving A to
  // 1 in A, B, C gives B, A, C.
  index = std::clamp(index, 0, static_cast<int>(list.size()));
  list.insert(list.begin() + index, this);
  owner_->GetScene().MarkOrderDirty();
}

void Transform::SetAsLastSibling() {
  SetSiblingIndex(static_cast<int>(SiblingList().size()));
}

namespace {

Transform* FindDeep(const Transform& root, std::string_view name) {
  for (Transform* child : root.Children()) {
    if (child->Owner().Name() == name) return child;
    if (Transform* found = FindDeep(*child, name)) return found;
  }
  return nullptr;
}

}  // namespace

Transform* Transform::Find(std::string_view path) const {
  if (path.find('/') == std::string_view::npos) {
    for (Transform* child : children_) {
      if (child->owner_->Name() == path) return child;
    }
    // Reached when no direct child matches, so a child wins over a deeper transform of the same
    // name.
    return FindDeep(*this, path);
  }
  const Transform* current = this;
  while (!path.empty()) {
    const std::size_t slash = path.find('/');
    const std::string_view name = path.substr(0, slash);
    // For "arm/hand" the first pass looks up "arm" and leaves "hand"; the last name leaves an
    // empty path, which ends the loop. Each step takes the first child with that name and does not
    // go back, so if only a second "arm" has a "hand", the result is null.
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    const Transform* next = nullptr;
    for (Transform* child : current->children_) {
      if (child->owner_->Name() == name) {
        next = child;
        break;
      }
    }
    if (!next) return nullptr;
    current = next;
  }
  return const_cast<Transform*>(current);
}

bool Transform::IsChildOf(const Transform& ancestor) const {
  for (const Transform* t = this; t; t = t->parent_) {
    // A transform counts as a child of itself, so SetParent also refuses to make one its own
    // parent.
    if (t == &ancestor) return true;
  }
  return false;
}

}  // namespace duckrail
