/*
 * Gives UI widgets their rect, tint and hit test, and turns a box in a rect's local space into a
 * textured quad for the painter.
 */
#include "engine/ui/graphic.h"

#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/ui/selectable.h"

namespace duckrail {

UiRect* Graphic::Rect() const {
  return Owner().GetComponent<UiRect>();
}

glm::vec4 Graphic::EffectiveColor() const {
  // The tint multiplies each channel, alpha included; a disabled Selectable leaves the colour
  // alone.
  if (const Selectable* s = Owner().GetComponent<Selectable>(); s && s->Enabled()) {
    return color * s->Tint();
  }
  return color;
}

bool Graphic::HitTest(glm::vec2 screenPoint, const RectFrame& frame) const {
  // The point is taken back into the rect's local space, so rotated or scaled widgets are tested
  // by their real shape.
  return frame.local.Contains(UiApply(glm::inverse(frame.toScreen), screenPoint));
}

void Graphic::OnCreate() {
  if (!Rect()) Log::Warning("UI widget '{}' has no UiRect and will not show", Owner().Name());
}

void PaintBox(UiPainter& painter, const RectFrame& frame, const UiBox& box, const glm::vec4& color,
              const UiBitmapRef& bitmap, glm::vec2 uvMin, glm::vec2 uvMax) {
  UiPrimitive p;
  p.corners = {UiApply(frame.toScreen, box.min), UiApply(frame.toScreen, {box.max.x, box.min.y}),
               UiApply(frame.toScreen, box.max), UiApply(frame.toScreen, {box.min.x, box.max.y})};
  // The v axis runs against the box's y: with uvs from 0 to 1, box.min takes (0, 1) and box.max
  // takes (1, 0). The order must match the corners above.
  p.uvs = {glm::vec2(uvMin.x, uvMax.y), uvMax, glm::vec2(uvMax.x, uvMin.y), uvMin};
  p.color = color;
  p.bitmap = bitmap;
  painter.Add(p);
}

}  // namespace duckrail
