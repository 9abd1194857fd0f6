/*
 * Holds a loop to a frame rate by sleeping until a scheduled slot, and records how long frames
 * took. EndFrame's first call sets the time base and records nothing; later calls sleep if early
 * and store the time since the previous call. Summary reads those stored times.
 */
#include "app/frame_pacer.h"

#include <fmt/format.h>

#include <algorithm>
#include <thread>

namespace duckrail {

FramePacer::FramePacer(double fps) {
  SetCap(fps);
}

void FramePacer::SetCap(double fps) {
  fps_ = fps > 0.0 ? fps : 0.0;
  period_ =
      fps_ > 0.0
          ? std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / fps_))
          : Clock::duration{};
  // Reschedules the pending slot from the last frame's end, so a new cap does not wait out the old
  // period.
  if (started_) next_ = last_ + period_;
}

double CapForSwapIntervals(std::vector<float> intervals, int refreshHz) {
  if (intervals.empty() || refreshHz <= 0) return 0.0;
  const auto middle = intervals.begin() + static_cast<std::ptrdiff_t>(intervals.size() / 2);
  std::nth_element(intervals.begin(), middle, intervals.end());
  // At 60 Hz the threshold is 12.5 ms: a median of 4 ms returns 60, one of 16.7 ms returns 0.
  return *middle < 0.75f / static_cast<float>(refreshHz) ? refreshHz : 0.0;
}

float FramePacer::EndFrame() {
  Clock::time_point now = Clock::now();
  if (!started_) {
    started_ = true;
    start_ = last_ = now;
    next_ = now + period_;
    return 0.0f;
  }
  if (fps_ > 0.0) {
    // An early frame advances from its slot, not from the wake-up time, so oversleeping does not
    // add up.
    if (now < next_) {
      std::this_thread::sleep_until(next_);
      now = Clock::now();
      next_ += period_;
    } else {
      // Late: the next slot starts from here.
      next_ = now + period_;
    }
  }
  const float dt = std::chrono::duration<float>(now - last_).count();
  last_ = now;
  times_.push_back(dt);
  return dt;
}

FrameTimeSpread SpreadOf(std::vector<float> times) {
  FrameTimeSpread s;
  if (times.empty()) return s;
  std::sort(times.begin(), times.end());
  const auto at = [&](double q) {
    // Rounds to the nearest rank: for 101 times, 0.95 picks index 95.
    return times[static_cast<std::size_t>(q * static_cast<double>(times.size() - 1) + 0.5)];
  };
  s.median = at(0.5);
  s.low = at(0.05);
  s.high = at(0.95);
  return s;
}

std::string FramePacer::Summary() const {
  const double seconds = std::chrono::duration<double>(last_ - start_).count();
  const double fps = seconds > 0.0 ? static_cast<double>(times_.size()) / seconds : 0.0;
  const FrameTimeSpread s = SpreadOf(times_);
  return fmt::format(
      "{} frames in {:.1f} s ({:.1f} fps); frame time median {:.2f} ms, 5-95 %: "
      "{:.2f}-{:.2f} ms",
      times_.size(), seconds, fps, s.median * 1e3f, s.low * 1e3f, s.high * 1e3f);
}

}  // namespace duckrail
