// Paces the frames of a game in a window and keeps their times for the session's summary.
//
// Vsync paces the loop where the display honours it. Where it does not (a virtual display, a
// driver that ignores the swap interval) the pacer sleeps until each frame's slot at the cap
// rate; it never spins. A frame that runs late starts the next slot from its own end rather
// than rushing to catch up.
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace duckrail {

/// Sleeps out the rest of each frame's slot.
class FramePacer {
 public:
  using Clock = std::chrono::steady_clock;

  /// `fps` > 0 caps the rate at that many frames per second; 0 paces nothing.
  explicit FramePacer(double fps);

  /// Called once per frame after it is presented: sleeps until the frame's slot ends, then
  /// returns the time since the previous call in seconds (0 on the first call).
  float EndFrame();

  double Cap() const { return fps_; }
  /// Changes the cap from the next frame on (0 paces nothing).
  void SetCap(double fps);
  /// Frame times so far, in seconds.
  const std::vector<float>& FrameTimes() const { return times_; }
  /// "N frames in S s (F fps); frame time median M ms, 5-95 %: A-B ms".
  std::string Summary() const;

 private:
  double fps_ = 0.0;
  Clock::duration period_{};
  Clock::time_point start_{};
  Clock::time_point last_{};
  Clock::time_point next_{};
  bool started_ = false;
  std::vector<float> times_;
};

/// The cap for a display whose presents of unpaced frames came `intervals` seconds apart:
/// `refreshHz` when their median is well below the refresh period (the display does not wait
/// for vsync), else 0: vsync paces them, or the frames are slower than the display and need no
/// pacing yet.
double CapForSwapIntervals(std::vector<float> intervals, int refreshHz);

/// The median and the 5th and 95th percentiles of `times` (seconds).
struct FrameTimeSpread {
  float median = 0.0f;
  float low = 0.0f;
  float high = 0.0f;
};
FrameTimeSpread SpreadOf(std::vector<float> times);

}  // namespace duckrail
