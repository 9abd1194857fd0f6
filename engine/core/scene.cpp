/*
 * Owns a scene's objects and takes them from creation to freeing. Enabling a component enters it
 * in the typed lists before its callback runs. Destroy marks a subtree and unlists it at once, and
 * FlushDestroys frees it later by id, while DestroyImmediate does both in one call. Changes to the
 * set of behaviours set orderDirty_, and the update order is rebuilt when next asked for. Objects
 * kept across scenes leave through ReleaseKeptObjects and enter the next scene through AdoptKept.
 */
#include "engine/core/scene.h"

#include <algorithm>

#include "engine/core/assert.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"

namespace duckrail {

Scene::Scene(Engine& engine, int buildIndex, std::string name)
    : engine_(&engine), buildIndex_(buildIndex), name_(std::move(name)) {}

Scene::~Scene() {
  TearDown();
  // Systems go after the objects, because FreeObject reports each freed object to them.
  systems_.clear();
}

void Scene::TearDown() {
  tearingDown_ = true;
  // The whole scene goes: empty the lists at once rather than one component at a time.
  for (auto& list : typedLists_) {
    // With listed_ false, the Unlist calls made during freeing return at once instead of searching
    // the lists.
    for (Component* c : list->items) c->listed_ = false;
    list->items.clear();
  }
  // OnDestroy callbacks may create objects; repeat until nothing is left.
  for (int pass = 0; pass < 8 && !rootTransforms_.empty(); ++pass) {
    // A copy, since FreeObject takes each root out of rootTransforms_. All roots are marked before
    // the first is freed, so callbacks already see the others as being destroyed.
    const std::vector<Transform*> roots = rootTransforms_;
    for (Transform* root : roots) MarkDestroying(root->Owner());
    for (Transform* root : roots) FreeObject(root->Owner());
  }
  pendingDestroyObjects_.clear();
  pendingDestroyComponents_.clear();
  tearingDown_ = false;
}

SceneObject& Scene::CreateObject(std::string name, Transform* parent) {
  auto object = std::make_unique<SceneObject>(*this, std::move(name));
  SceneObject& ref = *object;
  // The object knows its own index in objects_, which lets FreeObject remove it without a search.
  ref.slot_ = objects_.size();
  objects_.push_back(std::move(object));
  if (parent) {
    ref.transform_.parent_ = parent;
    parent->children_.push_back(&ref.transform_);
    ref.activeInHierarchy_ = parent->Owner().activeInHierarchy_;
  } else {
    rootTransforms_.push_back(&ref.transform_);
  }
  // An object without components changes no behaviour's place in the update order.
  return ref;
}

// Works depth first, an object's components before those of its children. created_ is set ahead of
// OnCreate, so a nested call cannot create the same component twice.
void Scene::RunCreation(SceneObject& root) {
  if (!root.ActiveInHierarchy() || root.destroying_) return;
  // The size is read again each round, so components added by an OnCreate are created in this same
  // pass.
  for (std::size_t i = 0; i < root.components_.size(); ++i) {
    Component& c = *root.components_[i];
    if (c.created_ || c.destroying_) continue;
    c.created_ = true;
    c.OnCreate();
    // OnCreate may have disabled or destroyed the component or deactivated its object; OnEnable is
    // then left out.
    if (c.enabled_ && !c.destroying_ && root.ActiveInHierarchy()) Enable(c);
  }
  const std::vector<Transform*> children = root.transform_.Children();
  for (Transform* child : children) {
    if (Object::Resolve(child->Id())) RunCreation(child->Owner());
  }
}

// enabledNotified_ pairs the callbacks: OnEnable does not run again until Disable has cleared the
// flag.
void Scene::Enable(Component& c) {
  if (c.enabledNotified_) return;
  c.enabledNotified_ = true;
  List(c);
  c.OnEnable();
}

void Scene::Disable(Component& c) {
  if (!c.enabledNotified_) return;
  c.enabledNotified_ = false;
  Unlist(c);
  c.OnDisable();
}

// Only the first request for a type walks the scene; List and Unlist keep the list up to date
// afterwards. Each list sits behind its own pointer, so the returned reference holds when
// typedLists_ grows.
const std::vector<Component*>& Scene::ListOf(std::type_index type, bool (*matches)(Component&)) {
  for (const auto& list : typedLists_) {
    if (list->type == type) return list->items;
  }
  typedLists_.push_back(std::make_unique<TypedList>(TypedList{type, matches, {}}));
  TypedList& list = *typedLists_.back();
  // The cached answers of ListsFor lack the new list, and List and Unlist would pass it by.
  listsByType_.clear();
  // Components listed before this list existed join it in hierarchy order.
  ForEachObject([&](SceneObject& o) {
    for (const auto& c : o.components_) {
      if (c->listed_ && matches(*c)) list.items.push_back(c.get());
    }
  });
  return list.items;
}

// Caches by the component's dynamic type, so the answer of `matches` must depend on that type
// alone.
const std::vector<Scene::TypedList*>& Scene::ListsFor(Component& c) {
  const std::type_index type(typeid(c));
  auto found = listsByType_.find(type);
  if (found != listsByType_.end()) return found->second;
  std::vector<TypedList*>& lists = listsByType_[type];
  for (const auto& list : typedLists_) {
    if (list->matches(c)) lists.push_back(list.get());
  }
  return lists;
}

void Scene::List(Component& c) {
  if (c.listed_ || c.destroying_) return;
  c.listed_ = true;
  for (TypedList* list : ListsFor(c)) list->items.push_back(&c);
}

void Scene::Unlist(Component& c) {
  if (!c.listed_) return;
  c.listed_ = false;
  for (TypedList* list : ListsFor(c)) {
    auto& items = list->items;
    // Latest first: what was enabled last tends to go first.
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
      if (*it == &c) {
        // base() names the element after the one a reverse iterator stands on, hence the step
        // first: in [A, B, C] a hit on B has base() at C, and one step on gives B.
        items.erase(std::next(it).base());
        break;
      }
    }
  }
}

