/*
 * Works out how many pixels one canvas unit takes on the current screen. ScaleFactor picks the
 * constant or the screen-based scale, and CanvasSize divides the screen by it, so both follow a
 * resize without stored state.
 */
#include "engine/ui/canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/screen.h"
#include "engine/ui/ui_rect.h"

namespace duckrail {

float CanvasScale(glm::vec2 screen, glm::vec2 reference, ScreenMatchMode mode, float match) {
  // A scale of 1 for an empty screen or reference keeps zero out of the divisions and logarithms
  // here and in CanvasSize.
  if (reference.x <= 0.0f || reference.y <= 0.0f || screen.x <= 0.0f || screen.y <= 0.0f) {
    return 1.0f;
  }
  const float rx = screen.x / reference.x;
  const float ry = screen.y / reference.y;
  switch (mode) {
    case ScreenMatchMode::Expand:
      return std::min(rx, ry);
    case ScreenMatchMode::Shrink:
      return std::max(rx, ry);
    case ScreenMatchMode::MatchWidthOrHeight:
      break;
  }
  // Blending in log space makes a 2× wider and a 2× taller screen symmetric around match 0.5.
  const float t = std::clamp(match, 0.0f, 1.0f);
  // With rx = 2, ry = 0.5 and match 0.5 the logs 1 and -1 cancel to a scale of 1; a plain average
  // would give 1.25.
  return std::exp2(std::log2(rx) * (1.0f - t) + std::log2(ry) * t);
}

float Canvas::ScaleFactor() const {
  if (scaleMode == CanvasScaleMode::ConstantPixelSize)
    return scaleFactor > 0.0f ? scaleFactor : 1.0f;
  const glm::vec2 screen(static_cast<float>(Screen::Width()), static_cast<float>(Screen::Height()));
  return CanvasScale(screen, referenceResolution, screenMatchMode, matchWidthOrHeight);
}

glm::vec2 Canvas::CanvasSize() const {
  const glm::vec2 screen(static_cast<float>(Screen::Width()), static_cast<float>(Screen::Height()));
  return screen / ScaleFactor();
}

void Canvas::OnCreate() {
  if (!Owner().GetComponent<UiRect>()) {
    Log::Warning("UI canvas '{}' has no UiRect and will not show", Owner().Name());
  }
}

bool Canvas::IsRootCanvas() const {
  // Starts at the parent, so the canvas doesn't find itself.
  for (const Transform* t = GetTransform().Parent(); t; t = t->Parent()) {
    if (t->Owner().GetComponent<Canvas>()) return false;
  }
  return true;
}

}  // namespace duckrail
