// Anchored rectangles: every widget has a UiRect that places it inside its parent's rectangle.
//
// Units are canvas units (the reference resolution of the canvas, 1080×1920 for the game);
// x grows to the right and y upwards, like screen pixels. A rect's own space has its origin at
// its pivot. Anchors are fractions of the parent's rectangle: when both anchors meet, the rect
// has the size `sizeDelta` and its pivot sits `anchoredPosition` away from the anchor point;
// when they differ, the rect stretches with its parent and `sizeDelta` is added to the
// stretched size. A transform's local z rotation and x/y scale turn and scale the rect about
// its pivot.
#pragma once

#include <array>

#include <glm/glm.hpp>

#include "engine/core/component.h"

namespace duckrail {

class Transform;

/// An axis-aligned box.
struct UiBox {
  glm::vec2 min{0.0f};
  glm::vec2 max{0.0f};

  /// Width and height.
  glm::vec2 Size() const { return max - min; }
  /// The middle point.
  glm::vec2 Center() const { return (min + max) * 0.5f; }
  /// True when `p` lies inside or on the edge.
  bool Contains(glm::vec2 p) const {
    return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y;
  }
};

/// Where a rect sits inside its parent: its pivot in the parent's own space, and its size.
struct RectPlacement {
  glm::vec2 pivotPosition{0.0f};
  glm::vec2 size{0.0f};
};

/// Places a rect with these settings inside `parentRect` (given in the parent's own space).
RectPlacement PlaceRect(const UiBox& parentRect, glm::vec2 anchorMin, glm::vec2 anchorMax,
                        glm::vec2 pivot, glm::vec2 anchoredPosition, glm::vec2 sizeDelta);

/// A 2D affine map (column-major, homogeneous), e.g. from a rect's own space to screen pixels.
using UiMatrix = glm::mat3;

/// Applies a UiMatrix to a point.
inline glm::vec2 UiApply(const UiMatrix& m, glm::vec2 p) {
  const glm::vec3 r = m * glm::vec3(p, 1.0f);
  return {r.x, r.y};
}

/// A rect's frame for one layout pass: its own box and the map from its space to the screen.
struct RectFrame {
  UiBox local;
  UiMatrix toScreen{1.0f};
};

/// The anchored rectangle of a widget.
class UiRect final : public Component {
 public:
  /// Lower-left anchor, as a fraction of the parent's rectangle.
  glm::vec2 anchorMin{0.5f};
  /// Upper-right anchor, as a fraction of the parent's rectangle.
  glm::vec2 anchorMax{0.5f};
  /// The point of the rect (fractions of its size) that sits at the anchored position.
  glm::vec2 pivot{0.5f};
  /// Offset of the pivot from the anchor point, in the parent's units.
  glm::vec2 anchoredPosition{0.0f};
  /// Size added to the span between the anchors: the size itself when the anchors meet.
  glm::vec2 sizeDelta{100.0f, 100.0f};

  /// The nearest ancestor's rect, or null (then the screen is the parent).
  UiRect* ParentRect() const;
  /// This rect's frame now (walks up to the canvas or the screen).
  RectFrame Frame() const;
  /// This rect's frame given its parent's frame (null: the parent is the screen).
  RectFrame FrameIn(const RectFrame* parent) const;
  /// The same for a rect known not to be a root canvas (one that lies below a canvas): no
  /// look-up of its own or its ancestors' canvases.
  RectFrame FrameInParent(const RectFrame* parent) const;
  /// The rect in its own space (origin at the pivot).
  UiBox LocalBox() const { return Frame().local; }
  /// The rect's size in its own units.
  glm::vec2 Size() const { return LocalBox().Size(); }
  /// The four corners in screen pixels: bottom-left, bottom-right, top-right, top-left.
  std::array<glm::vec2, 4> ScreenCorners() const;
  /// The screen point of the pivot.
  glm::vec2 ScreenPivot() const;
  /// True when the screen point lies inside the rect.
  bool ContainsScreenPoint(glm::vec2 screenPoint) const;
  /// A screen point in this rect's own space.
  glm::vec2 ScreenToLocal(glm::vec2 screenPoint) const;

  /// Re-parents the object; with `keepScreenPlace` the pivot stays on the same screen point and
  /// the rect keeps its size on screen (anchors and pivot are kept, position and size adapt).
  void SetParent(Transform* parent, bool keepScreenPlace = true);
  /// Sets the size along the anchors' span so that the rect is `size` big.
  void SetSize(glm::vec2 size);
};

}  // namespace duckrail
