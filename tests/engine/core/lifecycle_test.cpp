#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/time.h"
#include "engine/core/type_registry.h"

namespace duckrail {
namespace {

std::vector<std::string>* gJournal = nullptr;

void Note(const std::string& what) {
  if (gJournal) gJournal->push_back(what);
}

class Recorder : public Behaviour {
 public:
  explicit Recorder(std::string label = "r", int order = 0)
      : label_(std::move(label)), order_(order) {}
  int ExecutionOrder() const override { return order_; }
  void OnCreate() override { Note(label_ + ".create"); }
  void OnEnable() override { Note(label_ + ".enable"); }
  void OnDisable() override { Note(label_ + ".disable"); }
  void OnDestroy() override { Note(label_ + ".destroy"); }
  void OnStart() override { Note(label_ + ".start@" + std::to_string(Time::FrameCount())); }
  void OnUpdate() override {
    Note(label_ + ".update@" + std::to_string(Time::FrameCount()));
    if (onUpdate) onUpdate(*this);
  }
  void OnFixedStep() override {
    ++fixedSteps;
    if (onFixedStep) onFixedStep(*this);
  }
  std::function<void(Recorder&)> onUpdate;
  std::function<void(Recorder&)> onFixedStep;
  int fixedSteps = 0;

 private:
  std::string label_;
  int order_;
};

class LifecycleTest : public ::testing::Test {
 protected:
  void SetUp() override { gJournal = &journal; }
  void TearDown() override { gJournal = nullptr; }
  bool Has(const std::string& s) const {
    return std::find(journal.begin(), journal.end(), s) != journal.end();
  }
  int IndexOf(const std::string& s) const {
    auto it = std::find(journal.begin(), journal.end(), s);
    return it == journal.end() ? -1 : static_cast<int>(it - journal.begin());
  }
  std::vector<std::string> journal;
  Engine engine;
};

TEST_F(LifecycleTest, CreationWaitsForBuildThenRunsInHierarchyOrder) {
  Scene& scene = engine.ActiveScene();
  SceneObject& root = scene.CreateObject("root");
  SceneObject& child = scene.CreateObject("child", &root.GetTransform());
  SceneObject& other = scene.CreateObject("other");
  other.AttachComponent(std::make_unique<Recorder>("c"), false);
  child.AttachComponent(std::make_unique<Recorder>("b"), false);
  root.AttachComponent(std::make_unique<Recorder>("a"), false);
  EXPECT_TRUE(journal.empty());
  scene.RunCreation(root);
  scene.RunCreation(other);
  EXPECT_EQ(journal, (std::vector<std::string>{"a.create", "a.enable", "b.create", "b.enable",
                                               "c.create", "c.enable"}));
}

TEST_F(LifecycleTest, InactiveObjectCreatesOnFirstActivationAndDisabledStillCreates) {
  SceneObject& o = CreateObject("o");
  o.SetActive(false);
  o.AddComponent<Recorder>("x");
  EXPECT_TRUE(journal.empty());
  o.SetActive(true);
  EXPECT_EQ(journal, (std::vector<std::string>{"x.create", "x.enable"}));

  journal.clear();
  SceneObject& p = CreateObject("p");
  auto component = std::make_unique<Recorder>("y");
  component->SetEnabled(false);
  p.AttachComponent(std::move(component), true);
  EXPECT_EQ(journal, (std::vector<std::string>{"y.create"}));
}

TEST_F(LifecycleTest, StartRunsBeforeFirstUpdateAndNextFrameForObjectsMadeDuringAFrame) {
  auto& a = CreateObject("a").AddComponent<Recorder>("a");
  a.onUpdate = [&](Recorder&) {
    if (Time::FrameCount() == 2) CreateObject("late").AddComponent<Recorder>("late");
  };
  engine.Step(0.016f);  // frame 1
  engine.Step(0.016f);  // frame 2: a makes "late"
  engine.Step(0.016f);  // frame 3
  EXPECT_LT(IndexOf("a.start@1"), IndexOf("a.update@1"));
  EXPECT_FALSE(Has("late.update@2"));
  EXPECT_FALSE(Has("late.start@2"));
  EXPECT_LT(IndexOf("late.start@3"), IndexOf("late.update@3"));
}

// The fixed steps run before the frame's starts: what they make still waits for the next frame.
TEST_F(LifecycleTest, ObjectsMadeInAFixedStepStartNextFrame) {
  auto& a = CreateObject("a").AddComponent<Recorder>("a");
  engine.Step(0.0f);  // frame 1: a starts, no fixed step yet
  a.onFixedStep = [&](Recorder& self) {
    self.onFixedStep = nullptr;
    CreateObject("made").AddComponent<Recorder>("made");
  };
  engine.Step(0.02f);  // frame 2: one fixed step makes "made"
  engine.Step(0.02f);  // frame 3
  EXPECT_TRUE(Has("made.create"));
  EXPECT_FALSE(Has("made.start@2"));
  EXPECT_FALSE(Has("made.update@2"));
  EXPECT_LT(IndexOf("made.start@3"), IndexOf("made.update@3"));
}

TEST_F(LifecycleTest, ExecutionOrderByTypeThenHierarchy) {
  CreateObject("first").AddComponent<Recorder>("late", 10);
  CreateObject("second").AddComponent<Recorder>("early", -5);
  CreateObject("third").AddComponent<Recorder>("mid", 0);
  engine.Step(0.016f);
  EXPECT_LT(IndexOf("early.start@1"), IndexOf("mid.start@1"));
  EXPECT_LT(IndexOf("mid.start@1"), IndexOf("late.start@1"));
  EXPECT_LT(IndexOf("early.update@1"), IndexOf("mid.update@1"));
  EXPECT_LT(IndexOf("mid.update@1"), IndexOf("late.update@1"));
}

// The update order is kept between frames: it must follow behaviours added to objects made
// earlier or later, objects freed, and objects moved under another parent.
TEST_F(LifecycleTest, UpdateOrderFollowsBehavioursAmongPlainObjects) {
  auto updates = [&] {
    journal.clear();
    engine.Step(0.016f);
    std::vector<std::string> order;
    for (const std::string& line : journal) {
      if (line.find(".update@") != std::string::npos)
        order.push_back(line.substr(0, line.find('.')));
    }
    return order;
  };
  SceneObject& plain = CreateObject("plain");
  SceneObject& a = CreateObject("a");
  a.AddComponent<Recorder>("a");
  SceneObject& holder = CreateObject("holder");
  SceneObject& b = CreateObject("b", &holder.GetTransform());
  b.AddComponent<Recorder>("b");
  EXPECT_EQ(updates(), (std::vector<std::string>{"a", "b"}));

  // Objects without behaviours come and go; a behaviour lands on the first object of all.
  CreateObject("more plain", &a.GetTransform());
  DestroyImmediate(CreateObject("gone at once"));
  plain.AddComponent<Recorder>("p");
  updates();  // p starts
  EXPECT_EQ(updates(), (std::vector<std::string>{"p", "a", "b"}));

  // a goes under b's parent, after b; an earlier type order still comes first.
  a.GetTransform().SetParent(&holder.GetTransform(), true);
  CreateObject("last").AddComponent<Recorder>("early", -1);
  updates();
  EXPECT_EQ(updates(), (std::vector<std::string>{"early", "p", "b", "a"}));

  // Freed with its parent, b updates no more; a plain object freed changes nothing.
  DestroyImmediate(b);
  Destroy(CreateObject("plain leaving"));
  EXPECT_EQ(updates(), (std::vector<std::string>{"early", "p", "a"}));
  DestroyImmediate(holder);
  EXPECT_EQ(updates(), (std::vector<std::string>{"early", "p"}));

  // A behaviour deep inside plain objects, carried with them under another plain object, then
  // swapped for another.
  SceneObject& outer = CreateObject("outer");
  SceneObject& inner = CreateObject("inner", &outer.GetTransform());
  SceneObject& deep =
      CreateObject("deep", &CreateObject("mid", &inner.GetTransform()).GetTransform());
  auto& first = deep.AddComponent<Recorder>("deep");
  updates();
  inner.GetTransform().SetParent(&plain.GetTransform(), true);
  EXPECT_EQ(updates(), (std::vector<std::string>{"early", "p", "deep"}));
  Destroy(first);
  engine.Step(0.016f);
  CreateObject("after", &deep.GetTransform()).AddComponent<Recorder>("after");
  updates();
  EXPECT_EQ(updates(), (std::vector<std::string>{"early", "p", "after"}));
}

TEST_F(LifecycleTest, FixedStepsComeFromAnAccumulator) {
  auto& r = CreateObject("r").AddComponent<Recorder>();
  engine.Step(0.0f);  // start
  struct Case {
    float frame;
    int expectedTotal;
  };
  // 0.05 -> 2 steps (0.01 left); 0.01 -> 3rd step; 0.019 -> none; 0.001 -> 4th.
  const Case cases[] = {{0.05f, 2}, {0.01f, 3}, {0.019f, 3}, {0.001f, 4}};
  for (const Case& c : cases) {
    engine.Step(c.frame);
    EXPECT_EQ(r.fixedSteps, c.expectedTotal) << "after a frame of " << c.frame;
  }
}

TEST_F(LifecycleTest, TimeScaleZeroFreezesGameTimeAndMaxFrameTimeClamps) {
  auto& r = CreateObject("r").AddComponent<Recorder>();
  engine.Step(0.0f);
  Time::SetScale(0.0f);
  engine.Step(0.1f);
  EXPECT_EQ(r.fixedSteps, 0);
  EXPECT_EQ(Time::Now(), 0.0);
  EXPECT_FLOAT_EQ(Time::Delta(), 0.0f);
  EXPECT_FLOAT_EQ(Time::UnscaledDelta(), 0.1f);
  Time::SetScale(1.0f);
  engine.Step(5.0f);  // clamped to the default 1/3 s
  EXPECT_NEAR(Time::Now(), 1.0 / 3.0, 1e-6);
  EXPECT_EQ(r.fixedSteps, 16);
  engine.Step(-1.0f);  // odd frame times read as 0
  engine.Step(std::numeric_limits<float>::quiet_NaN());
  EXPECT_NEAR(Time::Now(), 1.0 / 3.0, 1e-6);
}

TEST_F(LifecycleTest, DestroyAtEndOfFrameAndImmediate) {
  SceneObject& parent = CreateObject("parent");
  auto& child = CreateObject("child", &parent.GetTransform()).AddComponent<Recorder>("child");
  Ref<SceneObject> parentRef = parent;
  Ref<Recorder> childRef = child;
  Destroy(parent);
  EXPECT_TRUE(parentRef.IsLive());  // still there until the frame ends
  engine.Step(0.016f);
  EXPECT_FALSE(parentRef.IsLive());
  EXPECT_TRUE(childRef == nullptr);
  EXPECT_TRUE(Has("child.destroy"));

  SceneObject& now = CreateObject("now");
  Ref<SceneObject> nowRef = now;
  DestroyImmediate(now);
  EXPECT_FALSE(nowRef.IsLive());
  EXPECT_EQ(engine.ActiveScene().ObjectCount(), 0u);
}

// What an earlier behaviour does in its update decides whether a later one in the same pass
// still runs: a freed one must never be reached through its stale pointer.
TEST_F(LifecycleTest, ALaterBehaviourRunsInTheSamePassUnlessAnEarlierOneRemovedIt) {
  struct Case {
    const char* name;
    void (*act)(SceneObject& later);
    bool laterRuns;
  };
  const Case cases[] = {
      {"frees the later one's object", [](SceneObject& later) { DestroyImmediate(later); }, false},
      {"frees the later behaviour alone",
       [](SceneObject& later) { DestroyImmediate(*later.GetComponent<Recorder>()); }, false},
      {"marks the later one's object", [](SceneObject& later) { Destroy(later); }, false},
      {"frees an unrelated object", [](SceneObject&) { DestroyImmediate(CreateObject("plain")); },
       true},
      {"frees and makes objects",
       [](SceneObject&) {
         DestroyImmediate(CreateObject("plain"));
         CreateObject("new").AddComponent<Recorder>("new");
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine.ActiveScene().TearDown();
    journal.clear();
    auto& earlier = CreateObject("earlier").AddComponent<Recorder>("earlier", 0);
    SceneObject& laterObject = CreateObject("later");
    laterObject.AddComponent<Recorder>("later", 1);
    engine.Step(0.016f);
    const std::string frame = std::to_string(Time::FrameCount() + 1);
    SceneObject* target = &laterObject;
    earlier.onUpdate = [&](Recorder&) {
      if (target) c.act(*target);
      target = nullptr;
    };
    engine.Step(0.016f);
    EXPECT_TRUE(Has("earlier.update@" + frame));
    EXPECT_EQ(Has("later.update@" + frame), c.laterRuns);
    earlier.onUpdate = nullptr;
  }
}

// Passes leave out the types that keep Behaviour's empty hooks; every other type is reached,
// whether it defines the hook itself, takes it from a base, or hides it from outside.
class Quiet : public Behaviour {};
class LateOnly : public Behaviour {
 public:
  void OnLateUpdate() override { Note("late"); }
};
class TakesLate : public LateOnly {};
class FixedAndUpdate : public Behaviour {
 public:
  void OnFixedStep() override { Note("fixed"); }
  void OnUpdate() override { Note("update"); }
};
class Hidden : public Behaviour {
 private:
  void OnUpdate() override { Note("hidden update"); }
};

TEST_F(LifecycleTest, PassesReachEveryTypeThatDefinesTheirHook) {
  EXPECT_EQ(HooksOf<Quiet>(), 0);
  EXPECT_EQ(HooksOf<LateOnly>(), kLateUpdateHook);
  EXPECT_EQ(HooksOf<TakesLate>(), kLateUpdateHook);
  EXPECT_EQ(HooksOf<FixedAndUpdate>(), kFixedStepHook | kUpdateHook);
  EXPECT_EQ(HooksOf<Hidden>() & kUpdateHook, kUpdateHook);

  SceneObject& o = CreateObject("o");
  o.AddComponent<Quiet>();
  o.AddComponent<TakesLate>();
  o.AddComponent<FixedAndUpdate>();
  o.AddComponent<Hidden>();
  // Made by the registry (as the content loader does) it knows its hooks too; made without its
  // type at hand it keeps every hook.
  TypeRegistry::Instance().Register<TakesLate>("Lifecycle Takes Late");
  std::unique_ptr<Component> loaded =
      TypeRegistry::Instance().Find("Lifecycle Takes Late")->factory();
  EXPECT_EQ(loaded->Hooks(), kLateUpdateHook);
  EXPECT_EQ(std::make_unique<Quiet>()->Hooks(), kEveryHook);
  engine.Step(0.016f);
  journal.clear();
  engine.Step(0.02f);
  EXPECT_TRUE(Has("fixed"));
  EXPECT_TRUE(Has("update"));
  EXPECT_TRUE(Has("hidden update"));
  EXPECT_TRUE(Has("late"));
  EXPECT_LT(IndexOf("update"), IndexOf("late"));
}

TEST_F(LifecycleTest, DestroyedComponentLeavesItsObject) {
  SceneObject& o = CreateObject("o");
  auto& r = o.AddComponent<Recorder>("r");
  Destroy(r);
  EXPECT_EQ(o.GetComponent<Recorder>(), nullptr);  // hidden at once
  engine.Step(0.016f);
  EXPECT_EQ(o.Components().size(), 0u);
  EXPECT_FALSE(Has("r.update@1"));
}

}  // namespace
}  // namespace duckrail
