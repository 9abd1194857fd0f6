// The one shared random generator. Seeded runs repeat exactly.
#pragma once

#include <cstdint>

namespace duckrail {

/// The engine's shared generator (Mersenne twister).
class Random {
 public:
  /// Restarts the sequence from `seed`.
  static void Seed(std::uint32_t seed);
  /// A float uniform in [a, b], both ends included.
  static float Range(float a, float b);
  /// An integer uniform in [a, b), the upper end excluded; `a` when b <= a.
  static int Range(int a, int b);
  /// A float uniform in [0, 1], both ends included.
  static float Value();
};

}  // namespace duckrail
