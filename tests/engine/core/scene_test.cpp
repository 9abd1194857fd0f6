#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/math.h"
#include "engine/core/type_registry.h"
#include "tests/support/test_helpers.h"

namespace duckrail {
namespace {

using testing::ExpectNear;

class Marker : public Behaviour {};
class Other : public Behaviour {};
class SubMarker : public Marker {};
class FinalMarker final : public Marker {};
class FinalOther final : public Behaviour {};
// Switches itself off as soon as it is switched on.
class Shy : public Marker {
 public:
  void OnEnable() override { SetEnabled(false); }
};

template <typename T>
std::vector<T*> Listed(Scene& scene) {
  std::vector<T*> out;
  for (T* t : scene.Enabled<T>()) out.push_back(t);
  return out;
}

TEST(Transforms, WorldPoseThroughParentsAndReparentingKeepsWorld) {
  Engine engine;
  SceneObject& parent = CreateObject("parent");
  parent.GetTransform().SetPosition({0, 0, 10});
  parent.GetTransform().SetRotation(Euler(0, 90, 0));
  parent.GetTransform().SetLocalScale(glm::vec3(2));
  SceneObject& child = CreateObject("child", &parent.GetTransform());
  child.GetTransform().SetLocalPosition({0, 0, 1});
  ExpectNear(child.GetTransform().Position(), {2, 0, 10});
  ExpectNear(child.GetTransform().Forward(), kRight);

  child.GetTransform().SetParent(nullptr, true);
  ExpectNear(child.GetTransform().Position(), {2, 0, 10});
  ExpectNear(child.GetTransform().LocalScale(), glm::vec3(2));
  child.GetTransform().SetParent(&parent.GetTransform(), false);
  ExpectNear(child.GetTransform().LocalPosition(), {2, 0, 10});
}

// What a system watching some transforms is told of: the topmost transforms set since it last
// asked, at or above a watched one, each once.
TEST(Transforms, TheSceneListsWhatWasSetAtOrAboveWatchedTransforms) {
  Engine engine;
  Scene& scene = engine.ActiveScene();
  SceneObject& root = CreateObject("root");
  SceneObject& mid = CreateObject("mid", &root.GetTransform());
  SceneObject& leaf = CreateObject("leaf", &mid.GetTransform());
  SceneObject& aside = CreateObject("aside", &root.GetTransform());
  SceneObject& other = CreateObject("other");
  leaf.GetTransform().Watch(1);
  std::vector<Transform*> tops;
  auto taken = [&] {
    scene.TakeMoved(tops);
    std::vector<std::string> names;
    for (Transform* t : tops) names.push_back(t->Owner().Name());
    return names;
  };
  using Names = std::vector<std::string>;
  EXPECT_EQ(taken(), Names{});

  // Beside or away from what is watched: nothing.
  aside.GetTransform().SetLocalPosition({1, 0, 0});
  other.GetTransform().SetLocalPosition({1, 0, 0});
  EXPECT_EQ(taken(), Names{});
  // At or above it: the topmost, once, however often it was set.
  leaf.GetTransform().SetLocalPosition({0, 1, 0});
  mid.GetTransform().SetLocalRotation(Euler(0, 30, 0));
  mid.GetTransform().SetLocalPosition({0, 2, 0});
  EXPECT_EQ(taken(), (Names{"mid"}));
  leaf.GetTransform().SetLocalScale(glm::vec3(2));
  root.GetTransform().SetLocalPosition({0, 0, 3});
  EXPECT_EQ(taken(), (Names{"root"}));
  EXPECT_EQ(taken(), Names{});

  // The watch moves with a reparented subtree, and a freed object leaves the list.
  mid.GetTransform().SetParent(&other.GetTransform());
  EXPECT_EQ(taken(), (Names{"mid"}));
  root.GetTransform().SetLocalPosition({0, 0, 4});
  other.GetTransform().SetLocalPosition({0, 0, 5});
  EXPECT_EQ(taken(), (Names{"other"}));
  leaf.GetTransform().SetLocalPosition({0, 3, 0});
  DestroyImmediate(mid);
  EXPECT_EQ(taken(), Names{});
  other.GetTransform().SetLocalPosition({0, 0, 6});
  EXPECT_EQ(taken(), Names{});  // nothing watched is left below it

  // Stopping the watch ends the listing.
  aside.GetTransform().Watch(1);
  aside.GetTransform().Watch(1);
  aside.GetTransform().Watch(-1);
  root.GetTransform().SetLocalPosition({0, 0, 7});
  EXPECT_EQ(taken(), (Names{"root"}));
  aside.GetTransform().Watch(-1);
  root.GetTransform().SetLocalPosition({0, 0, 8});
  EXPECT_EQ(taken(), Names{});
}

TEST(Transforms, ChildrenBySiblingIndexAndFind) {
  Engine engine;
  SceneObject& root = CreateObject("root");
  Transform& r = root.GetTransform();
  CreateObject("a", &r);
  SceneObject& b = CreateObject("b", &r);
  CreateObject("deep", &b.GetTransform());
  EXPECT_EQ(r.GetChild(1), &b.GetTransform());
  EXPECT_EQ(r.GetChild(5), nullptr);
  b.GetTransform().SetSiblingIndex(0);
  EXPECT_EQ(r.GetChild(0), &b.GetTransform());
  EXPECT_EQ(b.GetTransform().GetSiblingIndex(), 0);
  EXPECT_EQ(r.Find("b/deep")->Owner().Name(), "deep");
  EXPECT_EQ(r.Find("deep")->Owner().Name(), "deep");
  EXPECT_EQ(r.Find("nope"), nullptr);
  // A component of a named descendant: on the one the path names, not on another.
  Marker& marker = b.GetTransform().GetChild(0)->Owner().AddComponent<Marker>();
  EXPECT_EQ(root.FindComponent<Marker>("b/deep"), &marker);
  EXPECT_EQ(root.FindComponent<Marker>("a"), nullptr);
  EXPECT_EQ(root.FindComponent<Marker>("nope"), nullptr);
}

TEST(SceneQueries, FindFirstAndFindByNameSkipInactive) {
  Engine engine;
  SceneObject& hidden = CreateObject("x");
  hidden.AddComponent<Marker>();
  hidden.SetActive(false);
  // Ahead of the one to find in hierarchy order: switched off, and on its way out.
  CreateObject("off").AddComponent<Marker>().SetEnabled(false);
  Destroy(CreateObject("leaving").AddComponent<Marker>());
  SceneObject& shown = CreateObject("x");
  auto& marker = shown.AddComponent<Marker>();
  EXPECT_EQ(FindFirst<Marker>(), &marker);
  EXPECT_EQ(FindFirst<Other>(), nullptr);
  EXPECT_EQ(FindByName("x"), &shown);
  EXPECT_EQ(FindByName("missing"), nullptr);
  SceneObject& child = CreateObject("kid", &shown.GetTransform());
  EXPECT_EQ(FindByName("x/kid"), &child);
}

// The quick type test gives what dynamic_cast gives, however the component was made: by
// AddComponent, by the registry (as the content loader does) or attached from outside.
TEST(SceneQueries, ComponentsAreFoundByTheirOwnTypeAndBasesHoweverMade) {
  Engine engine;
  TypeRegistry::Instance().Register<FinalMarker>("Scene Final Marker");
  const TypeInfo* info = TypeRegistry::Instance().Find("Scene Final Marker");
  ASSERT_TRUE(info && info->factory);
  const std::vector<std::function<Component&(SceneObject&)>> makers = {
      [](SceneObject& o) -> Component& { return o.AddComponent<FinalMarker>(); },
      [info](SceneObject& o) -> Component& { return o.AttachComponent(info->factory(), true); },
      [](SceneObject& o) -> Component& {
        return o.AttachComponent(std::make_unique<FinalMarker>(), true);
      },
  };
  for (std::size_t i = 0; i < makers.size(); ++i) {
    SCOPED_TRACE(i);
    SceneObject& o = CreateObject("o");
    auto& sub = o.AddComponent<SubMarker>();
    Component& made = makers[i](o);
    auto& other = o.AddComponent<FinalOther>();
    EXPECT_EQ(o.GetComponent<FinalMarker>(), &made);
    EXPECT_EQ(o.GetComponent<FinalOther>(), &other);
    EXPECT_EQ(o.GetComponent<SubMarker>(), &sub);
    EXPECT_EQ(o.GetComponents<Marker>(),
              (std::vector<Marker*>{&sub, o.GetComponent<FinalMarker>()}));
    EXPECT_EQ(o.GetComponents<const Behaviour>().size(), 3u);
    EXPECT_EQ(ComponentCast<FinalOther>(&made), nullptr);
    EXPECT_EQ(ComponentCast<Other>(&made), nullptr);
    EXPECT_EQ(ComponentCast<Marker>(static_cast<const Component*>(&made)),
              dynamic_cast<const Marker*>(&made));
    Destroy(made);
    EXPECT_EQ(o.GetComponent<FinalMarker>(), nullptr);
  }
}

// Reads its object's activity as it is told of a change.
class ActivityProbe : public Behaviour {
 public:
  void OnEnable() override { seen.push_back(Owner().ActiveInHierarchy()); }
  void OnDisable() override { seen.push_back(Owner().ActiveInHierarchy()); }
  std::vector<bool> seen;
};

// Activity in the hierarchy is kept as flags and parents change: after every step it must be
// what the object's and its ancestors' own flags say, and already so when the subtree is told.
TEST(SceneQueries, ActiveInHierarchyFollowsEveryFlagAndParent) {
  Engine engine;
  SceneObject& a = CreateObject("a");
  SceneObject& b = CreateObject("b", &a.GetTransform());
  SceneObject& c = CreateObject("c", &b.GetTransform());
  SceneObject& d = CreateObject("d");
  auto& probe = c.AddComponent<ActivityProbe>();
  d.SetActive(false);
  SceneObject* late = nullptr;
  std::vector<SceneObject*> all = {&a, &b, &c, &d};
  auto fromFlags = [](const SceneObject& o) {
    for (const Transform* t = &o.GetTransform(); t; t = t->Parent()) {
      if (!t->Owner().ActiveSelf()) return false;
    }
    return true;
  };
  struct Step {
    std::string what;
    std::function<void()> run;
  };
  const std::vector<Step> steps = {
      {"b off", [&] { b.SetActive(false); }},
      {"c under inactive d", [&] { c.GetTransform().SetParent(&d.GetTransform(), false); }},
      {"d on", [&] { d.SetActive(true); }},
      {"a off", [&] { a.SetActive(false); }},
      {"d under inactive a", [&] { d.GetTransform().SetParent(&a.GetTransform(), true); }},
      {"a child made while a is off",
       [&] {
         late = &CreateObject("late", &c.GetTransform());
         all.push_back(late);
       }},
      {"c off, then a on",
       [&] {
         c.SetActive(false);
         a.SetActive(true);
       }},
      {"c on", [&] { c.SetActive(true); }},
      {"b on and c under b",
       [&] {
         b.SetActive(true);
         c.GetTransform().SetParent(&b.GetTransform(), true);
       }},
      {"c to the root", [&] { c.GetTransform().SetParent(nullptr, true); }},
      {"b kept across scenes", [&] { b.KeepAcrossScenes(); }},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.run();
    for (const SceneObject* o : all) EXPECT_EQ(o->ActiveInHierarchy(), fromFlags(*o)) << o->Name();
  }
  // Told of each change with the new state already in place: on when made, off with b, on with
  // d, off when d went under a, on with its own flag.
  EXPECT_EQ(probe.seen, (std::vector<bool>{true, false, true, false, true}));
}

TEST(SceneQueries, EnabledListsFollowEnablingActivationAndDestruction) {
  Engine engine;
  Scene& scene = engine.ActiveScene();
  SceneObject& parent = CreateObject("parent");
  auto& a = parent.AddComponent<Marker>();
  SceneObject& child = CreateObject("child", &parent.GetTransform());
  auto& b = child.AddComponent<SubMarker>();
  auto& off = child.AddComponent<Marker>();
  off.SetEnabled(false);
  SceneObject& hidden = CreateObject("hidden");
  hidden.AddComponent<Marker>();
  hidden.SetActive(false);
  child.AddComponent<Shy>();
  // The first request fills the list from the tree; subclasses count.
  EXPECT_EQ(Listed<Marker>(scene), (std::vector<Marker*>{&a, &b}));
  EXPECT_TRUE(scene.Enabled<Other>().empty());

  off.SetEnabled(true);
  EXPECT_EQ(Listed<Marker>(scene), (std::vector<Marker*>{&a, &b, &off}));
  a.SetEnabled(false);
  EXPECT_EQ(Listed<Marker>(scene), (std::vector<Marker*>{&b, &off}));
  parent.SetActive(false);
  EXPECT_TRUE(scene.Enabled<Marker>().empty());
  parent.SetActive(true);
  a.SetEnabled(true);
  EXPECT_EQ(Listed<Marker>(scene), (std::vector<Marker*>{&b, &off, &a}));

  // A type first seen after its lists exist joins a list made later too.
  auto& other = parent.AddComponent<Other>();
  EXPECT_EQ(Listed<Other>(scene), (std::vector<Other*>{&other}));
  EXPECT_EQ(scene.Enabled<Marker>().size(), 3u);

  // Marked for destruction: gone from the lists at once, not at the end of the frame.
  Destroy(off);
  EXPECT_EQ(Listed<Marker>(scene), (std::vector<Marker*>{&b, &a}));
  Destroy(child);
  EXPECT_EQ(Listed<Marker>(scene), (std::vector<Marker*>{&a}));
  engine.Step(0.016f);
  EXPECT_EQ(Listed<Marker>(scene), (std::vector<Marker*>{&a}));
  DestroyImmediate(parent);
  EXPECT_TRUE(scene.Enabled<Marker>().empty());
  EXPECT_TRUE(scene.Enabled<Other>().empty());
}

class CountingSource final : public SceneSource {
 public:
  explicit CountingSource(int index) : index_(index) {}
  std::string Name() const override { return "Scene " + std::to_string(index_); }
  void Build(Scene& scene) override { scene.CreateObject("content " + std::to_string(index_)); }

