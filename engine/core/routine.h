// Timed routines: member coroutines of behaviours that wait a frame, game seconds, real
// seconds or a condition, resumed once per frame by the engine.
//
//   Routine Fall() {
//     while (t < 1) { ...; co_await NextFrame(); }
//     co_await Seconds(0.5f);
//   }
//   StartRoutine(Fall());          // by handle
//   StartRoutine("Fall");          // by registered name, stoppable with StopRoutine("Fall")
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/coroutine.h"
#include "engine/core/object.h"

namespace duckrail {

struct RoutineState;

/// The return type of a routine coroutine. Created suspended; the engine runs its first step
/// inside StartRoutine.
class Routine {
 public:
  struct promise_type {
    RoutineState* state = nullptr;
    Routine get_return_object() {
      return Routine(coro::coroutine_handle<promise_type>::from_promise(*this));
    }
    coro::suspend_always initial_suspend() noexcept { return {}; }
    coro::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();
  };
  using Handle = coro::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : handle_(h) {}
  Routine(Routine&& other) noexcept : handle_(other.handle_) { other.handle_ = {}; }
  Routine& operator=(Routine&& other) noexcept;
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine();

  /// Hands the coroutine over to the scheduler.
  Handle Release() {
    Handle h = handle_;
    handle_ = {};
    return h;
  }

 private:
  Handle handle_;
};

/// Identifies one started routine.
struct RoutineHandle {
  std::uint64_t serial = 0;
  explicit operator bool() const { return serial != 0; }
  friend bool operator==(const RoutineHandle&, const RoutineHandle&) = default;
};

/// What a suspended routine waits for.
enum class WaitKind { NextFrame, Seconds, RealSeconds, Until, Routine };

/// One scheduled routine (engine-internal).
struct RoutineState {
  Routine::Handle handle;
  std::uint64_t serial = 0;
  ObjectId owner;
  std::string name;
  WaitKind wait = WaitKind::NextFrame;
  std::int64_t awaitFrame = 0;
  double waitStart = 0.0;
  double waitLength = 0.0;
  std::function<bool()> predicate;
  std::uint64_t awaitedSerial = 0;
  bool running = false;
  bool stopped = false;
  bool done = false;
};

/// Waits until the next frame's routine phase.
struct NextFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const;
  void await_resume() const noexcept {}
};

/// Waits `seconds` of game time (scaled; stands still at time scale 0).
struct Seconds {
  float seconds;
  explicit Seconds(float s) : seconds(s) {}
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const;
  void await_resume() const noexcept {}
};

/// Waits `seconds` of real (unscaled) time.
struct RealSeconds {
  float seconds;
  explicit RealSeconds(float s) : seconds(s) {}
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const;
  void await_resume() const noexcept {}
};

/// Waits until `predicate` holds; tested once per frame from the next frame on.
struct Until {
  std::function<bool()> predicate;
  explicit Until(std::function<bool()> p) : predicate(std::move(p)) {}
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h);
  void await_resume() const noexcept {}
};

/// Waits until another started routine has finished or been stopped.
struct WaitFor {
  RoutineHandle routine;
  explicit WaitFor(RoutineHandle r) : routine(r) {}
  bool await_ready() const noexcept;
  void await_suspend(Routine::Handle h) const;
  void await_resume() const noexcept {}
};

/// Runs every routine of the engine (engine-internal; behaviours use their Start/Stop calls).
class RoutineScheduler {
 public:
  RoutineScheduler();
  ~RoutineScheduler();

  /// Registers and runs the first step at once.
  RoutineHandle Start(ObjectId owner, std::string name, Routine routine);
  void Stop(RoutineHandle handle);
  void StopNamed(ObjectId owner, std::string_view name);
  void StopAll(ObjectId owner);
  bool IsRunning(RoutineHandle handle) const;
  bool IsRunningNamed(ObjectId owner, std::string_view name) const;
  /// The routine phase of one frame.
  void Run();
  /// Removes every routine (scene teardown, engine shutdown).
  void Clear();
  std::size_t Count() const;

  /// Frame and clocks the awaiters read.
  std::int64_t frame = 0;
  double now = 0.0;
  double realNow = 0.0;

 private:
  bool Due(const RoutineState& s) const;
  void Resume(RoutineState& s);
  void Sweep();

  std::vector<std::unique_ptr<RoutineState>> states_;
  std::uint64_t nextSerial_ = 1;
  int runDepth_ = 0;
};

}  // namespace duckrail