void Scene::UnlistSubtree(SceneObject& object) {
  for (auto& c : object.components_) Unlist(*c);
  for (Transform* child : object.transform_.children_) UnlistSubtree(child->Owner());
}

void Scene::MarkDestroying(SceneObject& object) {
  object.destroying_ = true;
  for (auto& c : object.components_) {
    c->destroying_ = true;
    Unlist(*c);
  }
  for (Transform* child : object.transform_.children_) MarkDestroying(child->Owner());
}

void Scene::Destroy(SceneObject& object) {
  if (object.destroying_) return;
  MarkDestroying(object);
  // Queued by id, so an object that is freed before the flush, for instance along with its parent,
  // resolves to null and is passed over.
  pendingDestroyObjects_.push_back(object.Id());
}

void Scene::Destroy(Component& component) {
  if (component.destroying_) return;
  component.destroying_ = true;
  Unlist(component);
  pendingDestroyComponents_.push_back(component.Id());
}

void Scene::DestroyImmediate(SceneObject& object) {
  MarkDestroying(object);
  FreeObject(object);
}

void Scene::DestroyImmediate(Component& component) {
  component.destroying_ = true;
  Unlist(component);
  DestroyComponentNow(component);
}

void Scene::FlushDestroys() {
  // Callbacks may queue further destroys, which the next pass takes. After eight passes the rest
  // waits for the next flush.
  for (int pass = 0; pass < 8; ++pass) {
    if (pendingDestroyComponents_.empty() && pendingDestroyObjects_.empty()) break;
    const std::vector<ObjectId> components = std::move(pendingDestroyComponents_);
    pendingDestroyComponents_.clear();
    for (ObjectId id : components) {
      if (auto* c = static_cast<Component*>(Object::Resolve(id))) DestroyComponentNow(*c);
    }
    const std::vector<ObjectId> objects = std::move(pendingDestroyObjects_);
    pendingDestroyObjects_.clear();
    for (ObjectId id : objects) {
      if (auto* o = static_cast<SceneObject*>(Object::Resolve(id))) FreeObject(*o);
    }
  }
}

void Scene::DestroyComponentNow(Component& c) {
  SceneObject& owner = c.Owner();
  const bool behaviour = c.IsBehaviour();
  if (behaviour) orderDirty_ = true;
  if (c.created_) {
    Disable(c);
    c.OnDestroy();
  }
  // Comes after the callbacks, so that routines started in OnDisable or OnDestroy are stopped as
  // well.
  engine_->Routines().StopAll(c.Id());
  engine_->Calls().Cancel(c.Id());
  auto& list = owner.components_;
  auto it = std::find_if(list.begin(), list.end(), [&](const auto& p) { return p.get() == &c; });
  if (it != list.end()) {
    // Leaves the list before it is destroyed, so code reached from its destructor does not find it
    // there.
    std::unique_ptr<Component> doomed = std::move(*it);
    list.erase(it);
    if (behaviour) owner.CountBehaviours(-1);
    doomed.reset();
  }
}

