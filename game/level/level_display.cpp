#include "game/level/level_display.h"

#include "engine/core/behaviour.h"
#include "engine/core/object.h"
#include "engine/core/run_state.h"

namespace duckrail {

namespace {

// The run's display: the behaviour that is it (null once freed) and its display side.
struct DisplaySlot {
  Ref<Behaviour> owner;
  LevelDisplay* display = nullptr;
};

DisplaySlot& Slot() {
  return RunState::Current().Get<DisplaySlot>();
}

}  // namespace

LevelDisplay* LevelDisplay::Current() {
  DisplaySlot& slot = Slot();
  return slot.owner ? slot.display : nullptr;
}

void LevelDisplay::Hold(Behaviour& self, LevelDisplay& display) {
  Slot() = DisplaySlot{Ref<Behaviour>(&self), &display};
}

void LevelDisplay::Release(const LevelDisplay& display) {
  DisplaySlot& slot = Slot();
  if (slot.display == &display) slot = DisplaySlot{};
}

}  // namespace duckrail
