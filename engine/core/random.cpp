#include "engine/core/random.h"

#include <random>

#include "engine/core/run_state.h"

namespace duckrail {
namespace {

struct Generator32 {
  std::mt19937 generator{5489u};
};

// The run's generator.
std::mt19937& Generator() {
  return RunState::Current().Get<Generator32>().generator;
}

}  // namespace

void Random::Seed(std::uint32_t seed) {
  Generator().seed(seed);
}

float Random::Value() {
  // Dividing by the largest draw makes both 0 and 1 reachable.
  const double u = static_cast<double>(Generator()()) / static_cast<double>(std::mt19937::max());
  return static_cast<float>(u);
}

float Random::Range(float a, float b) {
  const float v = a + (b - a) * Value();
  // Rounding can step a hair past an end.
  if (a <= b) return v < a ? a : (v > b ? b : v);
  return v < b ? b : (v > a ? a : v);
}

int Random::Range(int a, int b) {
  if (b <= a) return a;
  std::uniform_int_distribution<int> dist(a, b - 1);
  return dist(Generator());
}

}  // namespace duckrail