 private:
  int index_;
};

TEST(SceneLoading, LoadsAtEndOfFrameAndKeepsMarkedObjects) {
  Engine engine;
  engine.SetSceneProvider(
      [](int index, std::string&) { return std::make_unique<CountingSource>(index); }, 3);
  ASSERT_TRUE(engine.LoadSceneNow(1));
  SceneObject& kept = CreateObject("service");
  kept.AddComponent<Marker>();
  CreateObject("left behind").AddComponent<Marker>();
  EXPECT_EQ(engine.ActiveScene().Enabled<Marker>().size(), 2u);
  kept.KeepAcrossScenes();
  Ref<SceneObject> keptRef = kept;
  Ref<SceneObject> content = FindByName("content 1");
  ASSERT_TRUE(content.IsLive());

  SceneManager::LoadScene(2);
  EXPECT_EQ(SceneManager::ActiveSceneBuildIndex(), 1);
  engine.Step(0.016f);
  EXPECT_EQ(SceneManager::ActiveSceneBuildIndex(), 2);
  EXPECT_FALSE(content.IsLive());
  EXPECT_TRUE(keptRef.IsLive());
  EXPECT_EQ(&keptRef->GetScene(), &engine.ActiveScene());
  EXPECT_NE(FindFirst<Marker>(), nullptr);
  EXPECT_NE(FindByName("content 2"), nullptr);
  // The kept behaviour moves to the new scene's lists.
  EXPECT_EQ(engine.ActiveScene().Enabled<Marker>().size(), 1u);
}

TEST(SceneLoading, RefusedSceneKeepsTheCurrentOne) {
  Engine engine;
  engine.SetSceneProvider(
      [](int index, std::string& error) -> std::unique_ptr<SceneSource> {
        if (index == 2) {
          error = "broken";
          return nullptr;
        }
        return std::make_unique<CountingSource>(index);
      },
      3);
  ASSERT_TRUE(engine.LoadSceneNow(1));
  EXPECT_FALSE(engine.LoadSceneNow(2));
  EXPECT_FALSE(engine.LoadSceneNow(7));
  EXPECT_EQ(SceneManager::ActiveSceneBuildIndex(), 1);
  EXPECT_NE(FindByName("content 1"), nullptr);
}

TEST(Refs, NullAfterDestroyAndNotReusedBySlotRecycling) {
  Engine engine;
  Ref<SceneObject> first = CreateObject("a");
  DestroyImmediate(*first);
  Ref<SceneObject> second = CreateObject("b");  // likely reuses the slot
  EXPECT_FALSE(first.IsLive());
  EXPECT_TRUE(first == nullptr);
  EXPECT_TRUE(second.IsLive());
}

// Reaching through a reference whose object is gone is the caller's fault, caught where it
// happens in checked builds.
TEST(Refs, ReachingThroughAGoneObjectAsserts) {
#ifdef NDEBUG
  GTEST_SKIP() << "assertions are compiled out of this build";
#else
  Engine engine;
  Ref<SceneObject> gone = CreateObject("a");
  DestroyImmediate(*gone);
  EXPECT_DEATH((void)gone->Name(), "gone or was never set");
  EXPECT_DEATH((void)(*Ref<SceneObject>()).Name(), "gone or was never set");
#endif
}

// A missing reference the content must set is reported once per place in the code, naming
// that place; a new run reports it again.
TEST(Required, ReportsEachPlaceOnceWithItsFileAndLine) {
  Engine engine;
  LogCapture log;
  const auto guard = [](const Ref<SceneObject>& ref) { return Required(ref, "the marker"); };
  Ref<SceneObject> missing;
  Ref<SceneObject> present = CreateObject("here");
  EXPECT_TRUE(guard(present));
  EXPECT_TRUE(log.Lines().empty());
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(guard(missing));
  const int line = __LINE__ - 6;  // the guard's call
  ASSERT_EQ(log.Lines().size(), 1u);
  EXPECT_EQ(log.Lines()[0], "error: tests/engine/core/scene_test.cpp:" + std::to_string(line) +
                                ": the marker is missing");
  EXPECT_FALSE(Required(false, "another marker"));  // another place
  EXPECT_EQ(log.Lines().size(), 2u);
  ForgetRequiredReports();
  EXPECT_FALSE(guard(missing));
  EXPECT_EQ(log.Lines().size(), 3u);
}

}  // namespace
}  // namespace duckrail
