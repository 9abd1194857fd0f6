#include <emscripten.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/frame_loop.h"
#include "engine/storage/prefs.h"

// The page's notice that the game's loop has ended (a bot's session that played its runs):
// it says so instead of leaving an empty canvas.
EM_JS(void, TellPageTheLoopEnded, (), {
  if (Module.onLoopEnded) Module.onLoopEnded();
});

namespace duckrail {
namespace {

std::function<std::string()>& Probe() {
  static std::function<std::string()> probe;
  return probe;
}

// How long the game's own frames took on the CPU (the page's work around them left out), the
// most recent ones, for the page's figures.
constexpr std::size_t kTimedFrames = 1200;
std::vector<float>& FrameTimes() {
  static std::vector<float> times;
  return times;
}
std::size_t nextTime = 0;

void RunOneFrame(void* arg) {
  auto* frame = static_cast<std::function<bool()>*>(arg);
  const double started = emscripten_get_now();
  const bool more = (*frame)();
  const auto took = static_cast<float>(emscripten_get_now() - started);
  std::vector<float>& times = FrameTimes();
  if (times.size() < kTimedFrames) {
    times.push_back(took);
  } else {
    times[nextTime++ % kTimedFrames] = took;
  }
  if (!more) {
    emscripten_cancel_main_loop();
    delete frame;
    TellPageTheLoopEnded();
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

// Called by the page: "frames=N median=M p95=P heap=H", the game's CPU time of its recent
// frames in milliseconds and the program's memory in bytes; "clear" forgets the frames so far.
extern "C" EMSCRIPTEN_KEEPALIVE const char* duckrail_frame_stats(int clear) {
  static std::string line;
  std::vector<float> sorted = duckrail::FrameTimes();
  if (clear) {
    duckrail::FrameTimes().clear();
    duckrail::nextTime = 0;
  }
  std::sort(sorted.begin(), sorted.end());
  const auto at = [&](double q) {
    return sorted.empty() ? 0.0f : sorted[static_cast<std::size_t>(q * (sorted.size() - 1))];
  };
  line = "frames=" + std::to_string(sorted.size()) + " median=" + std::to_string(at(0.5)) +
         " p95=" + std::to_string(at(0.95)) +
         " heap=" + std::to_string(__builtin_wasm_memory_size(0) * 65536);
  return line.c_str();
}

// Called by the page: the probe's line (empty before the game runs), valid until the next call.
extern "C" EMSCRIPTEN_KEEPALIVE const char* duckrail_state() {
  static std::string line;
  line = duckrail::Probe() ? duckrail::Probe()() : std::string();
  return line.c_str();
}