void Scene::FreeObject(SceneObject& object) {
  // Children first, so that a parent's OnDestroy still finds itself whole... and each child
  // leaves its parent's list as it goes.
  while (!object.transform_.children_.empty()) {
    FreeObject(object.transform_.children_.back()->Owner());
  }
  for (std::size_t i = object.components_.size(); i-- > 0;) {
    // An OnDestroy may have removed components and left i past the end.
    if (i >= object.components_.size()) continue;
    Component& c = *object.components_[i];
    if (c.created_) {
      Disable(c);
      c.OnDestroy();
    }
    engine_->Routines().StopAll(c.Id());
    engine_->Calls().Cancel(c.Id());
  }
  // OnDestroy may have added children; free them too.
  while (!object.transform_.children_.empty()) {
    FreeObject(object.transform_.children_.back()->Owner());
  }
  // Told before components_ is cleared, so a system can still read the object's components.
  for (auto& system : systems_) system->ObjectFreed(object);

  auto& siblings = object.transform_.SiblingList();
  // The loops over children above end only because each freed child takes itself out of this list.
  siblings.erase(std::remove(siblings.begin(), siblings.end(), &object.transform_), siblings.end());
  // moved_ holds plain pointers, and TakeMoved would follow one left behind to a freed transform.
  UnlistMoved(object.transform_);
  // Its children are gone: what it still counts is its own.
  if (object.transform_.watchedBelow_ != 0) {
    if (Transform* parent = object.transform_.parent_)
      parent->CountWatched(-object.transform_.watchedBelow_);
  }
  // CollectBehaviours skips a subtree whose count is 0, so the counts above must follow each
  // removal.
  if (object.behavioursBelow_ != 0) {
    orderDirty_ = true;
    if (Transform* parent = object.transform_.parent_) {
      parent->Owner().CountBehaviours(-object.behavioursBelow_);
    }
  }
  object.components_.clear();

  const std::size_t slot = object.slot_;
  DUCKRAIL_ASSERT(slot < objects_.size() && objects_[slot].get() == &object);
  // The last object fills the gap: with slots 0 to 4, freeing slot 1 moves the object from 4 to 1
  // and corrects its slot_. The order of objects_ therefore carries no meaning.
  std::unique_ptr<SceneObject> doomed = std::move(objects_[slot]);
  if (slot + 1 != objects_.size()) {
    objects_[slot] = std::move(objects_.back());
    objects_[slot]->slot_ = slot;
  }
  objects_.pop_back();
  doomed.reset();
}

// A name with a slash is a path from a root: "Car/Wheel/Nut" tries each active root named "Car"
// and looks for "Wheel/Nut" under it. A plain name gives the first active match.
SceneObject* Scene::FindByName(std::string_view name) const {
  if (const std::size_t slash = name.find('/'); slash != std::string_view::npos) {
    const std::string_view rootName = name.substr(0, slash);
    for (Transform* root : rootTransforms_) {
      if (root->Owner().Name() != rootName || !root->Owner().activeSelf_) continue;
      if (Transform* t = root->Find(name.substr(slash + 1))) {
        if (t->Owner().ActiveInHierarchy()) return &t->Owner();
      }
    }
    return nullptr;
  }
  SceneObject* found = nullptr;
  VisitActive([&](SceneObject& o) {
    if (o.Name() == name) {
      found = &o;
      return false;
    }
    return true;
  });
  return found;
}

