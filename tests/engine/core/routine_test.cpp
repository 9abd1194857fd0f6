/*
 * Drives routines and delayed calls through a real engine, one Step at a time, and checks at which
 * frame or game time each one resumes, runs or stops. The fixture registers Walker with a few of
 * its members under names and steps once, so a test begins at frame 1 with a started walker and
 * the clock at zero. Walker records what happens to it in a log and in counters, which the tests
 * compare after a known number of steps. A routine's first part runs inside StartRoutine, so
 * expected counts include it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/time.h"
#include "engine/core/type_registry.h"

namespace duckrail {
namespace {

// Steps, Wait and WaitsForFlag are not registered by the fixture, so tests start them by passing
// the coroutine object, which leaves the routine without a name.
class Walker : public Behaviour {
 public:
  std::vector<std::string> log;
  int ticks = 0;
  bool flag = false;

  Routine Steps() {
    log.push_back("step0@" + std::to_string(Time::FrameCount()));
    co_await NextFrame();
    log.push_back("step1@" + std::to_string(Time::FrameCount()));
    co_await NextFrame();
    log.push_back("step2@" + std::to_string(Time::FrameCount()));
  }
  Routine Wait(float s) {
    co_await Seconds(s);
    log.push_back("waited@" + std::to_string(Time::Now()));
  }
  Routine Ticker() {
    while (true) {
      ++ticks;
      ++ticksEver;
      co_await NextFrame();
    }
  }
  Routine StopsItself() {
    log.push_back("before");
    // The stop comes while this coroutine is itself running, so its frame has to outlive the call.
    // The body goes on to the next co_await and is left suspended there.
    StopRoutine("StopsItself");
    co_await NextFrame();
    log.push_back("after");  // never reached
  }
  Routine WaitsForFlag() {
    // The lambda holds this rather than a copy of flag, so each test of the condition sees the
    // value a test has set since.
    co_await Until([this] { return flag; });
    log.push_back("flag@" + std::to_string(Time::FrameCount()));
  }
  void Ping() {
    ++pingsEver;
    log.push_back("ping@" + std::to_string(Time::Now()));
  }
  void Unlisted() { log.push_back("unlisted"); }
  Routine UnlistedRoutine() { co_await NextFrame(); }
  // Counted outside the walker, so that a call reaching a removed walker still shows.
  static inline int ticksEver = 0;
  static inline int pingsEver = 0;
  void OnUpdate() override {
    if (startInUpdate) {
      // Cleared before the start so that later updates do not launch a second copy of Steps.
      startInUpdate = false;
      StartRoutine(Steps());
    }
  }
  bool startInUpdate = false;
};

class RoutineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Unlisted and UnlistedRoutine are left out on purpose: a later test relies on their having no
    // registered name.
    TypeRegistry::Instance()
        .Register<Walker>("Walker")
        .RoutineMethod("Ticker", &Walker::Ticker)
        .RoutineMethod("StopsItself", &Walker::StopsItself)
        .Method("Ping", &Walker::Ping);
    // The counters are static and outlast each fixture, so they must be reset or one test's counts
    // would leak into the next.
    Walker::ticksEver = 0;
    Walker::pingsEver = 0;
    walker = &CreateObject("w").AddComponent<Walker>();
    engine.Step(0.0f);  // frame 1: start
  }
  Engine engine;
  Walker* walker = nullptr;
};

TEST_F(RoutineTest, FirstStepRunsAtOnceAndNextFrameNeverResumesTwiceInAFrame) {
  walker->startInUpdate = true;
  engine.Step(0.016f);  // frame 2: started inside OnUpdate, before the routine phase
  // The routine phase of this same frame must pass the new routine over; otherwise the log would
  // already hold step1@2.
  EXPECT_EQ(walker->log, (std::vector<std::string>{"step0@2"}));
  engine.Step(0.016f);
  engine.Step(0.016f);
  EXPECT_EQ(walker->log, (std::vector<std::string>{"step0@2", "step1@3", "step2@4"}));
  EXPECT_EQ(engine.Routines().Count(), 0u);
}

TEST_F(RoutineTest, SecondsCountGameTimeAndStandStillAtScaleZero) {
  walker->StartRoutine(walker->Wait(0.5f));
  Time::SetScale(0.0f);
  // Six seconds of unscaled time go by here. If Seconds counted those, the 0.5 s wait would have
  // ended long before the scale returns to 1.
  for (int i = 0; i < 60; ++i) engine.Step(0.1f);
  EXPECT_TRUE(walker->log.empty());
  Time::SetScale(1.0f);
  for (int i = 0; i < 4; ++i) engine.Step(0.1f);
  EXPECT_TRUE(walker->log.empty());
  engine.Step(0.1f);  // 0.5 s of game time have passed
  ASSERT_EQ(walker->log.size(), 1u);
}

TEST_F(RoutineTest, NextFrameStillResumesAtScaleZero) {
  walker->StartRoutine("Ticker");
  Time::SetScale(0.0f);
  engine.Step(0.016f);
  engine.Step(0.016f);
  // One tick from the start itself and one from each of the two steps.
  EXPECT_EQ(walker->ticks, 3);
}

TEST_F(RoutineTest, StopByNameIncludingARoutineThatStopsItself) {
  walker->StartRoutine("Ticker");
  walker->StartRoutine("Ticker");
  engine.Step(0.016f);
  // Two routines share the name: two ticks at the start and two more in the step. The single stop
  // below must end both, or the count would move past 4.
  EXPECT_EQ(walker->ticks, 4);
  EXPECT_TRUE(walker->IsRoutineRunning("Ticker"));
  walker->StopRoutine("Ticker");
  engine.Step(0.016f);
  EXPECT_EQ(walker->ticks, 4);
  EXPECT_FALSE(walker->IsRoutineRunning("Ticker"));

  walker->StartRoutine("StopsItself");
  engine.Step(0.016f);
  engine.Step(0.016f);
  EXPECT_EQ(walker->log, (std::vector<std::string>{"before"}));
}

TEST_F(RoutineTest, StopByHandleAndUnknownName) {
  const RoutineHandle h = walker->StartRoutine(walker->Ticker());
  walker->StopRoutine(h);
  engine.Step(0.016f);
  EXPECT_EQ(walker->ticks, 1);
  // An unknown name yields a handle that tests false, which is how a caller learns that nothing
  // was started.
  EXPECT_FALSE(walker->StartRoutine("NoSuchRoutine"));
}

TEST_F(RoutineTest, UntilIsTestedOncePerFrame) {
  walker->StartRoutine(walker->WaitsForFlag());
  // The condition fails in frame 2. The flag is set between steps, so the test in frame 3 is the
  // first that can succeed.
  engine.Step(0.016f);
  walker->flag = true;
  engine.Step(0.016f);
  EXPECT_EQ(walker->log, (std::vector<std::string>{"flag@3"}));
}

// Removed at once, or at the end of a frame before its calls fall due: after that, none of its
// routines resumes and none of its calls runs.
TEST_F(RoutineTest, RemovedBehaviourNeverResumesAndItsCallsNeverRun) {
  for (const bool immediate : {true, false}) {
    SCOPED_TRACE(immediate ? "DestroyImmediate" : "Destroy");
    Walker& removed = CreateObject("removed").AddComponent<Walker>();
    engine.Step(0.0f);
    // Only the tick count starts afresh in each round. pingsEver stays as SetUp left it, since no
    // round may raise it.
    Walker::ticksEver = 0;
    removed.StartRoutine("Ticker");  // its first step runs at once
    // Both calls fall due at 0.15 s, after the 0.1 s step in which a plain Destroy takes effect,
    // so neither can rightly run before the removal.
    removed.CallLater("Ping", 0.15f);
    removed.CallRepeating("Ping", 0.15f, 0.05f);
    if (immediate) {
      DestroyImmediate(removed);
    } else {
      Destroy(removed);
    }
    engine.Step(0.1f);
    // Read after the step because Destroy may let the routine tick once more in that frame, while
    // DestroyImmediate allows only the tick made at the start. From here on removed may no longer
    // be used, hence the static counters.
    const int ticksAtRemoval = Walker::ticksEver;
    if (immediate) {
      EXPECT_EQ(ticksAtRemoval, 1);
    }
    // Half a second more passes the 0.15 s due time and several repeats, so a surviving call would
    // show in pingsEver.
    for (int i = 0; i < 5; ++i) engine.Step(0.1f);
    EXPECT_EQ(Walker::ticksEver, ticksAtRemoval);
    EXPECT_EQ(Walker::pingsEver, 0);
    EXPECT_EQ(engine.Routines().Count(), 0u);
    EXPECT_EQ(engine.ActiveScene().FindAll<Walker>(), std::vector<Walker*>{walker});
  }
}

TEST_F(RoutineTest, DeactivatingTheObjectStopsItsRoutines) {
  walker->StartRoutine("Ticker");
  walker->Owner().SetActive(false);
  engine.Step(0.016f);
  // The one tick is from the start; the step after deactivation adds none.
  EXPECT_EQ(walker->ticks, 1);
}

// In one frame the delayed calls come before the routines, whichever was asked for first.
TEST_F(RoutineTest, DelayedCallsRunBeforeRoutinesDueInTheSameFrame) {
  walker->StartRoutine(walker->Wait(0.1f));
  walker->CallLater("Ping", 0.1f);
  // One step of 0.2 s carries the clock past both 0.1 s delays, so both fall due in the same frame
  // and only the phase order decides the log.
  engine.Step(0.2f);
  ASSERT_EQ(walker->log.size(), 2u);
  EXPECT_EQ(walker->log[0].substr(0, 5), "ping@");
  EXPECT_EQ(walker->log[1].substr(0, 7), "waited@");
}

TEST_F(RoutineTest, DelayedAndRepeatedCallsByName) {
  walker->CallLater("Ping", 0.25f);
  for (int i = 0; i < 5; ++i) engine.Step(0.1f);
  ASSERT_EQ(walker->log.size(), 1u);
  // With steps of 0.1 s, a delay of 0.25 s is first exceeded at 0.30. Comparing a prefix keeps
  // float rounding in the later digits out of the test.
  EXPECT_EQ(walker->log[0].substr(0, 9), "ping@0.30");

  walker->log.clear();
  walker->CallRepeating("Ping", 0.1f, 0.2f);
  for (int i = 0; i < 10; ++i) engine.Step(0.1f);  // due at +0.1, +0.3, +0.5, +0.7, +0.9
  EXPECT_EQ(walker->log.size(), 5u);
  walker->CancelCalls("Ping");
  EXPECT_FALSE(walker->IsCallPending("Ping"));
  for (int i = 0; i < 5; ++i) engine.Step(0.1f);
  EXPECT_EQ(walker->log.size(), 5u);
}

TEST_F(RoutineTest, MemberPointersReachTheRegisteredNames) {
  // Started by pointer, seen and stopped by name, and the other way round.
  walker->StartRoutine(&Walker::Ticker);
  EXPECT_TRUE(walker->IsRoutineRunning("Ticker"));
  walker->StopRoutine(&Walker::Ticker);
  EXPECT_FALSE(walker->IsRoutineRunning("Ticker"));
  walker->StartRoutine("Ticker");
  EXPECT_TRUE(walker->IsRoutineRunning(&Walker::Ticker));

  walker->CallLater(&Walker::Ping, 0.15f);
  EXPECT_TRUE(walker->IsCallPending("Ping"));
  walker->CancelCalls(&Walker::Ping);
  EXPECT_FALSE(walker->IsCallPending(&Walker::Ping));
  walker->CallLater(&Walker::Ping, 0.15f);
  for (int i = 0; i < 2; ++i) engine.Step(0.1f);
  // The cancelled call had the same delay, so a cancel that failed would make this 2.
  EXPECT_EQ(walker->pingsEver, 1);
}

TEST_F(RoutineTest, AnUnregisteredMemberDoesNothingAndLeavesUnnamedRoutinesAlone) {
  walker->StartRoutine(walker->Steps());  // an unnamed routine
  EXPECT_FALSE(walker->StartRoutine(&Walker::UnlistedRoutine));
  // A member without a registered name must not be looked up as an empty name, which could match
  // the unnamed Steps routine and stop it.
  walker->StopRoutine(&Walker::UnlistedRoutine);
  EXPECT_FALSE(walker->IsRoutineRunning(&Walker::UnlistedRoutine));
  walker->CallLater(&Walker::Unlisted, 0.0f);
  EXPECT_FALSE(walker->IsCallPending(&Walker::Unlisted));
  for (int i = 0; i < 3; ++i) engine.Step(0.1f);
  // The unnamed routine ran to its end; the unlisted method never ran.
  ASSERT_EQ(walker->log.size(), 3u);
  EXPECT_EQ(walker->log[2].substr(0, 5), "step2");
}

}  // namespace
}  // namespace duckrail
