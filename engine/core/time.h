// Frame time, game time and the time scale of the running engine.
#pragma once

#include <cstdint>

namespace duckrail {

/// Reads and sets the clocks of the running engine.
class Time {
 public:
  /// Frame time × time scale; inside OnFixedStep, the fixed step.
  static float Delta();
  /// Frame time without the time scale (clamped to the maximum frame time).
  static float UnscaledDelta();
  /// Game time: the sum of scaled frame times.
  static double Now();
  /// Real time: the sum of unscaled frame times.
  static double RealNow();
  static float Scale();
  /// 0 freezes game time: no fixed step, no timed wait ends, tweens stand still.
  static void SetScale(float scale);
  /// The fixed step length (0.02 s).
  static float FixedStep();
  /// Frames begun so far (the first frame is 1).
  static std::int64_t FrameCount();
  static float MaxFrameTime();
  static void SetMaxFrameTime(float seconds);
  /// True while the fixed-step phase runs.
  static bool InFixedStep();
};

}  // namespace duckrail
