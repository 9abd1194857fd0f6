#include "engine/core/screen.h"

namespace duckrail {
namespace {

int gWidth = 540;
int gHeight = 960;

}  // namespace

int Screen::Width() {
  return gWidth;
}
int Screen::Height() {
  return gHeight;
}
void Screen::SetSize(int width, int height) {
  if (width > 0) gWidth = width;
  if (height > 0) gHeight = height;
}

}  // namespace duckrail
