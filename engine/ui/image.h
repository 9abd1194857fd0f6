// Images (UiImage, "Image" in content files): a coloured rectangle or a procedural picture,
// optionally filled part way.
//
// Pictures are drawn white with soft edges and tinted by the image's colour. A rounded
// rectangle keeps round corners of `cornerRadius` canvas units whatever its size (it is drawn
// in nine pieces); the other pictures stretch with the rect (set `preserveAspect` to keep them
// square). A Filled image shows `fillAmount` of itself: Horizontal and Vertical crop from the
// fill origin (0 = left / bottom, 1 = right / top); Radial360 sweeps around the centre from
// the origin (0 = bottom, 1 = right, 2 = top, 3 = left), clockwise unless `fillClockwise` is
// false, the swept angle proportional to the amount.
#pragma once

#include <array>
#include <vector>

#include <glm/glm.hpp>

#include "engine/ui/graphic.h"

namespace duckrail {

/// The procedural pictures.
enum class Sprite {
  None,
  Rectangle,
  RoundedRectangle,
  Circle,
  Ring,
  Heart,
  Crosshair,
  Arrow,
  Hand,
  /// Four short diagonal strokes around an empty centre: a shot that hit.
  HitMarker,
};

/// Simple (the whole picture) or Filled (part of it).
enum class ImageType { Simple, Filled };
/// How a Filled image grows with its amount.
enum class FillMethod { Horizontal, Vertical, Radial360 };

/// The white-on-transparent picture of a sprite (null for None and Rectangle: plain white).
UiBitmapRef SpriteBitmap(Sprite sprite);
/// For RoundedRectangle: the border of the picture, in texels, that holds the corners.
int SpriteCornerTexels(Sprite sprite);

/// A piece of a fill: a quad in the unit square (x right, y up) with the same corner order as
/// UiPrimitive (a repeated last corner makes a triangle).
using FillQuad = std::array<glm::vec2, 4>;
/// The pieces that cover the filled part of the unit square.
std::vector<FillQuad> FillGeometry(FillMethod method, int origin, bool clockwise, float amount);

/// A rectangle widget with a colour and an optional picture.
class UiImage final : public Graphic {
 public:
  /// The picture; None draws a plain rectangle.
  Sprite sprite = Sprite::None;
  /// Simple or Filled.
  ImageType type = ImageType::Simple;
  /// For Filled: how it fills.
  FillMethod fillMethod = FillMethod::Horizontal;
  /// For Filled: where the fill starts (see the top of this header).
  int fillOrigin = 0;
  /// For Radial360: the sweep direction.
  bool fillClockwise = true;
  /// For Filled: how much shows, 0 to 1 (values outside are clamped when drawn).
  float fillAmount = 1.0f;
  /// Draws the picture square, centred in the rect.
  bool preserveAspect = false;
  /// For RoundedRectangle: the corner radius in canvas units.
  float cornerRadius = 24.0f;

  void Paint(UiPainter& painter, const RectFrame& frame) const override;

 private:
  /// A rounded rectangle over `box`: the picture's quarters as its corners.
  void PaintRounded(UiPainter& painter, const RectFrame& frame, const UiBox& box,
                    const glm::vec4& tint, const UiBitmapRef& bitmap) const;
};

}  // namespace duckrail
