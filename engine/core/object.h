// Engine objects and weak references to them.
//
// Every scene object, transform and component is an `Object` with an id of {index, generation}
// in its run's handle table (see RunState). A `Ref<T>` keeps only the id: once the target is freed
// the slot's generation moves on and the reference reads as null. Raw pointers live within one
// call.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "engine/core/run_state.h"

namespace duckrail {

/// Identity of a live object; index 0 is null.
struct ObjectId {
  std::uint32_t index = 0;
  std::uint32_t generation = 0;
  friend bool operator==(const ObjectId&, const ObjectId&) = default;
  explicit operator bool() const { return index != 0; }
};

/// Base of everything a `Ref` can point at.
class Object {
 public:
  Object();
  virtual ~Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  /// This object's id; stays the same for its whole life.
  ObjectId Id() const { return id_; }

  /// The live object with this id, or null.
  static Object* Resolve(ObjectId id);
  /// How many objects are alive (for leak checks in tests).
  static std::size_t LiveCount();

 private:
  struct HandleTable* table_;
  ObjectId id_;
};

/// A weak handle that reads as null once its target is destroyed.
template <typename T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* target) : id_(target ? target->Id() : ObjectId{}) {}
  Ref(T& target) : id_(target.Id()) {}
  template <typename U, typename = std::enable_if_t<std::is_base_of_v<T, U>>>
  Ref(const Ref<U>& other) : id_(other.Id()) {}

  /// The target, or null when it is gone (or was never set).
  T* Get() const { return static_cast<T*>(Object::Resolve(id_)); }
  /// The live target; a null or gone target is a fault of the caller (asserted).
  T* operator->() const {
    T* target = Get();
    assert(target && "Ref: the object is gone or was never set");
    return target;
  }
  T& operator*() const {
    T* target = Get();
    assert(target && "Ref: the object is gone or was never set");
    return *target;
  }
  explicit operator bool() const { return Get() != nullptr; }
  /// True while the target lives.
  bool IsLive() const { return Get() != nullptr; }
  ObjectId Id() const { return id_; }
  void Reset() { id_ = {}; }

  friend bool operator==(const Ref& a, std::nullptr_t) { return !a.IsLive(); }
  friend bool operator==(const Ref& a, const Ref& b) { return a.Get() == b.Get(); }
  friend bool operator==(const Ref& a, const T* b) { return a.Get() == b; }

 private:
  ObjectId id_;
};

/// A `Ref` whose value belongs to the current run: the slot of a singleton
/// (`static RunRef<GameManager> instance;`), so that each run has its own. One slot per type T.
template <typename T>
class RunRef {
 public:
  constexpr RunRef() = default;
  RunRef(const RunRef&) = delete;
  RunRef& operator=(const RunRef&) = delete;
  RunRef& operator=(const Ref<T>& ref) {
    Slot() = ref;
    return *this;
  }
  RunRef& operator=(T* target) { return *this = Ref<T>(target); }
  RunRef& operator=(std::nullptr_t) { return *this = Ref<T>(); }

  T* Get() const { return Slot().Get(); }
  T* operator->() const { return Get(); }
  T& operator*() const { return *Get(); }
  explicit operator bool() const { return Get() != nullptr; }
  operator Ref<T>() const { return Slot(); }
  bool IsLive() const { return Get() != nullptr; }
  ObjectId Id() const { return Slot().Id(); }
  void Reset() { Slot().Reset(); }

  friend bool operator==(const RunRef& a, std::nullptr_t) { return !a.IsLive(); }
  friend bool operator==(const RunRef& a, const T* b) { return a.Get() == b; }

 private:
  struct Value {
    Ref<T> ref;
  };
  static Ref<T>& Slot() { return RunState::Current().Get<Value>().ref; }
};

/// A reference to a related type, checked at run time (null when the target is not a U).
template <typename U, typename T>
Ref<U> RefCast(const Ref<T>& ref) {
  return Ref<U>(dynamic_cast<U*>(ref.Get()));
}

}  // namespace duckrail
