// Graphics: the visible widgets (images and texts). A graphic on an active object under a
// canvas draws every frame; with `raycastTarget` it also takes pointers.
#pragma once

#include <glm/glm.hpp>

#include "engine/core/component.h"
#include "engine/ui/ui_paint.h"
#include "engine/ui/ui_rect.h"

namespace duckrail {

/// The base of everything that draws in the UI. Needs a UiRect on its object.
class Graphic : public Component {
 public:
  /// Colour (multiplies the picture), straight RGBA.
  glm::vec4 color{1.0f};
  /// Takes pointer presses (and hides what lies below from them).
  bool raycastTarget = true;

  /// Drawn and hit only while shown (toggles hide their check mark with this).
  bool IsShown() const { return shown_; }
  void SetShown(bool shown) { shown_ = shown; }
  /// The UiRect on this object, or null.
  UiRect* Rect() const;
  /// The colour it draws with now (its colour tinted by a button or toggle on the object).
  glm::vec4 EffectiveColor() const;
  /// Adds this graphic's quads for its rect's frame.
  virtual void Paint(UiPainter& painter, const RectFrame& frame) const = 0;
  /// True when the screen point hits this graphic (inside its rect by default).
  virtual bool HitTest(glm::vec2 screenPoint, const RectFrame& frame) const;

  void OnCreate() override;

 private:
  bool shown_ = true;
};

/// Adds the quad covering `box` (in the frame's space) with the whole picture mapped onto it.
void PaintBox(UiPainter& painter, const RectFrame& frame, const UiBox& box, const glm::vec4& color,
              const UiBitmapRef& bitmap, glm::vec2 uvMin = glm::vec2(0.0f),
              glm::vec2 uvMax = glm::vec2(1.0f));

}  // namespace duckrail
