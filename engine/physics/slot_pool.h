// Records kept in numbered slots: a freed slot is handed out again by the next Add, so slot
// numbers stay small and can live in Bullet's user indices. Every access checks its slot; a
// slot outside the pool is a programming fault and aborts with the place it came from.
#pragma once

#include <cstddef>
#include <vector>

#include "engine/core/assert.h"

namespace duckrail {

template <typename T>
class SlotPool {
 public:
  /// A slot holding a fresh record: the most recently freed one, else a new one at the end.
  int Add() {
    int slot;
    if (!free_.empty()) {
      slot = free_.back();
      free_.pop_back();
    } else {
      slot = static_cast<int>(items_.size());
      items_.emplace_back();
      used_.push_back(false);
    }
    items_[static_cast<std::size_t>(slot)] = T{};
    used_[static_cast<std::size_t>(slot)] = true;
    return slot;
  }
  /// Resets the record and gives its slot back to the pool.
  void Free(int slot) {
    DUCKRAIL_ASSERT(InUse(slot));
    items_[static_cast<std::size_t>(slot)] = T{};
    used_[static_cast<std::size_t>(slot)] = false;
    free_.push_back(slot);
  }
  /// Whether `slot` holds a record now (false for freed slots and slots never made).
  bool InUse(int slot) const {
    return slot >= 0 && static_cast<std::size_t>(slot) < items_.size() &&
           used_[static_cast<std::size_t>(slot)];
  }

  /// The record in `slot`; a freed slot reads as a reset record.
  T& operator[](int slot) {
    DUCKRAIL_ASSERT(slot >= 0 && static_cast<std::size_t>(slot) < items_.size());
    return items_[static_cast<std::size_t>(slot)];
  }
  const T& operator[](int slot) const {
    DUCKRAIL_ASSERT(slot >= 0 && static_cast<std::size_t>(slot) < items_.size());
    return items_[static_cast<std::size_t>(slot)];
  }
  /// The slot of a record held by this pool.
  int SlotOf(const T& record) const {
    const std::ptrdiff_t slot = &record - items_.data();
    DUCKRAIL_ASSERT(slot >= 0 && static_cast<std::size_t>(slot) < items_.size());
    return static_cast<int>(slot);
  }

  /// Slots made so far, used or free.
  int Size() const { return static_cast<int>(items_.size()); }
  /// Every record, free slots' included (as reset records), in slot order.
  auto begin() { return items_.begin(); }
  auto end() { return items_.end(); }
  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }

  void Clear() {
    items_.clear();
    used_.clear();
    free_.clear();
  }

 private:
  std::vector<T> items_;
  std::vector<bool> used_;
  std::vector<int> free_;
};

}  // namespace duckrail
