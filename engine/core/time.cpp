/*
 * Forwards reads and writes to the Clock of the current engine; nothing is stored or advanced
 * here.
 */
#include "engine/core/time.h"

#include <algorithm>

#include "engine/core/engine.h"

namespace duckrail {

float Time::Delta() {
  const Clock& c = Engine::Current().GetClock();
  // Code shared by frame and fixed-step callbacks can use one call: with a 0.02 s step it reads
  // 0.02 inside that phase, however long the frame took.
  return c.inFixedStep ? c.fixedStep : c.delta;
}
float Time::UnscaledDelta() {
  return Engine::Current().GetClock().unscaledDelta;
}
double Time::Now() {
  return Engine::Current().GetClock().now;
}
double Time::RealNow() {
  return Engine::Current().GetClock().realNow;
}
float Time::Scale() {
  return Engine::Current().GetClock().scale;
}
void Time::SetScale(float scale) {
  // Negative scales become 0, so the scale can stop game time but not reverse it.
  Engine::Current().GetClock().scale = std::max(0.0f, scale);
}
float Time::FixedStep() {
  return Engine::Current().GetClock().fixedStep;
}
std::int64_t Time::FrameCount() {
  return Engine::Current().GetClock().frame;
}
float Time::MaxFrameTime() {
  return Engine::Current().GetClock().maxFrameTime;
}
void Time::SetMaxFrameTime(float seconds) {
  Engine::Current().GetClock().maxFrameTime = std::max(0.0f, seconds);
}
bool Time::InFixedStep() {
  return Engine::Current().GetClock().inFixedStep;
}

}  // namespace duckrail
