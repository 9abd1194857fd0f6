#include "engine/core/screen.h"

#include <algorithm>

namespace duckrail {
namespace {

glm::ivec2 gSize{540, 960};
glm::ivec2 gOrigin{0, 0};

}  // namespace

int Screen::Width() {
  return gSize.x;
}
int Screen::Height() {
  return gSize.y;
}
glm::ivec2 Screen::Size() {
  return gSize;
}
void Screen::SetSize(int width, int height) {
  gSize = {std::max(1, width), std::max(1, height)};
}

glm::ivec2 Screen::Origin() {
  return gOrigin;
}
void Screen::SetOrigin(int x, int y) {
  gOrigin = {x, y};
}

}  // namespace duckrail
