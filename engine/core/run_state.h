// What one run of the game owns: the object handles, the transform change counters, and the
// state of every module that is per run (templates, gravity, the layer matrix, the caches, the
// current saves and services, the game's singletons...). Only registries that never change after
// start-up (types, fields, codecs) are process-wide.
//
// An engine owns a run and makes it current while it lives; a `RunState` made on its own (tools,
// tests) does the same for its scope. Code outside any of them uses its thread's own run, which
// `RunState::ResetThreadRun()` starts afresh. Runs are per thread, so engines on two threads
// share nothing.
//
//   struct Gravity { glm::vec3 value{0, -9.81f, 0}; };
//   RunState::Current().Get<Gravity>().value = {0, -1, 0};
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace duckrail {

class Object;

/// The run's table from object ids to live objects.
struct HandleTable {
  struct Slot {
    Object* object = nullptr;
    std::uint32_t generation = 1;
  };
  std::vector<Slot> slots = std::vector<Slot>(1);  // slot 0 stays null
  std::vector<std::uint32_t> freeList;
  std::size_t live = 0;
  // Objects freed so far: while it stands still, every pointer taken from a live object is
  // still good.
  std::uint64_t frees = 0;
};

/// Takes `self` out of a chain of nested scopes (`top` the innermost, `previous` the link to
/// the one outside it). Scopes end in the reverse order of their start; one that ends early
/// leaves the chain as well.
template <typename T>
void LeaveChain(T*& top, T& self, T* T::*previous) {
  if (top == &self) {
    top = self.*previous;
    return;
  }
  for (T* scope = top; scope; scope = scope->*previous) {
    if (scope->*previous == &self) {
      scope->*previous = self.*previous;
      return;
    }
  }
}

class RunState {
 public:
  /// A fresh run, current on this thread until it goes.
  RunState();
  ~RunState();
  RunState(const RunState&) = delete;
  RunState& operator=(const RunState&) = delete;

  /// The innermost live run of this thread, else the thread's own run.
  static RunState& Current() {
    RunState* run = tCurrent;
    return run ? *run : ThreadRun();
  }
  /// Starts the thread's own run from a clean state (what code outside any engine sees).
  static void ResetThreadRun();

  /// Makes `run` current for a scope (an older engine stepping while a newer one lives).
  class Use {
   public:
    explicit Use(RunState& run) : saved_(tCurrent) { tCurrent = &run; }
    ~Use() { tCurrent = saved_; }
    Use(const Use&) = delete;
    Use& operator=(const Use&) = delete;

   private:
    RunState* saved_;
  };

  /// The run's state of type T (default-made on first use, destroyed with the run in the
  /// reverse order of first use).
  template <typename T>
  T& Get() {
    const std::size_t index = SlotIndex<T>();
    if (index >= slots_.size() || !slots_[index].value) {
      // Made before it is placed: making it may reach other state of the run.
      auto made = std::make_unique<Holder<T>>();
      if (index >= slots_.size()) slots_.resize(index + 1);
      slots_[index] = {std::move(made), nextOrder_++};
    }
    return static_cast<Holder<T>*>(slots_[index].value.get())->value;
  }

  HandleTable& Handles() { return handles_; }

  /// Transform change counters (see Transform::ChangeCounter).
  std::uint64_t transformChanges = 0;
  std::uint64_t parentChanges = 0;

 private:
  struct Base {
    virtual ~Base() = default;
  };
  template <typename T>
  struct Holder final : Base {
    T value{};
  };
  struct Slot {
    std::unique_ptr<Base> value;
    std::uint64_t order = 0;
  };
  struct ThreadOwned {};

  explicit RunState(ThreadOwned);
  void ClearSlots();
  static RunState& ThreadRun();
  static std::size_t NextSlotIndex();
  template <typename T>
  static std::size_t SlotIndex() {
    static const std::size_t index = NextSlotIndex();
    return index;
  }

  static thread_local RunState* tCurrent;

  HandleTable handles_;
  std::vector<Slot> slots_;
  std::uint64_t nextOrder_ = 0;
  RunState* previous_ = nullptr;
  bool scoped_ = true;
};

/// A run's current service of type T (its saves, its analytics...): the one installed, else one
/// of the run's own, made by `make` on first use.
///   RunState::Current().Get<CurrentService<Prefs>>().Get([] { return Prefs::OpenInMemory(); });
template <typename T>
class CurrentService {
 public:
  /// Installs `service` (not owned; null goes back to the run's own).
  void Install(T* service) { installed_ = service; }
  template <typename Make>
  T& Get(Make make) {
    if (installed_) return *installed_;
    if (!own_) own_ = make();
    return *own_;
  }

 private:
  T* installed_ = nullptr;
  std::unique_ptr<T> own_;
};

}  // namespace duckrail
