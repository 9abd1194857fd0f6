/*
 * Tracks which run is current on each thread and ends the state that runs hold. A default-made run
 * goes on top of the thread's chain and leaves it when destroyed; the thread's own run stays
 * outside the chain and serves when no other is current.
 */
#include "engine/core/run_state.h"

#include <algorithm>
#include <utility>

namespace duckrail {

thread_local RunState* RunState::tCurrent = nullptr;

RunState::RunState() : previous_(tCurrent) {
  tCurrent = this;
}

RunState::RunState(ThreadOwned) : scoped_(false) {}

RunState::~RunState() {
  ClearSlots();
  if (scoped_) LeaveChain(tCurrent, *this, &RunState::previous_);
}

void RunState::ClearSlots() {
  // Later state may lean on earlier state (a cache on the library it was filled from): it goes
  // first.
  std::vector<std::pair<std::uint64_t, std::size_t>> order;
  for (std::size_t i = 0; i < slots_.size(); ++i) {
    if (slots_[i].value) order.emplace_back(slots_[i].order, i);
  }
  std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a > b; });
  // slots_ keeps its size during this loop, so a destructor can still reach state made before its
  // own.
  for (const auto& entry : order) slots_[entry.second].value.reset();
  slots_.clear();
  nextOrder_ = 0;
}

RunState& RunState::ThreadRun() {
  thread_local RunState run{ThreadOwned{}};
  return run;
}

void RunState::ResetThreadRun() {
  RunState& run = ThreadRun();
  // The handle table is left as it is, because objects still alive hold slots in it.
  run.ClearSlots();
  run.transformChanges = 0;
  run.parentChanges = 0;
}

std::size_t RunState::NextSlotIndex() {
  static std::atomic<std::size_t> next{0};
  return next++;
}

}  // namespace duckrail
