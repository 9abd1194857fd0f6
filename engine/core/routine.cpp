/*
 * Carries coroutines from their start to their destruction. Starting one takes over its frame,
 * ties a state record to the promise and runs the first step; each co_await that suspends writes
 * what it waits for into that record, and Run resumes the routines that are due. Stopping or
 * finishing only sets a flag, and Sweep destroys the flagged coroutines once runDepth_ is back at
 * 0. The frame number and clocks must be advanced before Run, or nothing is due.
 */
#include "engine/core/routine.h"

#include <algorithm>
#include <exception>

#include "engine/core/engine.h"
#include "engine/core/log.h"

namespace duckrail {

// Runs while the exception is still being handled, so the bare throw can bring it back and sort it
// by type. Nothing escapes: the routine counts as done and whoever resumed it carries on.
void Routine::promise_type::unhandled_exception() {
  try {
    throw;
  } catch (const std::exception& e) {
    Log::Error("routine \"{}\" ended by an exception: {}", state ? state->name : "", e.what());
  } catch (...) {
    Log::Error("routine \"{}\" ended by an unknown exception", state ? state->name : "");
  }
  if (state) state->done = true;
}

Routine& Routine::operator=(Routine&& other) noexcept {
  if (this != &other) {
    if (handle_) handle_.destroy();
    handle_ = other.handle_;
    other.handle_ = {};
  }
  return *this;
}

Routine::~Routine() {
  if (handle_) handle_.destroy();
}

namespace {

RoutineScheduler& Scheduler() {
  return Engine::Current().Routines();
}

// Notes the frame and the clock that suits the kind, so a wait is measured from the moment of
// suspension.
void BeginWait(Routine::Handle h, WaitKind kind) {
  RoutineState* s = h.promise().state;
  if (!s) return;
  const RoutineScheduler& sched = Scheduler();
  s->wait = kind;
  s->awaitFrame = sched.frame;
  s->waitStart = kind == WaitKind::RealSeconds ? sched.realNow : sched.now;
}

}  // namespace

void NextFrame::await_suspend(Routine::Handle h) const {
  BeginWait(h, WaitKind::NextFrame);
}

void Seconds::await_suspend(Routine::Handle h) const {
  BeginWait(h, WaitKind::Seconds);
  if (h.promise().state) h.promise().state->waitLength = seconds;
}

void RealSeconds::await_suspend(Routine::Handle h) const {
  BeginWait(h, WaitKind::RealSeconds);
  if (h.promise().state) h.promise().state->waitLength = seconds;
}

void Until::await_suspend(Routine::Handle h) {
  BeginWait(h, WaitKind::Until);
  if (h.promise().state) h.promise().state->predicate = std::move(predicate);
}

// A routine that has finished, was stopped or has an empty handle ends the wait at once, without
// suspending.
bool WaitFor::await_ready() const noexcept {
  return !Scheduler().IsRunning(routine);
}

void WaitFor::await_suspend(Routine::Handle h) const {
  BeginWait(h, WaitKind::Routine);
  if (h.promise().state) h.promise().state->awaitedSerial = routine.serial;
}

RoutineScheduler::RoutineScheduler() = default;

RoutineScheduler::~RoutineScheduler() {
  Clear();
}

RoutineHandle RoutineScheduler::Start(ObjectId owner, std::string name, Routine routine) {
  // Release empties the Routine, so its destructor leaves the frame alone and the scheduler
  // becomes its only owner.
  Routine::Handle h = routine.Release();
  if (!h) return {};
  auto state = std::make_unique<RoutineState>();
  state->handle = h;
  state->serial = nextSerial_++;
  state->owner = owner;
  state->name = std::move(name);
  // Must be set before the first step, because a co_await in that step stores its wait through the
  // promise.
  h.promise().state = state.get();
  // Refers to the heap record, not to the vector element, so it holds when the first step starts
  // other routines and states_ grows.
  RoutineState& s = *state;
  states_.push_back(std::move(state));
  Resume(s);
  const RoutineHandle handle{s.serial};
  if (runDepth_ == 0) Sweep();
  return handle;
}

// The depth count holds off Sweep while a step is on the stack; a routine that stops itself would
// otherwise lose its frame while running in it.
void RoutineScheduler::Resume(RoutineState& s) {
  ++runDepth_;
  s.running = true;
  s.handle.resume();
  s.running = false;
  if (s.handle.done()) s.done = true;
  --runDepth_;
}

void RoutineScheduler::Stop(RoutineHandle handle) {
  for (auto& s : states_) {
    if (s->serial == handle.serial) s->stopped = true;
  }
  if (runDepth_ == 0) Sweep();
}

void RoutineScheduler::StopNamed(ObjectId owner, std::string_view name) {
  for (auto& s : states_) {
    if (s->owner == owner && s->name == name) s->stopped = true;
  }
  if (runDepth_ == 0) Sweep();
}

void RoutineScheduler::StopAll(ObjectId owner) {
  for (auto& s : states_) {
    if (s->owner == owner) s->stopped = true;
  }
  if (runDepth_ == 0) Sweep();
}

bool RoutineScheduler::IsRunning(RoutineHandle handle) const {
  if (!handle) return false;
  for (const auto& s : states_) {
    if (s->serial == handle.serial) return !s->stopped && !s->done;
  }
  return false;
}

bool RoutineScheduler::IsRunningNamed(ObjectId owner, std::string_view name) const {
  for (const auto& s : states_) {
    if (s->owner == owner && s->name == name && !s->stopped && !s->done) return true;
  }
  return false;
}

bool RoutineScheduler::Due(const RoutineState& s) const {
  // A routine that suspends in frame 10 resumes in frame 11 at the earliest, even after
  // Seconds(0).
  if (frame <= s.awaitFrame) return false;  // never twice in one frame
  switch (s.wait) {
    case WaitKind::NextFrame:
      return true;
    case WaitKind::Seconds:
      // The slack absorbs rounding in summed frame times: ten steps of 0.1 add up to slightly less
      // than 1 and still satisfy a wait of 1.
      return now - s.waitStart >= s.waitLength - 1e-9;
    case WaitKind::RealSeconds:
      return realNow - s.waitStart >= s.waitLength - 1e-9;
    case WaitKind::Until:
      return !s.predicate || s.predicate();
    case WaitKind::Routine:
      return !IsRunning(RoutineHandle{s.awaitedSerial});
  }
  return true;
}

void RoutineScheduler::Run() {
  ++runDepth_;
  // Routines started during this phase have already run their first step.
  const std::size_t count = states_.size();
  // Indexed, because a resumed routine may start others and make states_ reallocate.
  for (std::size_t i = 0; i < count; ++i) {
    RoutineState& s = *states_[i];
    // A running routine is already on the stack, as when a step leads back into Run, and must not
    // be resumed again.
    if (s.stopped || s.done || s.running) continue;
    if (!Object::Resolve(s.owner)) {
      s.stopped = true;
      continue;
    }
    if (!Due(s)) continue;
    Resume(s);
  }
  --runDepth_;
  if (runDepth_ == 0) Sweep();
}

// Survivors keep their start order, which is the order Run resumes them in. A running routine
// stays even when stopped, since a coroutine may only be destroyed while suspended.
void RoutineScheduler::Sweep() {
  std::vector<std::unique_ptr<RoutineState>> finished;
  auto it = std::stable_partition(states_.begin(), states_.end(), [](const auto& s) {
    return !(s->stopped || s->done) || s->running;
  });
  for (auto i = it; i != states_.end(); ++i) finished.push_back(std::move(*i));
  states_.erase(it, states_.end());
  // Handles leave the list before their frames are destroyed.
  for (auto& s : finished) {
    s->handle.promise().state = nullptr;
    s->handle.destroy();
  }
}

// Ignores the running flags and runDepth_, so no routine may be on the stack when this is called.
void RoutineScheduler::Clear() {
  std::vector<std::unique_ptr<RoutineState>> all = std::move(states_);
  states_.clear();
  for (auto& s : all) {
    s->handle.promise().state = nullptr;
    s->handle.destroy();
  }
}

std::size_t RoutineScheduler::Count() const {
  return static_cast<std::size_t>(std::count_if(
      states_.begin(), states_.end(), [](const auto& s) { return !s->stopped && !s->done; }));
}

}  // namespace duckrail
