#include <emscripten.h>

#include <memory>
#include <string>

#include "app/frame_loop.h"
#include "engine/storage/prefs.h"

namespace duckrail {
namespace {

std::function<std::string()>& Probe() {
  static std::function<std::string()> probe;
  return probe;
}

void RunOneFrame(void* arg) {
  auto* frame = static_cast<std::function<bool()>*>(arg);
  if (!(*frame)()) {
    emscripten_cancel_main_loop();
    delete frame;
  }
}

}  // namespace

void RunFrameLoop(std::function<bool()> frame) {
  // Owned by the loop from here on; freed with its last frame.
  auto* owned = new std::function<bool()>(std::move(frame));
  // 0 frames per second: the page's display refresh calls each frame. The caller returns to the
  // page as soon as this does.
  emscripten_set_main_loop_arg(&RunOneFrame, owned, 0, 0);
}

bool FrameLoopPacedByDisplay() {
  return true;
}

void SetStateProbe(std::function<std::string()> probe) {
  Probe() = std::move(probe);
}

}  // namespace duckrail

// Called by the page: the player's saved level and gems, "LEVEL=N GEM=G".
extern "C" EMSCRIPTEN_KEEPALIVE const char* duckrail_saved() {
  static std::string line;
  duckrail::Prefs& prefs = duckrail::Prefs::Current();
  line = "LEVEL=" + std::to_string(prefs.GetInt("LEVEL", 0)) +
         " GEM=" + std::to_string(prefs.GetInt("GEM", 0));
  return line.c_str();
}

// Called by the page: the probe's line (empty before the game runs), valid until the next call.
extern "C" EMSCRIPTEN_KEEPALIVE const char* duckrail_state() {
  static std::string line;
  line = duckrail::Probe() ? duckrail::Probe()() : std::string();
  return line.c_str();
}

namespace duckrail {}  // namespace duckrail
