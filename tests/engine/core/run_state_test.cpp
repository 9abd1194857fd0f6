/*
 * Checks that engine-wide state, such as object tables, screen size, layer names, random numbers
 * and the clock, belongs to a run and not to the process. Creating a RunState or an Engine makes
 * its run current on the thread, and static calls like Screen::Width() then read that run. The
 * tests nest runs, put them on two threads, step an older engine under a newer one and end runs
 * out of order, then check which values are visible.
 */
#include "engine/core/run_state.h"

#include <gtest/gtest.h>

#include <barrier>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/layer_mask.h"
#include "engine/core/object.h"
#include "engine/core/random.h"
#include "engine/core/scene_object.h"
#include "engine/core/screen.h"
#include "engine/core/time.h"

namespace duckrail {
namespace {

class Marker : public Object {};

// Copies what the static calls return during its update, showing which run was current while its
// engine stepped.
class ScreenReader : public Behaviour {
 public:
  void OnUpdate() override {
    width = Screen::Width();
    frame = Time::FrameCount();
  }
  int width = 0;
  std::int64_t frame = 0;
};

TEST(RunStateTest, ObjectsAndSingletonsBelongToTheRunTheyWereMadeIn) {
  // One static variable that holds a separate value for each run, so the inner run finds it unset
  // and the outer value is back afterwards.
  static RunRef<Marker> instance;
  RunState outer;
  Marker singleton;
  instance = &singleton;
  auto freed = std::make_unique<Marker>();
  const Ref<Marker> ref(freed.get());
  {
    RunState inner;
    EXPECT_EQ(ref.Get(), nullptr);  // another run's table
    EXPECT_FALSE(instance);
    EXPECT_EQ(Object::LiveCount(), 0u);
    Marker own;
    instance = &own;
    // An object of the outer run freed while the inner one is current leaves the inner alone.
    freed.reset();
    EXPECT_EQ(Object::LiveCount(), 1u);
    EXPECT_EQ(instance.Get(), &own);
  }
  // Only singleton is left: freed was taken off the outer run's count although the inner run was
  // current.
  EXPECT_EQ(Object::LiveCount(), 1u);
  EXPECT_EQ(ref.Get(), nullptr);
  EXPECT_EQ(instance.Get(), &singleton);
}

TEST(RunStateTest, EnginesOnTwoThreadsShareNoSetting) {
  // Each thread arrives five times, once after its settings and once per draw. The counts must
  // stay equal, or one thread waits forever.
  std::barrier bothSet(2);
  std::vector<int> widths(2);
  std::vector<std::string> layerNames(2);
  std::vector<std::vector<float>> draws(2);
  auto play = [&](int i) {
    Engine engine;
    Screen::SetSize(100 + i, 200);
    Layers::SetName(8, "Thread " + std::to_string(i));
    Random::Seed(7);
    // Both threads have changed their settings before either reads them back.
    bothSet.arrive_and_wait();
    widths[i] = Screen::Width();
    layerNames[i] = Layers::LayerToName(8);
    for (int k = 0; k < 4; ++k) {
      draws[i].push_back(Random::Value());
      bothSet.arrive_and_wait();  // the draws interleave
    }
  };
  std::thread a(play, 0);
  std::thread b(play, 1);
  a.join();
  b.join();
  EXPECT_EQ(widths, (std::vector<int>{100, 101}));
  EXPECT_EQ(layerNames, (std::vector<std::string>{"Thread 0", "Thread 1"}));
  EXPECT_EQ(draws[0], draws[1]);  // one sequence each, from the same seed
}

TEST(RunStateTest, AnOlderEngineStepsOnItsOwnRunWhileANewerOneLives) {
  Engine older;
  Screen::SetSize(111, 1);
  ScreenReader& reader = older.ActiveScene().CreateObject("Reader").AddComponent<ScreenReader>();
  {
    Engine newer;
    Screen::SetSize(222, 1);
    newer.Step(0.1f);
    older.Step(0.1f);
    older.Step(0.1f);
    // Stepping the older engine makes its run current for the step and then gives the thread back
    // to the newer one, hence 222 below.
    EXPECT_EQ(reader.width, 111);
    EXPECT_EQ(reader.frame, 2);  // its own clock
    EXPECT_EQ(Screen::Width(), 222);
  }
  EXPECT_EQ(Screen::Width(), 111);
}

TEST(RunStateTest, StateGoesInTheReverseOrderOfFirstUse) {
  // Static because member functions of a local struct cannot use the enclosing function's
  // automatic variables; it is therefore cleared before use.
  static std::vector<std::string> gone;
  struct Library {
    ~Library() { gone.push_back("library"); }
  };
  struct Cache {
    Cache() { RunState::Current().Get<Library>(); }  // a cache made from the library
    ~Cache() { gone.push_back("cache"); }
  };
  struct Late {
    ~Late() { gone.push_back("late"); }
  };
  gone.clear();
  {
    RunState run;
    // Cache asks for Library while being built, so Library is complete first and outlives it;
    // Cache may still use it in its destructor.
    run.Get<Cache>();
    run.Get<Late>();
  }
  EXPECT_EQ(gone, (std::vector<std::string>{"late", "cache", "library"}));
}

TEST(RunStateTest, RunsThatEndOutOfOrderLeaveTheThreadOnALiveRun) {
  // Drops whatever earlier tests left in this thread's own run.
  RunState::ResetThreadRun();
  Screen::SetSize(321, 123);  // the thread's own run
  auto first = std::make_unique<RunState>();
  Screen::SetSize(1, 1);
  auto second = std::make_unique<RunState>();
  Screen::SetSize(2, 2);
  first.reset();
  EXPECT_EQ(Screen::Width(), 2);
  // The run that was current before second is already gone, so the thread falls back to its own
  // run and 321.
  second.reset();
  EXPECT_EQ(Screen::Width(), 321);

  // The thread's own run starts afresh with one call.
  Layers::SetName(9, "Changed");
  RunState::ResetThreadRun();
  EXPECT_EQ(Screen::Width(), 540);
  EXPECT_EQ(Layers::LayerToName(9), "");
}

}  // namespace
}  // namespace duckrail
