/*
 * Gives each object a slot in its run's handle table and turns ids back into pointers. The
 * constructor reuses a freed slot before it grows the table, and the destructor empties the slot
 * and raises its generation, so an id that outlives its object resolves to null even after the
 * slot is taken again.
 */
#include "engine/core/object.h"

#include <vector>

#include "engine/core/assert.h"
#include "engine/core/run_state.h"

namespace duckrail {

Object::Object() : table_(&RunState::Current().Handles()) {
  HandleTable& t = *table_;
  std::uint32_t index;
  if (!t.freeList.empty()) {
    index = t.freeList.back();
    t.freeList.pop_back();
  } else {
    index = static_cast<std::uint32_t>(t.slots.size());
    t.slots.emplace_back();
  }
  t.slots[index].object = this;
  id_ = {index, t.slots[index].generation};
  ++t.live;
}

Object::~Object() {
  // The run the object was made in, even when another run is current now.
  HandleTable& t = *table_;
  HandleTable::Slot& slot = t.slots[id_.index];
  DUCKRAIL_ASSERT(slot.object == this);
  slot.object = nullptr;
  ++slot.generation;
  t.freeList.push_back(id_.index);
  --t.live;
  ++t.frees;
}

// Looks only in the current run's table, so an id must be resolved while its own run is current.
Object* Object::Resolve(ObjectId id) {
  if (id.index == 0) return nullptr;
  const HandleTable& t = RunState::Current().Handles();
  if (id.index >= t.slots.size()) return nullptr;
  const HandleTable::Slot& slot = t.slots[id.index];
  return slot.generation == id.generation ? slot.object : nullptr;
}

std::size_t Object::LiveCount() {
  return RunState::Current().Handles().live;
}

}  // namespace duckrail
