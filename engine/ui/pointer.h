// Pointer events of the UI. A press goes to the topmost widget under the pointer that takes
// pointers (a Graphic with raycastTarget), and from there to the nearest object, itself or an
// ancestor, with components that implement PointerHandler. The press is still a press of the
// primary pointer for everyone who reads Input: widgets never swallow it.
#pragma once

#include <glm/glm.hpp>

#include "engine/core/object.h"

namespace duckrail {

class SceneObject;

/// One pointer's event.
struct PointerEvent {
  /// -1 for the mouse, else the finger id.
  int pointerId = -1;
  /// Where the pointer is, in screen pixels (y up).
  glm::vec2 position{0.0f};
  /// Where it went down.
  glm::vec2 pressPosition{0.0f};
  /// The widget hit when it went down (the Graphic's object).
  Ref<SceneObject> pressHit;
  /// The widget hit now (for up and click).
  Ref<SceneObject> currentHit;
};

/// Implemented by components that react to pointers (buttons, toggles, game behaviours).
class PointerHandler {
 public:
  virtual ~PointerHandler() = default;
  /// The pointer went down over this object.
  virtual void OnPointerDown(const PointerEvent& /*event*/) {}
  /// The pointer that went down over this object went up (wherever it is now).
  virtual void OnPointerUp(const PointerEvent& /*event*/) {}
  /// The pointer went down and up over this object.
  virtual void OnPointerClick(const PointerEvent& /*event*/) {}
  /// The pointer that went down over this object moved (wherever it is now); once a frame.
  virtual void OnPointerDrag(const PointerEvent& /*event*/) {}
};

}  // namespace duckrail
