/*
 * Computes where anchored rects lie on the screen. A frame pairs a rect's box, whose origin is the
 * pivot, with the matrix from that space to screen pixels; it is built from the parent's frame,
 * starting at a root canvas or the bare screen. The point and corner queries build this chain anew
 * on each call, so nothing needs refreshing after a field changes. Setting the size or the parent
 * solves the placement formula backwards.
 */
#include "engine/ui/ui_rect.h"

#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "engine/core/scene_object.h"
#include "engine/core/screen.h"
#include "engine/ui/canvas.h"

namespace duckrail {
namespace {

glm::vec2 ScreenSize() {
  return {static_cast<float>(Screen::Width()), static_cast<float>(Screen::Height())};
}

UiBox BoxAroundPivot(glm::vec2 pivot, glm::vec2 size) {
  // With pivot (0.5, 0) and size (100, 40) the box runs from (-50, 0) to (50, 40).
  return {-pivot * size, (glm::vec2(1.0f) - pivot) * size};
}

UiMatrix Translation(glm::vec2 t) {
  UiMatrix m(1.0f);
  m[2] = glm::vec3(t, 1.0f);
  return m;
}

UiMatrix ScaleMatrix(glm::vec2 s) {
  UiMatrix m(1.0f);
  m[0][0] = s.x;
  m[1][1] = s.y;
  return m;
}

// The transform's turn about z and its x/y scale, about the pivot.
UiMatrix TurnAndScale(const Transform& t) {
  // The angle is read from where the x axis lands, seen in the x/y plane; for a turn about z alone
  // that is the turn itself.
  const glm::vec3 x = t.LocalRotation() * glm::vec3(1.0f, 0.0f, 0.0f);
  const float angle = std::atan2(x.y, x.x);
  const float c = std::cos(angle);
  const float s = std::sin(angle);
  UiMatrix r(1.0f);
  r[0] = glm::vec3(c, s, 0.0f);
  r[1] = glm::vec3(-s, c, 0.0f);
  return r * ScaleMatrix({t.LocalScale().x, t.LocalScale().y});
}

glm::vec2 AxisLengths(const UiMatrix& m) {
  // The columns are the images of the unit axes, so their lengths give the scale along each axis,
  // and turning does not change them.
  return {glm::length(glm::vec2(m[0])), glm::length(glm::vec2(m[1]))};
}

RectFrame ScreenFrame() {
  return {{glm::vec2(0.0f), ScreenSize()}, UiMatrix(1.0f)};
}

}  // namespace

RectPlacement PlaceRect(const UiBox& parentRect, glm::vec2 anchorMin, glm::vec2 anchorMax,
                        glm::vec2 pivot, glm::vec2 anchoredPosition, glm::vec2 sizeDelta) {
  const glm::vec2 parentSize = parentRect.Size();
  RectPlacement out;
  // With anchors 0 and 1, a parent spanning -100 to 100, pivot 0.5 and sizeDelta -20, the size is
  // 200 - 20 = 180 and the anchor point is -100 + 200 * 0.5 = 0.
  out.size = (anchorMax - anchorMin) * parentSize + sizeDelta;
  const glm::vec2 anchorPoint =
      parentRect.min + parentSize * (anchorMin + (anchorMax - anchorMin) * pivot);
  out.pivotPosition = anchorPoint + anchoredPosition;
  return out;
}

UiRect* UiRect::ParentRect() const {
  for (const Transform* t = GetTransform().Parent(); t; t = t->Parent()) {
    if (UiRect* r = t->Owner().GetComponent<UiRect>()) return r;
  }
  return nullptr;
}

RectFrame UiRect::FrameIn(const RectFrame* parent) const {
  if (const Canvas* canvas = Owner().GetComponent<Canvas>(); canvas && canvas->IsRootCanvas()) {
    const float scale = canvas->ScaleFactor();
    const glm::vec2 screen = ScreenSize();
    RectFrame f;
    // A root canvas fills the screen whatever its anchors say: at scale 2, a screen 1080 pixels
    // wide becomes 540 units.
    f.local = BoxAroundPivot(pivot, screen / scale);
    f.toScreen = Translation(pivot * screen) * ScaleMatrix(glm::vec2(scale));
    return f;
  }
  return FrameInParent(parent);
}

RectFrame UiRect::FrameInParent(const RectFrame* parent) const {
  const RectFrame screen = ScreenFrame();
  const RectFrame& p = parent ? *parent : screen;
  const RectPlacement placed =
      PlaceRect(p.local, anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta);
  RectFrame f;
  f.local = BoxAroundPivot(pivot, placed.size);
  // Read from right to left: scale and turn about the rect's own pivot, move the pivot to its
  // place in the parent, then follow the parent to the screen.
  f.toScreen = p.toScreen * Translation(placed.pivotPosition) * TurnAndScale(GetTransform());
  return f;
}

RectFrame UiRect::Frame() const {
  if (const Canvas* canvas = Owner().GetComponent<Canvas>(); canvas && canvas->IsRootCanvas()) {
    return FrameIn(nullptr);
  }
  if (const UiRect* parent = ParentRect()) {
    const RectFrame pf = parent->Frame();
    return FrameIn(&pf);
  }
  return FrameIn(nullptr);
}

std::array<glm::vec2, 4> UiRect::ScreenCorners() const {
  const RectFrame f = Frame();
  return {UiApply(f.toScreen, f.local.min), UiApply(f.toScreen, {f.local.max.x, f.local.min.y}),
          UiApply(f.toScreen, f.local.max), UiApply(f.toScreen, {f.local.min.x, f.local.max.y})};
}

glm::vec2 UiRect::ScreenPivot() const {
  return UiApply(Frame().toScreen, glm::vec2(0.0f));
}

bool UiRect::ContainsScreenPoint(glm::vec2 screenPoint) const {
  const RectFrame f = Frame();
  return f.local.Contains(UiApply(glm::inverse(f.toScreen), screenPoint));
}

glm::vec2 UiRect::ScreenToLocal(glm::vec2 screenPoint) const {
  return UiApply(glm::inverse(Frame().toScreen), screenPoint);
}

void UiRect::SetParent(Transform* parent, bool keepScreenPlace) {
  if (!keepScreenPlace) {
    GetTransform().SetParent(parent, false);
    return;
  }
  // Measured before the re-parenting, since Frame follows the current ancestors.
  const RectFrame before = Frame();
  const glm::vec2 screenPivot = UiApply(before.toScreen, glm::vec2(0.0f));
  const glm::vec2 sizeOnScreen = before.local.Size() * AxisLengths(before.toScreen);
  GetTransform().SetParent(parent, false);

  const UiRect* newParent = ParentRect();
  const RectFrame pf = newParent ? newParent->Frame() : ScreenFrame();
  const glm::vec2 target = UiApply(glm::inverse(pf.toScreen), screenPivot);
  const glm::vec3 own = GetTransform().LocalScale();
  // A zero scale counts as 1 to avoid dividing by zero; the sign is dropped because axis lengths
  // carry none.
  const glm::vec2 ownScale(std::abs(own.x) > 0.0f ? std::abs(own.x) : 1.0f,
                           std::abs(own.y) > 0.0f ? std::abs(own.y) : 1.0f);
  const glm::vec2 size = sizeOnScreen / (AxisLengths(pf.toScreen) * ownScale);
  const glm::vec2 parentSize = pf.local.Size();
  // PlaceRect solved for sizeDelta, and below for anchoredPosition.
  sizeDelta = size - (anchorMax - anchorMin) * parentSize;
  const glm::vec2 anchorPoint =
      pf.local.min + parentSize * (anchorMin + (anchorMax - anchorMin) * pivot);
  anchoredPosition = target - anchorPoint;
}

void UiRect::SetSize(glm::vec2 size) {
  const UiRect* parent = ParentRect();
  const glm::vec2 parentSize = parent ? parent->Size() : ScreenSize();
  // With anchors 0 and 1 in a parent 200 wide, a size of 150 gives a sizeDelta of -50.
  sizeDelta = size - (anchorMax - anchorMin) * parentSize;
}

}  // namespace duckrail
