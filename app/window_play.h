// The game in a window: the frame loop with its pacing, the window's own keys (F11 and
// Alt+Enter toggle full screen) and a summary of the session in the log when it ends.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace duckrail {

class RenderModule;
class Runner;

/// How the window's frames are paced.
struct WindowPlayOptions {
  /// Stop after this many frames (negative: play until the window closes).
  int frames = -1;
  /// --fps-cap: frames per second (vsync off, the limiter alone paces; 0 = no pacing at all);
  /// negative = vsync where the display honours it, else the limiter at its refresh rate.
  double fpsCap = -1.0;
  /// Called after every frame (the error screen of a level that cannot be built).
  std::function<void()> afterFrame;
};

/// The pacing of an explicit --fps-cap (`fpsCap` >= 0): vsync off, said in the log. Returns the
/// limiter's rate (0 = none).
double CappedPacing(RenderModule& renderer, double fpsCap);

/// Plays until the player closes the window (or the frames are done). In the browser it returns
/// at once and the page plays on: the loop keeps `runner`.
void PlayInWindow(std::shared_ptr<Runner> runner, WindowPlayOptions options);

/// The game's icon, `size`² RGBA pixels, top row first.
std::vector<std::uint8_t> GameIcon(int size);

}  // namespace duckrail
