/*
 * Runs frames back to back on the caller's thread, adding no pacing.
 */
#include "app/frame_loop.h"

namespace duckrail {

void RunFrameLoop(std::function<bool()> frame) {
  // An empty `frame` throws std::bad_function_call here.
  while (frame()) {
  }
}

bool FrameLoopPacedByDisplay() {
  return false;
}

void SetStateProbe(std::function<std::string()> /*probe*/) {}

}  // namespace duckrail
