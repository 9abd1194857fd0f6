/*
 * Keeps the screen's size and origin in the current RunState, so the getters and setters work on
 * whichever run is current.
 */
#include "engine/core/screen.h"

#include <algorithm>

#include "engine/core/run_state.h"

namespace duckrail {
namespace {

// The run's screen.
struct ScreenState {
  glm::ivec2 size{540, 960};
  glm::ivec2 origin{0, 0};
};

ScreenState& State() {
  return RunState::Current().Get<ScreenState>();
}

}  // namespace

int Screen::Width() {
  return State().size.x;
}
int Screen::Height() {
  return State().size.y;
}
glm::ivec2 Screen::Size() {
  return State().size;
}
void Screen::SetSize(int width, int height) {
  // Each side is at least 1, so dividing by it is defined: (0, 720) becomes (1, 720).
  State().size = {std::max(1, width), std::max(1, height)};
}

glm::ivec2 Screen::Origin() {
  return State().origin;
}
void Screen::SetOrigin(int x, int y) {
  State().origin = {x, y};
}

}  // namespace duckrail