// The sort is stable, so equal execution orders keep hierarchy order: A, B, C with orders 10, 0,
// 10 become B, A, C. The returned list is overwritten by the next rebuild.
const std::vector<Behaviour*>& Scene::UpdateOrder() {
  if (!orderDirty_) return updateOrder_;
  // Each behaviour's type order is asked once, not once per comparison.
  orderKeys_.clear();
  for (Transform* root : rootTransforms_) CollectBehaviours(*root);
  std::stable_sort(orderKeys_.begin(), orderKeys_.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  updateOrder_.clear();
  updateOrder_.reserve(orderKeys_.size());
  for (const auto& key : orderKeys_) updateOrder_.push_back(key.second);
  orderDirty_ = false;
  return updateOrder_;
}

void Scene::CollectBehaviours(Transform& t) {
  SceneObject& o = t.Owner();
  if (o.behavioursBelow_ == 0) return;  // nothing to take from this subtree
  for (const auto& c : o.components_) {
    if (Behaviour* b = AsBehaviour(c.get())) orderKeys_.emplace_back(b->ExecutionOrder(), b);
  }
  for (Transform* child : t.children_) CollectBehaviours(*child);
}

void Scene::RunStarts(std::int64_t frame) {
  // Collected first and held as Refs, because an OnStart may destroy behaviours or cause the
  // update order to be rebuilt.
  std::vector<Ref<Behaviour>> candidates;
  for (Behaviour* b : UpdateOrder()) {
    // A behaviour with createdFrame_ 7 is first taken in frame 8.
    if (!b->started_ && b->createdFrame_ < frame) candidates.emplace_back(b);
  }
  for (const Ref<Behaviour>& ref : candidates) {
    Behaviour* b = ref.Get();
    // Tested again at its turn, since an earlier OnStart may have changed it. One that is merely
    // disabled keeps started_ false and gets another chance in a later call.
    if (!b || b->started_ || b->IsDestroying() || !b->created_ || !b->IsActiveAndEnabled())
      continue;
    b->started_ = true;
    b->OnStart();
  }
}

// Returns only the topmost moved transforms: if a parent and its child both moved, just the
// parent. A movedSlot_ of 0 or more marks membership, so the marks are cleared in a second loop;
// clearing them during the first would hide a moved parent from its children.
void Scene::TakeMoved(std::vector<Transform*>& tops) {
  tops.clear();
  for (Transform* t : moved_) {
    if (!t) continue;
    bool below = false;
    for (const Transform* up = t->parent_; up && !below; up = up->parent_)
      below = up->movedSlot_ >= 0;
    if (!below) tops.push_back(t);
  }
  for (Transform* t : moved_) {
    if (t) t->movedSlot_ = -1;
  }
  moved_.clear();
}

void Scene::AddSystem(std::unique_ptr<SceneSystem> system) {
  systems_.push_back(std::move(system));
}

std::vector<std::unique_ptr<SceneObject>> Scene::ReleaseKeptObjects() {
  std::vector<std::unique_ptr<SceneObject>> kept;
  std::vector<Transform*> keptRoots;
  for (Transform* root : rootTransforms_) {
    if (root->Owner().keepAcrossScenes_ && !root->Owner().destroying_) keptRoots.push_back(root);
  }
  std::function<void(Transform*)> take = [&](Transform* t) {
    SceneObject& o = t->Owner();
    UnlistMoved(*t);
    // Leaves a null in place, so the slot_ of objects still to be taken stays right until the gaps
    // are closed.
    kept.push_back(std::move(objects_[o.slot_]));
    for (Transform* child : t->Children()) take(child);
  };
  for (Transform* root : keptRoots) {
    // The typed lists belong to this scene. No OnDisable is called and enabledNotified_ stays set,
    // which tells AdoptKept what to list again.
    UnlistSubtree(root->Owner());
    take(root);
  }
  // Close the gaps left in the object list.
  objects_.erase(std::remove(objects_.begin(), objects_.end(), nullptr), objects_.end());
  for (std::size_t i = 0; i < objects_.size(); ++i) objects_[i]->slot_ = i;
  for (Transform* root : keptRoots) {
    rootTransforms_.erase(std::remove(rootTransforms_.begin(), rootTransforms_.end(), root),
                          rootTransforms_.end());
  }
  orderDirty_ = true;
  return kept;
}

void Scene::AdoptKept(std::vector<std::unique_ptr<SceneObject>> objects) {
  for (auto& o : objects) {
    o->scene_ = this;
    o->slot_ = objects_.size();
    // Children arrive with their parent links intact, so only roots join the root list.
    if (!o->transform_.Parent()) rootTransforms_.push_back(&o->transform_);
    for (auto& c : o->components_) {
      if (c->enabledNotified_) List(*c);
    }
    objects_.push_back(std::move(o));
  }
  orderDirty_ = true;
}

Scene& ActiveScene() {
  return Engine::Current().ActiveScene();
}
// Goes through the object's own scene, which need not be the active one.
void Destroy(SceneObject& object) {
  object.GetScene().Destroy(object);
}
void Destroy(Component& component) {
  component.Owner().GetScene().Destroy(component);
}
void DestroyImmediate(SceneObject& object) {
  object.GetScene().DestroyImmediate(object);
}
void DestroyImmediate(Component& component) {
  component.Owner().GetScene().DestroyImmediate(component);
}
SceneObject& CreateObject(std::string name, Transform* parent) {
  return ActiveScene().CreateObject(std::move(name), parent);
}
SceneObject* FindByName(std::string_view name) {
  return ActiveScene().FindByName(name);
}

}  // namespace duckrail
