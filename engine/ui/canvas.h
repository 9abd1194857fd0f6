// The screen-space canvas: the root of a widget tree, scaled from a reference resolution.
//
// A canvas object needs a UiRect; the canvas drives it to cover the whole screen. Its units
// are reference units: with ScaleWithScreenSize a 1080×1920 reference on a 540×960 screen
// makes one canvas unit half a pixel. The screen match mode picks which screen side the
// reference follows when the screen's shape differs from the reference's:
//   Expand: the whole reference area stays visible (scale = the smaller of the two ratios);
//   Shrink: the reference area covers the screen (the larger ratio);
//   MatchWidthOrHeight: a blend, 0 = follow the width, 1 = follow the height (logarithmic).
// Canvases draw in `sortOrder` (higher on top), then in hierarchy order. A Canvas under
// another canvas is an ordinary rect of its parent.
#pragma once

#include <glm/glm.hpp>

#include "engine/core/component.h"

namespace duckrail {

/// How a canvas turns canvas units into pixels.
enum class CanvasScaleMode { ConstantPixelSize, ScaleWithScreenSize };
/// Which side of the screen the reference resolution follows.
enum class ScreenMatchMode { MatchWidthOrHeight, Expand, Shrink };

/// Pixels per canvas unit for a screen of `screen` pixels and a reference of `reference` units.
float CanvasScale(glm::vec2 screen, glm::vec2 reference, ScreenMatchMode mode, float match);

/// The root of a screen-space widget tree.
class Canvas final : public Component {
 public:
  /// Constant size or scaled from the reference resolution.
  CanvasScaleMode scaleMode = CanvasScaleMode::ScaleWithScreenSize;
  /// The resolution the widgets are laid out for (portrait).
  glm::vec2 referenceResolution{1080.0f, 1920.0f};
  /// Which screen side the reference follows.
  ScreenMatchMode screenMatchMode = ScreenMatchMode::Expand;
  /// For MatchWidthOrHeight: 0 follows the width, 1 the height.
  float matchWidthOrHeight = 0.5f;
  /// Pixels per unit in ConstantPixelSize mode.
  float scaleFactor = 1.0f;
  /// Drawing order among canvases (higher draws on top and takes pointers first).
  int sortOrder = 0;

  /// Pixels per canvas unit on the current screen.
  float ScaleFactor() const;
  /// The canvas's size in canvas units on the current screen.
  glm::vec2 CanvasSize() const;
  /// True when no ancestor carries a canvas (this canvas is a root that draws).
  bool IsRootCanvas() const;

  void OnCreate() override;
};

}  // namespace duckrail
